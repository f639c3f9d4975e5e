// Network events between scripts and clients on an in-process server: handlers by name without
// regard to case, in order, with the sending client first; element values read as the server's
// elements; what scripts send, to whom, and the errors they get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Multiplayer/ElementTypes.h"
#include "Scripting/NetworkHandlers.h"
#include "tests/Engine/LogCapture.h"
#include "tests/Server/ScriptedServer.h"
#include "tools/ProtocolClient/WorldMessages.h"

namespace
{
using namespace Tarnwell3D;
using ProtoClient::ElementValue;
using ProtoClient::IntegerValue;
using ProtoClient::StringValue;
using ProtoClient::tNetworkEvent;
using ProtoClient::tValue;

constexpr uint8_t kGame = 3; // gta:sa

class NetworkEventsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Start takes the server's config as XML text; on failure the captured log is printed, so
        // a start-up error shows in the test output.
        ASSERT_TRUE(m_Server.Start("<bindip>127.0.0.1</bindip><game>gta:sa</game>")) << m_Log.Text();
        // Joins client 0 as Ann and client 1 as Bob, so tests can check that a reply reaches only
        // the sender and not the other peer.
        for (int Number : {0, 1})
            m_Server.Join(Number, Number == 0 ? "Ann" : "Bob", kGame);
    }
    // A client's network event, as its game sends it.
    void SendEvent(int Number, const std::string& Name, const std::vector<tValue>& Values)
    {
        // Encodes the event the way the protocol client does, then drops the first 8 bytes of that
        // output and passes the packet id separately to Send. Sent below skips the same 8 bytes of
        // each captured message before decoding it.
        const ProtoClient::Bytes Framed = ProtoClient::EncodeNetworkEvent({Name, Values});
        m_Server.Send(Number, PACKET_NETWORK_EVENT, std::vector<uint8_t>(Framed.begin() + 8, Framed.end()));
    }
    // The network events sent to the peer (Number >= 0) or broadcast (Number < 0).
    std::vector<tNetworkEvent> Sent(int Number)
    {
        // Walks every message the transport has captured since the fixture started, so the result
        // covers all sends made earlier in the test.
        std::vector<tNetworkEvent> Events;
        for (const auto& Message : m_Server.Transport().m_Sent)
        {
            // Keeps only network events for the wanted target. A broadcast is captured with a null
            // peer, so Number < 0 matches exactly those, and Number >= 0 matches that client's
            // peer.
            if (Message.Id() != PACKET_NETWORK_EVENT || Message.peer != (Number < 0 ? nullptr : m_Server.Peer(Number)))
                continue;
            tNetworkEvent Event;
            // EXPECT rather than ASSERT because this helper returns a value. A failed decode is
            // still reported, and the default-built event is still appended.
            EXPECT_TRUE(ProtoClient::DecodeNetworkEvent(
                ProtoClient::Bytes(Message.bytes.begin() + 8, Message.bytes.end()), Event));
            Events.push_back(Event);
        }
        return Events;
    }
    CNetObject* NewVehicle()
    {
        CGTAServerManager& Elements = m_Server.Server().GetElements();
        // Adopt takes over the reference that Create returns. Registering the vehicle is what lets
        // element ids sent by clients resolve to it.
        Strong<CNetObject> pVehicle = Strong<CNetObject>::Adopt(Elements.Create(ELEMENT_VEHICLE));
        EXPECT_TRUE(Elements.RegisterNetObject(pVehicle));
        return pVehicle;
    }
    CNetworkHandlers& Handlers() { return m_Server.Server().GetResourceMgr().GetNetworkHandlers(); }

    CLogCapture m_Log;
    CScriptedServer m_Server;
};

