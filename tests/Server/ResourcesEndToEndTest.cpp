// End-to-end: the built server with real Lua resources from folders and a TAR archive, driven from
// server.xml, commandline.txt, its console and a joining client.
#include <enet/enet.h>

#include "tests/Engine/TarImage.h"
#include "tests/Server/ServerProcess.h"
#include "tools/ProtocolClient/ProtocolClient.h"

using namespace ProtoClient;

namespace
{
// Each Connect, Admit, Join and WaitFor call takes this as milliseconds.
constexpr int kTimeoutMs = 10000; // generous: the machine is shared

// Each resource exercises one path. Hello sits in a bracketed group folder, packed is a TAR, late
// is started from commandline.txt, broken lacks a language, crash has bad Lua, needy has a missing
// dependency, and escape points outside its folder.
class ResourcesEndToEnd : public ServerProcess
{
protected:
    static void SetUpTestSuite() { enet_initialize(); }

    // Writes meta.xml with the given body wrapped in a meta element. main.lua is written only when
    // a script is given, so needy and escape get no main.lua.
    void WriteResource(const std::string& Name, const std::string& Meta, const std::string& Script = "")
    {
        WriteFile("resources/" + Name + "/meta.xml", "<meta>" + Meta + "</meta>");
        if (!Script.empty())
            WriteFile("resources/" + Name + "/main.lua", Script);
    }
    // Builds a server-side Lua script element for the file, main.lua by default.
    static std::string LuaScript(const char* pszFile = "main.lua")
    {
        return std::string("<script src=\"") + pszFile + "\" type=\"server\" language=\"lua\"/>";
    }

    void SetUp() override
    {
        ServerProcess::SetUp();
        // The folder is inside "[games]", yet the config and thisResource.name both use plain
        // "hello". Spin loops forever, and a chat of "hush" is prevented.
        WriteResource("[games]/hello", LuaScript(), R"(
            print("hello started in " .. thisResource.name)
            addCommandHandler("hi", function(command, parameters, client)
                print("hi handler got " .. tostring(parameters))
            end)
            addCommandHandler("spin", function() while true do end end)
            addEventHandler("OnPlayerJoin", function(event, client) print("join event") end)
            addEventHandler("OnPlayerJoined", function(event, client)
                print("joined event")
                message("Welcome!")
            end)
            addEventHandler("OnPlayerChat", function(event, client, text)
                print("chat event " .. text)
                if text == "hush" then event:preventDefault() end
            end)
        )");
        // The archive holds the same meta.xml and main.lua layout as a folder. The config refers
        // to it as "packed", without the .tar.
        const std::string Packed = TarImage::Build(
            {{"meta.xml", "<meta>" + LuaScript() + "</meta>"}, {"main.lua", "print('packed started')"}});
        WriteFile("resources/packed.tar", Packed);
        WriteResource("late", LuaScript(), "print('late started')");
        // This script element has no language attribute.
        WriteResource("broken", "<script src=\"main.lua\" type=\"server\"/>", "print('never')");
        WriteResource("crash", LuaScript(), "this is not lua");
        WriteResource("needy", "<dependency src=\"ghost\"/>");
        // The script path climbs out of the resource's own folder.
        WriteResource("escape", "<script src=\"../late/main.lua\" type=\"server\" language=\"lua\"/>");
        // Late is not in the config. This line starts it after the configured resources, so "late
        // started" is the last start-up line.
        WriteFile("commandline.txt", "/start late\n");
        m_Port = FindFreePort();
        // The HTTP server is switched off, but a free HTTP port is still given.
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) + "</port><httpport>" +
                    std::to_string(FindFreePort()) + "</httpport><httpserver>false</httpserver>" +
                    "<game>gta:vc</game><resources><resource src=\"hello\"/><resource src=\"packed\"/>" +
                    "<resource src=\"crash\"/><resource src=\"broken\"/></resources>");
        StartWithConsole({});
        // The server listens on its port before a client connects.
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }

    void JoinAs(CProtocolClient& Client, const std::string& Nickname)
    {
        tConnectOptions Options;
        Options.port = m_Port;
        Options.nickname = Nickname;
        Options.game = 2;
        // An ASSERT failure here ends only this helper, and the calling test goes on.
        ASSERT_TRUE(Client.Connect(Options, kTimeoutMs)) << Nickname;
        ASSERT_TRUE(Client.Admit({}, kTimeoutMs)) << Nickname << "\n" << Console();
        ASSERT_TRUE(Client.Join(kTimeoutMs)) << Nickname << "\n" << Console();
        // Later WaitFor calls then see only messages sent after this join.
        Client.GetQueue().clear();
    }

    // The console holds each text, in this order.
    void ExpectInOrder(const std::vector<std::string>& Texts)
    {
        // Each search starts where the previous text was found. For example, with the console "ab
        // cd" and texts {"cd", "ab"}, "cd" is found at 3, then "ab" is searched from 3, is not
        // found, and the check fails.
        const std::string Text = Console();
        size_t Position = 0;
        for (const std::string& Expected : Texts)
        {
            const size_t Found = Text.find(Expected, Position);
            ASSERT_NE(Found, std::string::npos) << "missing, or out of order: " << Expected << "\n" << Text;
            Position = Found;
        }
    }

    uint16_t m_Port = 0;
};

