// End-to-end queries: a UDP socket asks the built server on its game port and compares the answer
// with bytes written out from the protocol's layout.
#include "tests/Server/ServerProcess.h"

#include <poll.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Sends the request from a fresh loopback socket; the answer, or empty after the timeout.
Bytes Ask(uint16_t Port, const Bytes& Request, int TimeoutMs)
{
    const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(Socket, Request.data(), Request.size(), 0, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    Bytes Answer(65536);
    pollfd Poll = {Socket, POLLIN, 0};
    ssize_t Received = -1;
    if (poll(&Poll, 1, TimeoutMs) == 1)
        Received = recv(Socket, Answer.data(), Answer.size(), 0);
    close(Socket);
    Answer.resize(Received > 0 ? static_cast<size_t>(Received) : 0);
    return Answer;
}

class QueryEndToEnd : public ServerProcess
{
protected:
    void StartServer()
    {
        m_Port = FindFreePort();
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                    "</port><httpserver>false</httpserver><maxplayers>20</maxplayers><game>gta:vc</game>"
                    "<servername>Night Race</servername><gamemode>Race</gamemode><password>pw</password>"
                    "<rule name=\"weather\" value=\"rain\"/>");
        Start({"-noinput"}, false);
        ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();
    }
    uint16_t m_Port = 0;
};

TEST_F(QueryEndToEnd, AnswersInfoPlayersAndRulesFromTheGamePort)
{
    StartServer();
    const Bytes Request = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 1, 0x0B, 0x7F, 0x03};
    const Bytes Expected = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 0x81, 2, 0x0B,
                            // info: mask, title, password 5, name, mode, empty map, 0 players, 20 max
                            0x7F, 8, 'B', 'r', 'i', 'n', 'd', 'l', 'e', 0, 5, 11, 'N', 'i', 'g', 'h', 't', ' ', 'R',
                            'a', 'c', 'e', 0, 5, 'R', 'a', 'c', 'e', 0, 1, 0, 0, 20,
                            // players: none, the console never listed
                            0,
                            // rules: Version first, then the configured one
                            2, 8, 'V', 'e', 'r', 's', 'i', 'o', 'n', 0, 6, '1', '.', '6', '.', '1', 0, 8, 'w', 'e', 'a',
                            't', 'h', 'e', 'r', 0, 5, 'r', 'a', 'i', 'n', 0};
    Bytes Answer;
    // The first passes of the main loop build the snapshot; ask until it holds the name.
    for (int Attempt = 0; Attempt < 20 && Answer != Expected; ++Attempt)
    {
        Answer = Ask(m_Port, Request, 500);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Answer, Expected) << Console();
}

TEST_F(QueryEndToEnd, WrongVersionGetsNothingAndReachesNoGameParser)
{
    StartServer();
    EXPECT_TRUE(Ask(m_Port, {0xFF, 0xFF, 'S', 'G', 'P', 0, 2, 1, 0x01, 0x04}, 500).empty());
    EXPECT_TRUE(Ask(m_Port, {0xFF, 0xFF, 'S'}, 500).empty());
    // The server is still answering.
    EXPECT_EQ(Ask(m_Port, {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 7}, 2000), Bytes({0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 0x80}));
    EXPECT_NE(Console().find("Query: ignored a malformed request of 3 bytes from 127.0.0.1"), std::string::npos);
}

// A script sets a rule: the next query answer and server.getRule show it; server.shutdown then ends
// the server as "quit" does.
TEST_F(QueryEndToEnd, ScriptRuleReachesTheQueryAndScriptShutdownEndsTheServer)
{
    WriteFile("resources/rules/meta.xml", R"(<meta><script src="s.lua" type="server" language="lua"/></meta>)");
    WriteFile("resources/rules/s.lua", R"(
        server.setRule("mode", "ctf")
        addCommandHandler("showrule", function() print("rule mode is " .. server.getRule("mode")) end)
        addCommandHandler("stopnow", function() server.shutdown() end)
    )");
    m_Port = FindFreePort();
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(m_Port) +
                "</port><httpserver>false</httpserver><resources><resource src=\"rules\"/></resources>");
    StartWithConsole({});
    ASSERT_TRUE(WaitForConsole("Server is now listening on port", 10s)) << Console();

    const Bytes RulesOnly = {0xFF, 0xFF, 'S', 'G', 'P', 0, 1, 1, 0x08};
    const Bytes Expected = {0xFF, 0xFF, 'S', 'G', 'P', 0,   1, 0x81, 1,   0x08, 2,   8,   'V',
                            'e',  'r',  's', 'i', 'o', 'n', 0, 6,    '1', '.',  '6', '.', '1',
                            0,    5,    'm', 'o', 'd', 'e', 0, 4,    'c', 't',  'f', 0};
    Bytes Answer;
    for (int Attempt = 0; Attempt < 20 && Answer != Expected; ++Attempt)
    {
        Answer = Ask(m_Port, RulesOnly, 500);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Answer, Expected) << Console();

    Type("showrule");
    EXPECT_TRUE(WaitForConsole("rule mode is ctf", 10s)) << Console();
    Type("stopnow");
    EXPECT_EQ(WaitForExit(10s), 0) << Console();
    EXPECT_NE(Console().find("Script requested server shutdown!"), std::string::npos);
    EXPECT_NE(Console().find("Server shutting down..."), std::string::npos);
}
} // namespace
