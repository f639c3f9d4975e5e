// End-to-end HTTP: the built server serves its "htdocs" folder to curl over loopback: the probe
// path, client files byte for byte, and refusals of every path that tries to leave the folder.
#include "tests/Server/CurlCommand.h"
#include "tests/Server/ServerProcess.h"

#include <sys/stat.h>

namespace
{
// Written outside htdocs; every row checks that its body never contains this text, so a leaked
// file shows even when the status is right.
const char kSecret[] = "operator secret outside the web folder";

// One row of the parameterised table: curl options, the request path, the status the server must
// answer and, optionally, the exact body.
struct RequestCase
{
    const char* m_Name;
    const char* m_CurlArguments;
    const char* m_Path;
    int m_Status;
    const char* m_Body; // exact body, or null when only the status and the absence of the secret count
};

// GoogleTest prints a failing parameter through this, so a row appears by its name instead of as
// raw struct bytes.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.m_Name;
}

// One server for the whole table: starting a process per request would be slow on a shared machine.
class HttpEndToEnd : public testing::TestWithParam<RequestCase>
{
protected:
    // SetUp runs before StartWithFiles, as GoogleTest would run it before a test body.
    static void SetUpTestSuite()
    {
        s_pServer = new Server;
        s_pServer->SetUp();
        s_pServer->StartWithFiles();
    }
    static void TearDownTestSuite()
    {
        s_pServer->TearDown();
        delete s_pServer;
        s_pServer = nullptr;
    }

    // Wraps the ServerProcess fixture so one instance can outlive a single test: the overrides
    // make SetUp and TearDown public, TestBody is empty because nothing runs it, and the using
    // lines expose Console and m_Folder.
    class Server : public ServerProcess
    {
    public:
        void SetUp() override { ServerProcess::SetUp(); }
        void TearDown() override { ServerProcess::TearDown(); }
        void TestBody() override {}
        using ServerProcess::Console;
        using ServerProcess::m_Folder;

        void StartWithFiles()
        {
            // Chosen before the config is written, since both the config and Url need it.
            m_HttpPort = FindFreePort();
            std::ofstream(m_Folder + "/secret.txt") << kSecret;
            mkdir((m_Folder + "/htdocs").c_str(), 0755);
            mkdir((m_Folder + "/htdocs/resources").c_str(), 0755);
            mkdir((m_Folder + "/htdocs/resources/race").c_str(), 0755);
            mkdir((m_Folder + "/htdocs/empty").c_str(), 0755);
            // The file is 22 bytes: "client script bytes" (19), a newline, then 0x01 and 0x02, so
            // bytes 7 to 12 spell "script".
            std::ofstream(m_Folder + "/htdocs/resources/race/5F3A") << "client script bytes\n\x01\x02";
            // A link inside htdocs pointing at the secret outside it; the SymlinkOutOfTheRoot row
            // must be refused.
            symlink((m_Folder + "/secret.txt").c_str(), (m_Folder + "/htdocs/leak.txt").c_str());
            // The game port gets a second free port; only the HTTP port is kept for Url.
            WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) + "</port><httpport>" +
                        std::to_string(m_HttpPort) + "</httpport>");
            Start({"-noinput"}, false);
            // The web listeners open after the game port; the resources start after them.
            ASSERT_TRUE(WaitForConsole("Resources loaded", 10s)) << Console();
        }

        std::string Url(const char* pszPath) const
        {
            return "http://127.0.0.1:" + std::to_string(m_HttpPort) + pszPath;
        }

        uint16_t m_HttpPort = 0;
    };

    static Server* s_pServer;
};
HttpEndToEnd::Server* HttpEndToEnd::s_pServer = nullptr;

TEST_P(HttpEndToEnd, AnswersWithinTheWebFolderOnly)
{
    const RequestCase& Case = GetParam();
    const tCurlReply Reply = RunCurl(Case.m_CurlArguments, s_pServer->Url(Case.m_Path), s_pServer->m_Folder + "/body");
    EXPECT_EQ(Reply.m_Status, Case.m_Status) << s_pServer->Console();
    if (Case.m_Body != nullptr)
    {
        EXPECT_EQ(Reply.m_Body, Case.m_Body);
    }
    // Checked on every row, served or refused.
    EXPECT_EQ(Reply.m_Body.find(kSecret), std::string::npos);
    EXPECT_EQ(Reply.m_Body.find("root:"), std::string::npos); // nothing of /etc/passwd
}

