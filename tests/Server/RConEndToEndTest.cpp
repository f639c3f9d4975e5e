// End-to-end remote console: the built server with rcon on, driven by the operator's client over
// loopback: login, commands with their replies captured, malformed frames, the login limits, the
// login deadline and the caps on logged-in and waiting connections.
#include "tests/Network/IdleWebSocket.h"
#include "tests/Server/ServerProcess.h"
#include "tools/RConClient/RConClient.h"

#include <algorithm>

namespace
{
using namespace RConClient;

constexpr int kWaitMs = 5000;
const char kNotRecognised[] = "' is not recognized as an internal or external command, operable program or batch file.";

class RConEndToEnd : public ServerProcess
{
protected:
    void StartServer(const std::string& Password = "<rconpassword>s3cret-pw</rconpassword>")
    {
        m_RConPort = FindFreePort();
        WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                    "</port><httpserver>false</httpserver><rcon>true</rcon><rconport>" + std::to_string(m_RConPort) +
                    "</rconport>" + Password);
        Start({"-noinput"}, false);
        // Logged once the remote console listens: the game port's line comes before it does.
        ASSERT_TRUE(WaitForConsole("Resources loaded", 10s)) << Console();
    }

    void Open(CRConClient& Client)
    {
        std::string Error;
        ASSERT_TRUE(Client.Connect("127.0.0.1", m_RConPort, Error)) << Error << "\n" << Console();
    }

    // The next reply, which must exist.
    tReply Next(CRConClient& Client)
    {
        tReply Reply;
        EXPECT_TRUE(Client.WaitForReply(Reply, kWaitMs)) << Console();
        return Reply;
    }

    void LogIn(CRConClient& Client, const std::string& Password, uint8_t Expected)
    {
        ASSERT_TRUE(Client.SendAuth(Password));
        const tReply Reply = Next(Client);
        EXPECT_EQ(Reply.m_Id, 2u);
        EXPECT_EQ(Reply.m_Value, Expected) << Password;
    }

    uint16_t m_RConPort = 0;
};

TEST_F(RConEndToEnd, CommandBeforeLoginIsRefused)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    ASSERT_TRUE(Client.SendCommand("/say hi"));
    const tReply Reply = Next(Client);
    EXPECT_EQ(Reply.m_Id, 1u);
    EXPECT_EQ(Reply.m_Value, 5); // error
    EXPECT_EQ(Reply.m_Text, "Not authenticated");
}

TEST_F(RConEndToEnd, LoggedInCommandsRunAndTheirRepliesComeBackOnly)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    LogIn(Client, "s3cret-pw", 1);

    ASSERT_TRUE(Client.SendCommand("/nosuch arg"));
    tReply Reply = Next(Client);
    EXPECT_EQ(Reply.m_Value, 5);
    EXPECT_EQ(Reply.m_Text, std::string("'nosuch") + kNotRecognised);
    Reply = Next(Client);
    EXPECT_EQ(Reply.m_Value, 4);
    EXPECT_EQ(Reply.m_Text, std::string("'/nosuch") + kNotRecognised);

    ASSERT_TRUE(Client.SendCommand("/say hello from afar"));
    EXPECT_TRUE(WaitForConsole("Console: hello from afar", 5s)) << Console();
    EXPECT_FALSE(Client.WaitForReply(Reply, 300)); // chat is no reply to the operator

    // The captured replies never reached the server's own log, only the line saying which operator
    // ran what; the password never appears.
    const std::string Text = Console();
    EXPECT_EQ(Text.find("is not recognized"), std::string::npos) << Text;
    EXPECT_NE(Text.find("admin 127.0.0.1 ran: /nosuch arg"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("s3cret-pw"), std::string::npos) << Text;
    EXPECT_NE(Text.find("logged in"), std::string::npos) << Text;
}