// What a native handler received: the source and the values.
class CRecordingHandler : public CNetworkHandler
{
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the handler.
    explicit CRecordingHandler(std::vector<Strong<CArgumentArray>>& Calls) : CNetworkHandler(nullptr), m_Calls(Calls) {}
    void Execute(CBaseObject* pSource, const char*, const CArgumentArray& Arguments) override
    {
        // The source goes in first, so entry 0 of each recorded call is the sender and the event's
        // values start at entry 1.
        Strong<CArgumentArray> pCopy = Strong<CArgumentArray>::Adopt(new CArgumentArray);
        pCopy->AddObject(pSource);
        for (const CArgument* pValue : Arguments)
            pCopy->Add(pValue);
        m_Calls.push_back(pCopy);
    }

private:
    // Each Execute appends one array, so the vector's size counts the calls.
    std::vector<Strong<CArgumentArray>>& m_Calls;
};

// ---- Client to script ------------------------------------------------------------------------

struct ReceiveCase
{
    const char* m_pszName;
    const char* m_pszSetup; // Lua, before the event
    const char* m_pszEvent; // sent by Ann, with the values 5 and "x", twice
    const char* m_pszCheck; // Lua, after the events
};

// Each case sends its event twice, and the checks count across both sends. In
// HandlersRunInOrderWithTheClientFirst, each event appends '1userdata' from the first handler and
// then '25' from the second, giving '1userdata25' twice. In
// HandlerAddedWhileRunningWaitsForTheNextEvent, the handler added during the first event runs only
// in the second, so runs is 1. In RemovedHandlerDoesNotRun, removing 'OFF' succeeds without regard
// to case, and a second removal finds nothing.
const ReceiveCase kReceiveCases[] = {
    {"NameIgnoresCase",
     "seen = {} addNetworkHandler('OnPing', function(c, a, b) seen[#seen + 1] = type(c) .. a .. b end)", "onping",
     "assert(#seen == 2 and seen[1] == 'userdata5x', seen[1])"},
    {"HandlersRunInOrderWithTheClientFirst",
     "trace = '' addNetworkHandler('go', function(c) trace = trace .. '1' .. type(c) end)\n"
     "addNetworkHandler('GO', function(c, a) trace = trace .. '2' .. a end)",
     "go", "assert(trace == '1userdata251userdata25', trace)"},
    {"HandlerRemovingItselfRunsOnce",
     "runs = 0 addNetworkHandler('once', function() runs = runs + 1 assert(removeNetworkHandler('once')) end)", "once",
     "assert(runs == 1, runs)"},
    {"HandlerAddedWhileRunningWaitsForTheNextEvent",
     "runs = 0 addNetworkHandler('grow', function() addNetworkHandler('grow', function() runs = runs + 1 end) end)",
     "grow", "assert(runs == 1, runs)"},
    {"FailingHandlerDoesNotStopTheNext",
     "after = 0 addNetworkHandler('bad', function() error('boom') end)\n"
     "addNetworkHandler('bad', function() after = after + 1 end)",
     "bad", "assert(after == 2)"},
    {"RemovedHandlerDoesNotRun",
     "runs = 0 addNetworkHandler('off', function() runs = runs + 1 end)\n"
     "assert(removeNetworkHandler('OFF') == true and removeNetworkHandler('off') == false)",
     "off", "assert(runs == 0)"},
};

class NetworkEventReceiveTest : public NetworkEventsTest, public testing::WithParamInterface<ReceiveCase>
{
};

TEST_P(NetworkEventReceiveTest, Lua)
{
    const ReceiveCase& Case = GetParam();
    ASSERT_TRUE(m_Server.Run(Case.m_pszSetup)) << m_Log.Text();
    // Two sends are needed so cases can show effects that only appear on the next event, such as
    // handlers added or removed while the first event runs.
    for (int Time = 0; Time < 2; ++Time)
        SendEvent(0, Case.m_pszEvent, {IntegerValue(5), StringValue("x")});
    EXPECT_TRUE(m_Server.Run(Case.m_pszCheck)) << m_Log.Text();
}

// The generator turns each case's m_pszName into the test's name, so names must be unique and
// valid as identifiers.
INSTANTIATE_TEST_SUITE_P(NetworkEvents, NetworkEventReceiveTest, testing::ValuesIn(kReceiveCases),
                         [](const testing::TestParamInfo<ReceiveCase>& Info) { return Info.param.m_pszName; });

