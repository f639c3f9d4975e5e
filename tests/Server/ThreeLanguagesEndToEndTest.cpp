// End-to-end: one scenario written as three resources, in Lua, JavaScript and Squirrel (under
// tests/Server/Acceptance), run one after another by the built server: events, commands, a key
// bind pressed by a protocol client, timers, XML, vectors and matrices, streams, exports across
// languages, errors from handlers and a resource that stops itself. Every line each scenario
// prints must read the same in the three languages, apart from the resource's own name.
#include <sstream>

#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"
#include "tools/ProtocolClient/Wire.h"

using namespace ProtoClient;

namespace
{

// Milliseconds allowed for each of connecting, admission and joining.
constexpr int kTimeoutMs = 10000;
// Message id of the key frame built by KeyMessage.
constexpr uint32_t kKeyEventMessage = 27;
// In decimal this is 1073741882, the number the scenario prints in "key 1073741882 down 1" and
// among its constants.
constexpr int32_t kF1Key = 0x4000003A;
constexpr int32_t kF1Scan = 58;
// Order in which the scenarios run; each names a resource accept_<language> that prints with the
// tag accept[<language>].
const char* const kLanguages[] = {"lua", "js", "squirrel"};

// What each scenario prints, in order.
const char* const kExpected[] = {
    "platform Linux constants 2 4 1073741882 2 6 4294901760",
    "colour 4294901760 saturated true",
    "inPoly true false",
    "first handler got ping",
    "second handler sees prevented true",
    "trigger returned true",
    "boom trigger returned false",
    "unknown event Event 'OnNoSuchEvent' doesn't exist",
    "xml load true",
    "xml root config mode fast children 3",
    "xml item item a parent config text []",
    "xml item item b parent config text []",
    "xml item item c parent config text [some text]",
    "xml weight 12 3.500 on true",
    "xml missing attribute colour doesn't exist",
    "xml bad load false root kept true",
    "xml after clear 3 b",
    "vec distance 5.000 dot 25.000 length 3.742",
    "vec cross X: -12.000 Y: 9.000 Z: -2.000 mid X: 2.500 Y: 4.000 Z: 3.000",
    "vec interpolate X: 4.000 Y: 6.000 Z: 3.000 extrapolate X: 7.000 Y: 10.000 Z: 3.000",
    "vec normalise 5.000 now X: 0.600 Y: 0.000 Z: 0.800",
    "vec set z 7.000 X: 1.500 Y: -2.000",
    "matrix moves (1, 0, 0) to X: 1.000 Y: 3.000 Z: 3.000",
    "matrix inverse true back to X: 1.000 Y: 0.000 Z: 0.000",
    "matrix element 1.000 2.000 bad invalid index",
    "matrix singular gives nothing true",
    "stream length 15 int -5 string hello float 1.500 byte 255 at 15",
    "stream past the end unable to read",
    "stream closed stream closed",
    "stream clamped read 15",
    "export lua got text 7 X: 1.000 Y: 2.000 Z: 3.000",
    "export failure reported",
    "export js got text 7 X: 1.000 Y: 2.000 Z: 3.000",
    "export failure reported",
    "export squirrel got text 7 X: 1.000 Y: 2.000 Z: 3.000",
    "export failure reported",
    "deep value value nested deeper than 64 levels (does it contain itself?)",
    "unbound start handler for accept_LANG",
    "bound start handler, started true starting true",
    "ready for commands",
    "command acceptcmd [one  two   three]",
    "command acceptcmd [none]",
    "command acceptcmd [after the failure]",
    "key 1073741882 down 1",
    "immediate",
    "interval run 1",
    "interval run 2",
    "interval run 3",
    "interval cleared true",
    "timeout late 7",
    "refusing the first stop",
    "first stop false",
    "stopping",
};

class ThreeLanguagesEndToEnd : public ServerProcess
{
protected:
    void SetUp() override
    {
        ServerProcess::SetUp();
        // Copying ".../Acceptance/." puts the folder's contents, hidden files included, directly
        // into resources/; BRINDLE_SOURCE_DIR is joined to the literals at compile time.
        const std::string Copy = "mkdir -p '" + m_Folder +
                                 "/resources' && cp -r '" BRINDLE_SOURCE_DIR "/tests/Server/Acceptance/.' '" +
                                 m_Folder + "/resources/'";
        ASSERT_EQ(std::system(Copy.c_str()), 0);
        // Kept so the protocol client connects to the same port the config names.
        m_Port = FindFreePort();
        // Only the three export resources start with the server; each accept_ resource is started
        // from the console by the test and calls all three exports.
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                    "</port><httpserver>false</httpserver><game>gta:vc</game><resources>"
                    "<resource src=\"export_lua\"/><resource src=\"export_js\"/>"
                    "<resource src=\"export_squirrel\"/></resources>");
        StartWithConsole({});
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    // Waits for the console text while keeping the client's connection serviced.
    bool WaitPumping(CProtocolClient& Client, const std::string& Text)
    {
        // Checks the console before each pump, so text that is already there returns at once;
        // after 20 s it gives up and returns false.
        for (auto End = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < End;)
        {
            if (Console().find(Text) != std::string::npos)
                return true;
            Client.Pump(20);
        }
        return false;
    }