TEST_F(RConEndToEnd, TwoOperatorsEachSeeTheirOwnReplies)
{
    StartServer();
    CRConClient First, Second;
    Open(First);
    Open(Second);
    LogIn(First, "s3cret-pw", 1);
    LogIn(Second, "s3cret-pw", 1);
    ASSERT_TRUE(First.SendCommand("/first"));
    ASSERT_TRUE(Second.SendCommand("/second"));
    EXPECT_EQ(Next(First).m_Text, std::string("'first") + kNotRecognised);
    EXPECT_EQ(Next(Second).m_Text, std::string("'second") + kNotRecognised);
    EXPECT_EQ(Next(First).m_Text, std::string("'/first") + kNotRecognised);
    EXPECT_EQ(Next(Second).m_Text, std::string("'/second") + kNotRecognised);
}

TEST_F(RConEndToEnd, WithoutAPasswordEveryLoginIsRefused)
{
    StartServer("");
    CRConClient Client;
    Open(Client);
    LogIn(Client, "", 0);
}

TEST_F(RConEndToEnd, MalformedFramesAreDroppedAndTheConnectionStays)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    const Bytes Login = EncodeMessage(2, "s3cret-pw");
    Bytes NoMarker = Login;
    NoMarker[0] = 0x85;
    Bytes BadMagic = Login;
    BadMagic[2] = 0;
    Bytes LengthTooLong = EncodeMessage(1, "x");
    LengthTooLong[9] = 0x7F;
    for (const Bytes& Frame : {NoMarker, BadMagic, Bytes{0x86}, Bytes(Login.begin(), Login.begin() + 7), Bytes{}})
        ASSERT_TRUE(Client.SendRaw(Frame));
    ASSERT_TRUE(Client.SendRaw(EncodeMessage(7, "unknown id")));
    ASSERT_TRUE(Client.SendRaw(EncodeMessage(2, "")) && Client.SendRaw({})); // a login of no text
    tReply Reply = Next(Client);
    EXPECT_EQ(Reply.m_Id, 2u); // only the well-formed login was answered
    EXPECT_EQ(Reply.m_Value, 0);
    EXPECT_FALSE(Client.WaitForReply(Reply, 300));
}

TEST_F(RConEndToEnd, FastSecondLoginIsRefusedUnchecked)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    LogIn(Client, "wrong", 0);
    LogIn(Client, "s3cret-pw", 0); // within a second of the last try
    std::this_thread::sleep_for(1100ms);
    LogIn(Client, "s3cret-pw", 1);
    LogIn(Client, "wrong", 0);
    ASSERT_TRUE(Client.SendCommand("/nosuch"));
    EXPECT_EQ(Next(Client).m_Value, 5); // still logged in after a later failure
}

TEST_F(RConEndToEnd, TenFailedLoginsCloseTheConnection)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(Client.SendAuth("guess" + std::to_string(i)));
    EXPECT_TRUE(Client.WaitForClose(kWaitMs)) << Console();
    EXPECT_TRUE(WaitForConsole("after 10 failed logins", 5s)) << Console();
    EXPECT_EQ(Console().find("guess"), std::string::npos);

    CRConClient Again; // a new connection may try again, once its address has waited
    std::this_thread::sleep_for(1100ms);
    Open(Again);
    LogIn(Again, "s3cret-pw", 1);
}

TEST_F(RConEndToEnd, LoginsBeyondTheSessionCapAreRefused)
{
    StartServer();
    std::vector<std::unique_ptr<CRConClient>> Operators;
    for (int i = 0; i < 8; ++i)
    {
        Operators.push_back(std::make_unique<CRConClient>());
        Open(*Operators.back());
        LogIn(*Operators.back(), "s3cret-pw", 1);
    }
    CRConClient Extra;
    Open(Extra); // waiting to log in is allowed
    LogIn(Extra, "s3cret-pw", 0);
    EXPECT_TRUE(Extra.WaitForClose(kWaitMs));
    EXPECT_TRUE(WaitForConsole("8 operators are logged in already", 5s)) << Console();

    Operators.pop_back();
    std::this_thread::sleep_for(300ms); // the server notices the close in its next passes
    CRConClient Later;
    Open(Later);
    LogIn(Later, "s3cret-pw", 1);
}

