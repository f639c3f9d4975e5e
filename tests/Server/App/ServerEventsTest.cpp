// The server's events as admission, chat, commands and the main loop trigger them, on an
// in-process server with a recording transport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Multiplayer/NetMachine.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/InProcessServer.h"

using namespace Tarnwell3D;

namespace
{
// Records "<event>" or "<event> <client name>" and prevents the default when told to.
class CEventRecorder : public CEventHandler
{
public:
    // Holds a reference to the test's vector, so that vector must outlive every recorder the
    // server still keeps.
    CEventRecorder(std::vector<std::string>& Seen, bool bPrevent)
        : CEventHandler(nullptr, nullptr), m_Seen(Seen), m_bPrevent(bPrevent)
    {
    }
    // Records the event name and adds the client's name only when the first argument is an object,
    // which is then read as a CNetMachine. With bPrevent set, the event is treated as cancellable
    // and its default is prevented.
    void Execute(CEvent* pEvent, const char* pszName, const CArguments& Arguments) override
    {
        std::string Text = pszName;
        const CArgument* pFirst = Arguments.GetAt(0);
        if (pFirst != nullptr && pFirst->IsObject())
            Text += " " + static_cast<CNetMachine*>(pFirst->ToObject())->GetName();
        m_Seen.push_back(Text);
        if (m_bPrevent)
            static_cast<CCancellableEvent*>(pEvent)->PreventDefault();
    }

private:
    std::vector<std::string>& m_Seen;
    bool m_bPrevent;
};

class ServerEventsTest : public testing::Test
{
protected:
    // Adds a new recorder to the named event type of the server's resource manager. It must run
    // before Start, or OnServerStart would fire with no recorder attached.
    void Handle(const char* pszEvent, bool bPrevent = false)
    {
        m_Server.Server().GetResourceMgr().GetEventHandlers().GetEventType(pszEvent)->AddHandler(
            new CEventRecorder(m_Seen, bPrevent));
    }
    // Because the ASSERT sits in a helper, a failed start returns only from Start, and the calling
    // test goes on.
    void Start() { ASSERT_TRUE(m_Server.Start("<port>0</port><bindip>127.0.0.1</bindip><game>gta:iii</game>")); }

    std::vector<std::string> m_Seen; // first: the server's teardown may still tell the handlers
    CLogCapture m_Log;
    CInProcessServer m_Server;
};

TEST_F(ServerEventsTest, StartJoinAndQuitAreAnnouncedInOrder)
{
    for (const char* pszEvent : {"OnServerStart", "OnPlayerConnect", "OnPlayerJoin", "OnPlayerJoined", "OnPlayerQuit"})
        Handle(pszEvent);
    Start();
    m_Server.Admit(0, "Bob", 1);
    m_Server.Send(0, PACKET_JOINED_GAME, {});
    m_Server.Disconnect(0, 6);
    // OnPlayerConnect carries no name, so its first argument is not an object, while every later
    // event names Bob.
    const std::vector<std::string> Expected = {"OnServerStart", "OnPlayerConnect", "OnPlayerJoin Bob",
                                               "OnPlayerJoined Bob", "OnPlayerQuit Bob"};
    EXPECT_EQ(m_Seen, Expected);
}

TEST_F(ServerEventsTest, PreventedConnectIsRefusedWithAReason)
{
    Handle("OnPlayerConnect", true);
    Start();
    m_Server.Connect(0);
    // The prevented connect ends in exactly one disconnect, and the test expects the code 13 for
    // it.
    ASSERT_EQ(m_Server.Transport().m_Disconnects.size(), 1u);
    EXPECT_EQ(m_Server.Transport().m_Disconnects[0].second, 13u);
    EXPECT_NE(m_Log.Text().find("revoked connection [OnPlayerConnect prevented by a script]"), std::string::npos);
    // Even after the refusal, a full connect request from the same slot leaves no client there.
    m_Server.Send(0, PACKET_CONNECT, CInProcessServer::ConnectRequest("Bob", 1));
    EXPECT_EQ(m_Server.Client(0), nullptr);
}

TEST_F(ServerEventsTest, PreventedChatIsNeitherLoggedNorSent)
{
    Handle("OnPlayerChat", true);
    Start();
    m_Server.Admit(0, "Bob", 1);
    // Drops what admission sent, so that any packet left afterwards could only come from the chat.
    m_Server.Transport().m_Sent.clear();
    m_Server.Send(0, PACKET_CHAT, {3, 0, 0, 0, 'a', 'b', 'c'});
    EXPECT_EQ(m_Seen, std::vector<std::string>{"OnPlayerChat Bob"});
    EXPECT_EQ(m_Log.Text().find("Bob: abc"), std::string::npos);
    EXPECT_TRUE(m_Server.Transport().m_Sent.empty());
}

TEST_F(ServerEventsTest, PreventedCommandRunsNoHandler)
{
    Handle("OnPlayerCommand", true);
    Start();
    // The administrator flag makes "quit" allowed, so only the prevented event can stop it.
    m_Server.Admit(0, "Bob", 1)->SetAdministrator(true);
    m_Server.Send(0, PACKET_COMMAND, {4, 0, 0, 0, 'q', 'u', 'i', 't', 0, 0, 0, 0});
    EXPECT_EQ(m_Seen, std::vector<std::string>{"OnPlayerCommand Bob"});
    EXPECT_TRUE(m_Server.Server().OnFrame()); // "quit" did not run
}

TEST_F(ServerEventsTest, EveryPassTriggersOnProcess)
{
    Handle("OnProcess");
    Start();
    m_Server.Server().OnFrame();
    m_Server.Server().OnFrame();
    // OnProcess fires once for each OnFrame call.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"OnProcess", "OnProcess"}));
}
} // namespace