TEST_F(NetworkEventsTest, ElementValuesAreTheServersElements)
{
    CNetObject* pVehicle = NewVehicle();
    std::vector<Strong<CArgumentArray>> Calls;
    // A native handler, so the test can inspect the raw argument array rather than Lua values.
    Handlers().AddNetworkHandler(new CRecordingHandler(Calls), "use");
    tValue Nested;
    // The value tagged 17 arrives as an array, as the IsArray check below confirms. Its single
    // item must still resolve to the vehicle.
    Nested.tag = 17;
    Nested.items = {ElementValue(pVehicle->GetId())};
    tValue Map;
    // The value tagged 18 arrives as a dictionary. One key names the real vehicle and one names an
    // id that no element has.
    Map.tag = 18;
    Map.entries = {{"car", ElementValue(pVehicle->GetId())}, {"ghost", ElementValue(9999)}};
    // Five values plus the source give the six entries checked below. Both 9999 and -1 must come
    // through as nil without the handler being dropped.
    SendEvent(1, "use", {ElementValue(pVehicle->GetId()), ElementValue(9999), ElementValue(-1), Nested, Map});
    ASSERT_EQ(Calls.size(), 1u) << m_Log.Text();
    const CArgumentArray& Got = *Calls[0];
    ASSERT_EQ(Got.GetCount(), 6u);
    EXPECT_EQ(Got[0]->ToObject(), m_Server.Client(1));
    EXPECT_EQ(Got[1]->ToObject(), pVehicle);
    EXPECT_EQ(Got[2]->GetType(), ARGUMENT_NIL) << "an id no element has";
    EXPECT_EQ(Got[3]->GetType(), ARGUMENT_NIL) << "no id at all";
    ASSERT_TRUE(Got[4]->IsArray());
    EXPECT_EQ(static_cast<CArgumentArray*>(Got[4])->GetAt(0)->ToObject(), pVehicle);
    ASSERT_TRUE(Got[5]->IsDictionary());
    EXPECT_EQ(static_cast<CArgumentMap*>(Got[5])->Get("car")->ToObject(), pVehicle);
    EXPECT_EQ(static_cast<CArgumentMap*>(Got[5])->Get("ghost")->GetType(), ARGUMENT_NIL);
}

TEST_F(NetworkEventsTest, UnknownElementReachesLuaAsNilInItsPlace)
{
    // select('#', ...) counts nils too, so a count of 3 shows that the unknown element kept its
    // place instead of shortening the list.
    ASSERT_TRUE(m_Server.Run("addNetworkHandler('ids', function(c, ...) count = select('#', ...) a, b, d = ... end)"));
    SendEvent(0, "ids", {IntegerValue(1), ElementValue(4242), IntegerValue(3)});
    EXPECT_TRUE(m_Server.Run("assert(count == 3 and a == 1 and b == nil and d == 3)")) << m_Log.Text();
}

struct BadEventCase
{
    const char* m_pszName;
    // Sent as given, with no encoder involved, so each case controls every byte after the packet
    // id.
    std::vector<uint8_t> m_Payload;
    const char* m_pszLog; // empty: nothing logged
};

const BadEventCase kBadEvents[] = {
    {"NativeObjectIsRefused",
     {3, 'b', 'a', 'd', 2, 4, 1, 0, 0, 0, 7},
     "CArgument::Create(ARGUMENT_OBJECT) - Failed. (Argument 2 of 2)"},
    {"ShortArgumentsAreReported",
     {3, 'b', 'a', 'd', 2, 4, 1, 0},
     "Failed to read network arguments for network event bad."},
    {"ShortNameIsIgnoredSilently", {9, 'b', 'a'}, ""},
    {"UnboundEventIsReported", {4, 'n', 'o', 'n', 'e', 0}, "Network event none not bound serverside"},
};

class BadNetworkEventTest : public NetworkEventsTest, public testing::WithParamInterface<BadEventCase>
{
};