TEST_F(RConEndToEnd, IdleConnectionsFromOneAddressDoNotLockTheOperatorOut)
{
    StartServer();
    std::vector<int> Idle;
    for (int i = 0; i < 8; ++i)
        Idle.push_back(OpenIdleWebSocket("127.0.0.3", m_RConPort));
    EXPECT_EQ(std::count_if(Idle.begin(), Idle.end(), [](int Socket) { return Socket >= 0; }), 2);

    CRConClient Operator; // from 127.0.0.1
    Open(Operator);
    LogIn(Operator, "s3cret-pw", 1);
    EXPECT_TRUE(WaitForConsole("refused a connection from 127.0.0.3", 5s)) << Console();
    for (int Socket : Idle)
        close(Socket);
}

// The peer never answers the close frame: its TCP connection still ends at the deadline.
TEST_F(RConEndToEnd, AConnectionThatDoesNotLogInIsClosedAtTheDeadline)
{
    StartServer();
    const int Idle = OpenIdleWebSocket("127.0.0.3", m_RConPort);
    const int Second = OpenIdleWebSocket("127.0.0.3", m_RConPort);
    ASSERT_GE(Idle, 0);
    ASSERT_GE(Second, 0);
    EXPECT_TRUE(ClosedWithin(Idle, 10000));
    EXPECT_TRUE(ClosedWithin(Second, 2000));
    EXPECT_TRUE(WaitForConsole("closed the connection from 127.0.0.3: no login within 5 seconds", 5s)) << Console();
    close(Idle);
    close(Second);
    // Their places among the address's waiting connections are free again.
    const int Again = OpenIdleWebSocket("127.0.0.3", m_RConPort);
    const int AgainSecond = OpenIdleWebSocket("127.0.0.3", m_RConPort);
    EXPECT_GE(Again, 0);
    EXPECT_GE(AgainSecond, 0);
    close(Again);
    close(AgainSecond);
}

TEST_F(RConEndToEnd, FailedLoginsNameTheAddressAndItsWaitGrows)
{
    StartServer();
    CRConClient Client;
    Open(Client);
    LogIn(Client, "wrong", 0);
    EXPECT_TRUE(WaitForConsole("failed login from 127.0.0.1 (1 in a row", 5s)) << Console();
    std::this_thread::sleep_for(1100ms);
    LogIn(Client, "wrong", 0);
    EXPECT_TRUE(WaitForConsole("failed login from 127.0.0.1 (2 in a row", 5s)) << Console();
    // The second failure doubled the wait: a right password a second and a half later is still
    // refused unchecked, from this connection or a new one.
    std::this_thread::sleep_for(1500ms);
    LogIn(Client, "s3cret-pw", 0);
    CRConClient Other;
    Open(Other);
    LogIn(Other, "s3cret-pw", 0);
    std::this_thread::sleep_for(900ms);
    LogIn(Other, "s3cret-pw", 1);
}

TEST_F(RConEndToEnd, PortTakenStopsStartUp)
{
    const uint16_t Port = FindFreePort();
    const int Holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address = {};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(Holder, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    ASSERT_EQ(listen(Holder, 1), 0);
    WriteConfig("<bindip>127.0.0.1</bindip><port>" + std::to_string(FindFreePort()) +
                "</port><httpserver>false</httpserver><rcon>true</rcon><rconport>" + std::to_string(Port) +
                "</rconport>");
    Start({"-noinput"}, true);
    EXPECT_EQ(WaitForExit(10s), 1) << Console();
    EXPECT_NE(Console().find("Failed to start the RCon server!"), std::string::npos) << Console();
    close(Holder);
}
} // namespace