TEST_F(ResourcesEndToEnd, StartsResourcesAndSurvivesTheBadOnes)
{
    // "late started" is the last start-up line, so the whole start-up is in the console before it
    // is checked.
    ASSERT_TRUE(WaitForConsole("late started", 10s)) << Console();
    // Broken fails once while the resources are scanned and again when the config tries to start
    // it. Crash fails only on start, so 2 of the 4 configured resources load.
    ExpectInOrder({
        "language attribute missing on script element in resource broken!",
        "Failed to load resource broken!",
        "Starting resources...",
        "hello started in hello",
        "packed started",
        "START: Resource crash failed to load!",
        "Error loading resource crash!",
        "Error loading resource broken: resource not found!",
        "2/4 Resources loaded, 2 failed",
        "START: Starting resource late...",
        "late started",
    });
    const std::string Text = Console();
    // Needy and escape are not in the config, so only the presence of their scan errors is
    // checked, not their order.
    EXPECT_NE(Text.find("Unable to find dependency ghost for resource needy!"), std::string::npos) << Text;
    EXPECT_NE(Text.find("invalid path ../late/main.lua on script element in resource escape!"), std::string::npos);
    Type("quit");
    // The server must exit with code 0 after quit.
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
}

TEST_F(ResourcesEndToEnd, ConsoleDrivesResourcesAndChats)
{
    ASSERT_TRUE(WaitForConsole("late started", 10s)) << Console();
    CProtocolClient Client;
    JoinAs(Client, "Alice");
    Type("restart hello");
    Type("stop packed");
    // Starting by a differently cased name works, and the reply echoes the name as typed.
    Type("start PACKED");
    Type("refresh");
    Type("say hello all");
    Type("bogus");
    tMessage Message;
    // The console's say reaches the client as a chat message in colour 1.
    ASSERT_TRUE(Client.WaitFor(MSG_CHAT, &Message, kTimeoutMs)) << Console();
    tChat Chat;
    ASSERT_TRUE(DecodeChat(Message.payload, Chat));
    EXPECT_EQ(Chat.text, "Console: hello all");
    EXPECT_EQ(Chat.colour, 1u);
    // "bogus" is the last command typed, so its reply marks the point where every earlier reply is
    // in the console.
    ASSERT_TRUE(WaitForConsole("is not recognized as an internal", 10s)) << Console();
    ExpectInOrder({
        "RESTART: Restarting resource hello...",
        "STOP: Resource hello stopped.",
        "hello started in hello",
        "Restarted resource hello",
        "Stopped resource packed",
        "packed started",
        "Started resource PACKED",
        "Scanning resources...",
        "resources in the resource cache",
        "Console: hello all",
        "'bogus' is not recognized as an internal or external command, operable program or batch file.",
    });
}