    // Frame layout: pressed flag as one byte, scan code, key code, a zero 16-bit field, then the
    // repeat count, wrapped by Frame with message id 27.
    static Bytes KeyMessage(bool bPressed, int32_t Repeat)
    {
        CWireWriter Writer;
        Writer.U8(bPressed ? 1 : 0);
        Writer.I32(kF1Scan);
        Writer.I32(kF1Key);
        Writer.U16(0);
        Writer.I32(Repeat);
        return Frame(kKeyEventMessage, Writer.GetBytes());
    }

    // What the scenario of one language printed, in order, with its own name made neutral.
    std::vector<std::string> ScenarioLines(const std::string& Language)
    {
        // Only lines that contain the tag are kept, and everything before the tag is dropped. Each
        // occurrence of the resource name becomes accept_LANG, so the three languages compare
        // equal. Anything from the first ESC [ sequence onward is cut off.
        const std::string Tag = "accept[" + Language + "] ";
        const std::string Name = "accept_" + Language;
        std::vector<std::string> Lines;
        std::istringstream Text(Console());
        for (std::string Line; std::getline(Text, Line);)
        {
            const size_t At = Line.find(Tag);
            if (At == std::string::npos)
                continue;
            std::string Said = Line.substr(At + Tag.size());
            // The search restarts at 0 after each replacement; this ends because accept_LANG never
            // contains accept_lua, accept_js or accept_squirrel.
            for (size_t Found = Said.find(Name); Found != std::string::npos; Found = Said.find(Name))
                Said.replace(Found, Name.size(), "accept_LANG");
            const size_t Colour = Said.find("\x1b[");
            Lines.push_back(Colour == std::string::npos ? Said : Said.substr(0, Colour));
        }
        return Lines;
    }

    uint16_t m_Port = 0;
};

TEST_F(ThreeLanguagesEndToEnd, TheScenarioReadsTheSameInEachLanguage)
{
    // One player is connected and joined before any scenario, so the key frames below have a
    // client to come from.
    CProtocolClient Client;
    tConnectOptions Options;
    Options.port = m_Port;
    Options.nickname = "Presser";
    // Must match the <game> in the config.
    Options.game = 2; // gta:vc
    ASSERT_TRUE(Client.Connect(Options, kTimeoutMs)) << Console();
    ASSERT_TRUE(Client.Admit({}, kTimeoutMs)) << Console();
    ASSERT_TRUE(Client.Join(kTimeoutMs)) << Console();

    for (const char* pszLanguage : kLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        const std::string Language = pszLanguage;
        const std::string Tag = "accept[" + Language + "] ";
        Type("start accept_" + Language);
        ASSERT_TRUE(WaitPumping(Client, Tag + "ready for commands")) << Console();
        // The four commands cover doubled spaces, no parameters ("[none]"), a handler that throws,
        // and a command run after that failure.
        Type("acceptcmd one  two   three");
        Type("acceptcmd");
        Type("acceptfail");
        Type("acceptcmd after the failure");
        ASSERT_TRUE(WaitPumping(Client, Tag + "command acceptcmd [after the failure]")) << Console();
        // An auto-repeat and a release do not fire a bind made for presses; the press does.
        ASSERT_TRUE(Client.Send(KeyMessage(true, 1)));
        ASSERT_TRUE(Client.Send(KeyMessage(false, 0)));
        ASSERT_TRUE(Client.Send(KeyMessage(true, 0)));
        // Only the "key " prefix is waited for; the full line is checked later against kExpected.
        ASSERT_TRUE(WaitPumping(Client, Tag + "key ")) << Console();
        // The scenario ends by stopping itself; waiting for the stop keeps the next language's
        // output from mixing with this one.
        Type("accepttimers");
        ASSERT_TRUE(WaitPumping(Client, "Resource accept_" + Language + " stopped")) << Console();
    }

    // Compared only after all three have run, against the whole console text.
    const std::vector<std::string> Expected(std::begin(kExpected), std::end(kExpected));
    const std::string Text = Console();
    for (const char* pszLanguage : kLanguages)
    {
        SCOPED_TRACE(pszLanguage);
        EXPECT_EQ(ScenarioLines(pszLanguage), Expected) << Text;
        // Errors thrown by handlers are logged as script errors of the resource, and the scenario goes on.
        const std::string Resource = "in resource 'accept_" + std::string(pszLanguage) + "'";
        for (const char* pszError : {"event handler failed on purpose", "command handler failed on purpose"})
        {
            // The search starts at this language's own "Starting resource" line, so an earlier
            // language's error is not matched. If that line is missing, find returns npos, the
            // outer find then returns npos too, and the assert fails.
            const size_t At = Text.find(pszError, Text.find("Starting resource accept_" + std::string(pszLanguage)));
            ASSERT_NE(At, std::string::npos) << pszError << "\n" << Text;
            // The resource name must appear within 120 characters after the error text.
            EXPECT_NE(Text.substr(At, 120).find(Resource), std::string::npos) << pszError << "\n" << Text;
        }
    }
    Type("quit");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

} // namespace