TEST_P(BadNetworkEventTest, IsSurvivedAndReported)
{
    ASSERT_TRUE(m_Server.Run("runs = 0 addNetworkHandler('bad', function() runs = runs + 1 end)"));
    // Remembers where the log ends, so only text logged for this packet is examined.
    const size_t Before = m_Log.Text().size();
    m_Server.Send(0, PACKET_NETWORK_EVENT, GetParam().m_Payload);
    const std::string Logged = m_Log.Text().substr(Before);
    // An empty m_pszLog requires that nothing at all was logged, not merely that no error was
    // logged.
    if (*GetParam().m_pszLog == '\0')
        EXPECT_EQ(Logged, "");
    else
        EXPECT_NE(Logged.find(GetParam().m_pszLog), std::string::npos) << Logged;
    // The 'bad' handler must not have run for any malformed payload. Client 0 must also still be
    // connected afterwards.
    EXPECT_TRUE(m_Server.Run("assert(runs == 0)"));
    EXPECT_NE(m_Server.Client(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(NetworkEvents, BadNetworkEventTest, testing::ValuesIn(kBadEvents),
                         [](const testing::TestParamInfo<BadEventCase>& Info) { return Info.param.m_pszName; });

TEST_F(NetworkEventsTest, UnboundEventIsReportedOncePerEvent)
{
    const size_t Before = m_Log.Text().size();
    SendEvent(0, "nobody", {});
    const std::string Logged = m_Log.Text().substr(Before);
    const std::string Line = "Network event nobody not bound serverside";
    ASSERT_NE(Logged.find(Line), std::string::npos) << Logged;
    // Searching again from just past the first match finds a second copy of the line, if there is
    // one.
    EXPECT_EQ(Logged.find(Line, Logged.find(Line) + 1), std::string::npos) << Logged;
}

// ---- Script to client --------------------------------------------------------------------------

TEST_F(NetworkEventsTest, ScriptAnswersTheSenderWithItsValuesAndElements)
{
    CNetObject* pVehicle = NewVehicle();
    // The handler returns 5 values: n + 1, the text, the element, true and the trailing nil, which
    // must still be sent. Bob's 41 comes back as 42, and the vehicle comes back as its id.
    ASSERT_TRUE(m_Server.Run("addNetworkHandler('ping', function(client, n, car)\n"
                             "  triggerNetworkEvent('pong', client, n + 1, 'text', car, true, nil)\n"
                             "end)"));
    SendEvent(1, "ping", {IntegerValue(41), ElementValue(pVehicle->GetId())});
    // The reply goes only to the client passed in, so Ann receives nothing.
    EXPECT_TRUE(Sent(0).empty());
    const std::vector<tNetworkEvent> Got = Sent(1);
    ASSERT_EQ(Got.size(), 1u) << m_Log.Text();
    EXPECT_EQ(Got[0].name, "pong");
    ASSERT_EQ(Got[0].values.size(), 5u);
    EXPECT_EQ(Got[0].values[0].integer, 42);
    EXPECT_EQ(Got[0].values[1].text, "text");
    EXPECT_EQ(Got[0].values[2].tag, 6);
    EXPECT_EQ(Got[0].values[2].integer, pVehicle->GetId());
    EXPECT_EQ(Got[0].values[3].tag, 1);
    EXPECT_EQ(Got[0].values[4].tag, 0);
}

TEST_F(NetworkEventsTest, NullClientSendsToEveryPeer)
{
    ASSERT_TRUE(m_Server.Run("triggerNetworkEvent('all', nil, 'hi')")) << m_Log.Text();
    // Sent(-1) selects messages with no peer, which is how a nil client is captured.
    const std::vector<tNetworkEvent> Got = Sent(-1);
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].name, "all");
}

struct TriggerErrorCase
{
    const char* m_pszName;
    const char* m_pszCall;
    const char* m_pszError;
};

// Each call must raise an error whose text contains m_pszError. TooManyValues passes 256 values,
// one more than the 255 allowed.
const TriggerErrorCase kTriggerErrors[] = {
    {"ClientMustBeAClient", "triggerNetworkEvent('e', 5)", "Client"},
    {"TooManyValues",
     "triggerNetworkEvent('e', nil, table.unpack((function() local t = {} for i = 1, 256 do t[i] = i end "
     "return t end)()))",
     "too many values for network event e (256, at most 255)"},
    {"NativeObjectCannotBeSent", "triggerNetworkEvent('e', nil, thisResource)",
     "network event e holds a value that cannot be sent"},
    {"NameIsRequired", "triggerNetworkEvent(nil, nil)", "string"},
};

class TriggerErrorTest : public NetworkEventsTest, public testing::WithParamInterface<TriggerErrorCase>
{
};

TEST_P(TriggerErrorTest, IsAScriptErrorAndSendsNothing)
{
    // Wraps the call in pcall and looks up m_pszError as plain text (the fourth argument of find
    // is true). The pattern is pasted inside single quotes, so no error text may contain one.
    const std::string Script = std::string("local ok, err = pcall(function() ") + GetParam().m_pszCall +
                               " end) assert(not ok) assert(tostring(err):find('" + GetParam().m_pszError +
                               "', 1, true), err)";
    EXPECT_TRUE(m_Server.Run(Script)) << m_Log.Text();
    // Only broadcasts are checked here. The failing calls in these cases target nil or an invalid
    // client.
    EXPECT_TRUE(Sent(-1).empty());
}

INSTANTIATE_TEST_SUITE_P(NetworkEvents, TriggerErrorTest, testing::ValuesIn(kTriggerErrors),
                         [](const testing::TestParamInfo<TriggerErrorCase>& Info) { return Info.param.m_pszName; });

TEST_F(NetworkEventsTest, StoppingTheResourceRemovesItsHandlers)
{
    ASSERT_TRUE(m_Server.Run("addNetworkHandler('a', print) addNetworkHandler('b', print)"));
    std::vector<Strong<CArgumentArray>> Calls;
    Handlers().AddNetworkHandler(new CRecordingHandler(Calls), "native");
    // Three handlers: the two the script added and the native one.
    EXPECT_EQ(Handlers().GetHandlerCount(), 3u);
    m_Server.Server().GetResourceMgr().RemoveResourceRegistrations(m_Server.GetResource());
    // Removing the resource's registrations drops only its two handlers. The native handler was
    // not added through the resource, so it stays.
    EXPECT_EQ(Handlers().GetHandlerCount(), 1u);
}

struct LanguageCase
{
    const char* m_pszName;
    eResourceScriptKind m_Kind;
    const char* m_pszScript;
};

const LanguageCase kLanguageCases[] = {
    {"JavaScript", RESOURCE_SCRIPT_JAVASCRIPT,
     "addNetworkHandler('Ping', function(client, n) { triggerNetworkEvent('pong', client, n * 2); });"},
    {"Squirrel", RESOURCE_SCRIPT_SQUIRREL,
     "addNetworkHandler(\"Ping\", function(client, n) { triggerNetworkEvent(\"pong\", client, n * 2); });"},
};

class NetworkEventLanguageTest : public NetworkEventsTest, public testing::WithParamInterface<LanguageCase>
{
};

TEST_P(NetworkEventLanguageTest, RoundTrip)
{
    // Run takes the script language as a second argument, so the same event path is exercised from
    // JavaScript and Squirrel.
    ASSERT_TRUE(m_Server.Run(GetParam().m_pszScript, GetParam().m_Kind)) << m_Log.Text();
    SendEvent(0, "ping", {IntegerValue(21)});
    const std::vector<tNetworkEvent> Got = Sent(0);
    ASSERT_EQ(Got.size(), 1u) << m_Log.Text();
    ASSERT_EQ(Got[0].values.size(), 1u);
    // A language may send n * 2 as an integer or a floating value, so any of the three tags is
    // accepted. A value tagged 16 is read from its number field, and 21 * 2 must give 42 either
    // way.
    EXPECT_EQ(Got[0].values[0].tag == 4 || Got[0].values[0].tag == 16 || Got[0].values[0].tag == 15, true);
    EXPECT_EQ(Got[0].values[0].tag == 16 ? int64_t(Got[0].values[0].number) : Got[0].values[0].integer, 42);
}

INSTANTIATE_TEST_SUITE_P(NetworkEvents, NetworkEventLanguageTest, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& Info) { return Info.param.m_pszName; });
} // namespace