// Range rows trace against the 22-byte file: 16-900 is clamped to bytes 16 to 21, -2 takes bytes
// 20 and 21, 100-200 starts past the end so 416, and a twenty-digit start must also get 416.
const RequestCase kServedCases[] = {
    {"Probe", "", "/sig", 200, "TRMP"},
    {"ProbeInCapitals", "", "/SIG", 200, "TRMP"},
    {"ClientFileByDownloadName", "", "/resources/race/5F3A", 200, "client script bytes\n\x01\x02"},
    {"HeadHasNoBody", "-I", "/resources/race/5F3A", 200, nullptr},
    {"Range", "-r 7-12", "/resources/race/5F3A", 206, "script"},
    {"RangeClampedToTheEnd", "-r 16-900", "/resources/race/5F3A", 206, "tes\n\x01\x02"},
    {"SuffixRange", "-r -2", "/resources/race/5F3A", 206, "\x01\x02"},
    {"RangePastTheEnd", "-r 100-200", "/resources/race/5F3A", 416, nullptr},
    {"RangeBeyondSixtyFourBits", "-H 'Range: bytes=99999999999999999999-'", "/resources/race/5F3A", 416, nullptr},
    {"Missing", "", "/resources/race/0000", 404, nullptr},
};

// Traversals that decode to a parent folder must get 403; %252e decodes once to a literal %2e%2e
// name and /etc/passwd is looked up inside htdocs, so those must be 404.
const RequestCase kRefusedCases[] = {
    {"PlainTraversal", "", "/../secret.txt", 403, nullptr},
    {"DeepTraversal", "", "/resources/race/../../../secret.txt", 403, nullptr},
    {"EncodedTraversal", "", "/%2e%2e/secret.txt", 403, nullptr},
    {"EncodedSlashTraversal", "", "/..%2f..%2fsecret.txt", 403, nullptr},
    {"DoubleEncodedTraversal", "", "/%252e%252e/secret.txt", 404, nullptr},
    {"AbsoluteSystemPath", "", "/etc/passwd", 404, nullptr},
    {"EncodedAbsolutePath", "", "/%2fetc%2fpasswd", 404, nullptr},
    {"EncodedNul", "", "/resources/race/5F3A%00.html", 403, nullptr},
    {"SymlinkOutOfTheRoot", "", "/leak.txt", 403, nullptr},
    {"FolderIsNoListing", "", "/resources/", 403, nullptr},
    {"PutIsNotServed", "-X PUT --data x", "/resources/race/new", 405, nullptr},
    {"DeleteIsNotServed", "-X DELETE", "/resources/race/5F3A", 405, nullptr},
};

// curl -D writes the 416 reply's headers to a file, which must name the full size, 22, in
// Content-Range.
TEST_F(HttpEndToEnd, AnUnsatisfiableRangeNamesTheFileSize)
{
    const std::string Headers = s_pServer->m_Folder + "/headers";
    const tCurlReply Reply = RunCurl("-r 100-200 -D '" + Headers + "'", s_pServer->Url("/resources/race/5F3A"),
                                     s_pServer->m_Folder + "/body");
    EXPECT_EQ(Reply.m_Status, 416);
    EXPECT_NE(ReadFile(Headers).find("Content-Range: bytes */22\r\n"), std::string::npos) << ReadFile(Headers);
}

auto CaseName = [](const testing::TestParamInfo<RequestCase>& Info) { return std::string(Info.param.m_Name); };
INSTANTIATE_TEST_SUITE_P(Served, HttpEndToEnd, testing::ValuesIn(kServedCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Refused, HttpEndToEnd, testing::ValuesIn(kRefusedCases), CaseName);

// Uses the plain ServerProcess fixture: this server is meant to fail, so it cannot be the shared
// one.
TEST_F(ServerProcess, HttpPortTakenStopsStartUp)
{
    const uint16_t HttpPort = FindFreePort();
    // Holds the HTTP port with a listening loopback socket so the server's bind on it fails; it is
    // closed only after the server has exited.
    const int Holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(HttpPort);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(Holder, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    ASSERT_EQ(listen(Holder, 1), 0);
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) + "</port><httpport>" +
                std::to_string(HttpPort) + "</httpport>");
    Start({"-noinput"}, true);
    // The server must exit with status 1 rather than run without its web listener.
    EXPECT_EQ(WaitForExit(10s), 1) << Console();
    EXPECT_NE(Console().find("Failed to start the HTTP server!"), std::string::npos) << Console();
    close(Holder);
}
} // namespace