TEST_F(ResourcesEndToEnd, JoinAndChatReachLuaHandlers)
{
    ASSERT_TRUE(WaitForConsole("late started", 10s)) << Console();
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    CProtocolClient Bob;
    JoinAs(Bob, "Bob");
    tMessage Message;
    tChat Chat;
    // JoinAs cleared Alice's queue after her own join, so this Welcome! arrives with Bob's join.
    ASSERT_TRUE(Alice.WaitFor(MSG_CHAT, &Message, kTimeoutMs)) << Console();
    ASSERT_TRUE(DecodeChat(Message.payload, Chat));
    EXPECT_EQ(Chat.text, "Welcome!"); // a script's line, in the default colour
    EXPECT_EQ(Chat.colour, 0xFF00FF00u);
    // The handler prevents "hush", so the next chat Alice receives must be "hello".
    Alice.SendChat("hush");
    Alice.SendChat("hello");
    ASSERT_TRUE(Alice.WaitFor(MSG_CHAT, &Message, kTimeoutMs)) << Console();
    ASSERT_TRUE(DecodeChat(Message.payload, Chat));
    EXPECT_EQ(Chat.text, "Alice: hello"); // the prevented line went nowhere
    ExpectInOrder({"join event", "joined event", "chat event hush", "chat event hello", "Alice: hello"});
    // The prevented line does not reach the server's console either.
    EXPECT_EQ(Console().find("Alice: hush"), std::string::npos);
}

TEST_F(ResourcesEndToEnd, PlayerCommandsReachLuaAndAStuckScriptIsStopped)
{
    ASSERT_TRUE(WaitForConsole("late started", 10s)) << Console();
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    Alice.SendCommand("hi", "from alice");
    Alice.SendCommand("stop", "hello"); // console-only: a player may not
    // The handler never returns, so the server has to stop the script to go on.
    Alice.SendCommand("spin", "");
    Alice.Pump(100);
    // This wait is longer than the others to leave time for the stuck script to be stopped.
    ASSERT_TRUE(WaitForConsole("script stopped", 20s)) << Console();
    CProtocolClient Bob; // the server goes on admitting clients
    JoinAs(Bob, "Bob");
    Bob.SendCommand("hi", "from bob");
    Bob.Pump(100);
    ASSERT_TRUE(WaitForConsole("hi handler got from bob", 10s)) << Console();
    const std::string Text = Console();
    EXPECT_NE(Text.find("hi handler got from alice"), std::string::npos) << Text;
    // The stop command sent by a player must not have run.
    EXPECT_EQ(Text.find("Stopped resource hello"), std::string::npos) << Text;
}

TEST_F(ResourcesEndToEnd, JavaScriptResourceRunsHandlersPromisesAndAStuckScriptIsStopped)
{
    // The resource is written after SetUp started the server, so the server must refresh before it
    // can start it.
    WriteFile("resources/jsdemo/meta.xml",
              "<meta><script src=\"main.js\" type=\"server\" language=\"javascript\"/></meta>");
    WriteFile("resources/jsdemo/main.js", R"(
        console.log("js started in " + thisResource.name);
        addCommandHandler("jshi", (command, parameters, client) => console.log("jshi handler got " + parameters));
        addCommandHandler("jsspin", () => { for (;;) {} });
        (async () => { await null; console.log("js promise settled"); })();
    )");
    ASSERT_TRUE(WaitForConsole("late started", 10s)) << Console();
    Type("refresh");
    Type("start jsdemo");
    // The promise settles only after the script's top level has finished, so this line shows the
    // pending job ran.
    ASSERT_TRUE(WaitForConsole("js promise settled", 10s)) << Console();
    CProtocolClient Alice;
    JoinAs(Alice, "Alice");
    Alice.SendCommand("jshi", "from alice");
    Alice.SendCommand("jsspin", "");
    Alice.Pump(100);
    ASSERT_TRUE(WaitForConsole("script stopped", 20s)) << Console();
    // The command handler still answers after the stuck handler was stopped.
    Alice.SendCommand("jshi", "after the stop");
    Alice.Pump(100);
    ASSERT_TRUE(WaitForConsole("jshi handler got after the stop", 10s)) << Console();
    ExpectInOrder({"js started in jsdemo", "js promise settled", "jshi handler got from alice", "script stopped"});
}
} // namespace
