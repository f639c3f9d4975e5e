// Event dispatch: order, cancellation, resource and source filtering, handlers attached or
// removed during a dispatch, and the latent queue.
#include "Scripting/EventHandlers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/Engine/LogCapture.h"

using namespace Tarnwell3D;

namespace
{

// Distinct resource identities; the registry never looks inside a resource.
CResource* const kResourceA = reinterpret_cast<CResource*>(0x1000);
CResource* const kResourceB = reinterpret_cast<CResource*>(0x2000);

// Appends its label to a shared trace and runs an optional action when executed.
class CTraceHandler : public CEventHandler
{
public:
    // Records its label in the caller's trace, which must outlive the handler. When deleted is
    // given, the destructor sets it, so tests can see when the registry destroys the handler.
    CTraceHandler(std::vector<std::string>& trace, std::string label, CResource* resource = nullptr,
                  CBaseObject* source = nullptr, std::function<void(CEvent*)> action = nullptr, bool* deleted = nullptr)
        : CEventHandler(resource, source), m_Trace(trace), m_Label(std::move(label)), m_Action(std::move(action)),
          m_pDeleted(deleted)
    {
    }
    ~CTraceHandler() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }

    // The label is pushed before the action runs. A handler whose action triggers a nested
    // dispatch therefore appears in the trace before the nested handlers.
    void Execute(CEvent* event, const char*, const CArguments&) override
    {
        m_Trace.push_back(m_Label);
        if (m_Action)
            m_Action(event);
    }

private:
    std::vector<std::string>& m_Trace;
    std::string m_Label;
    std::function<void(CEvent*)> m_Action;
    bool* m_pDeleted;
};

// OnThing (cancellable, with a comment and count -1) is the default type for Add, and OnPlain is
// not cancellable. m_Log is declared first, so it captures the log for the fixture's whole life.
class EventTest : public testing::Test
{
protected:
    EventTest()
    {
        m_pType = m_Events.CreateEventType("OnThing", "a test event", -1, true);
        m_pPlain = m_Events.CreateEventType("OnPlain", nullptr, -1, false);
    }

    // The new handler goes to the event type. The tests leave its deletion to the registry, as the
    // deleted flag shows.
    void Add(const char* label, CResource* resource = nullptr, CBaseObject* source = nullptr,
             std::function<void(CEvent*)> action = nullptr, bool* deleted = nullptr, CEventType* type = nullptr)
    {
        (type ? type : m_pType)->AddHandler(new CTraceHandler(m_Trace, label, resource, source, action, deleted));
    }

    CLogCapture m_Log;
    CEventHandlers m_Events;
    CEventType* m_pType;
    CEventType* m_pPlain;
    std::vector<std::string> m_Trace;
    using Trace = std::vector<std::string>;
};

TEST_F(EventTest, HandlersRunInOrderOfAttachment)
{
    // Trigger returns false while no handler is attached and true once handlers ran.
    EXPECT_FALSE(m_pType->Trigger());
    Add("first");
    Add("second");
    Add("third");
    EXPECT_TRUE(m_pType->Trigger());
    EXPECT_EQ(m_Trace, (Trace{"first", "second", "third"}));
}

TEST_F(EventTest, NamesAreCaseInsensitiveAndDefinedOnce)
{
    EXPECT_EQ(m_Events.GetEventType("onthing"), m_pType);
    // A name that differs only in case counts as the same event, so creation returns null and the
    // first spelling is kept.
    EXPECT_EQ(m_Events.CreateEventType("ONTHING", nullptr, 0, false), nullptr);
    EXPECT_STREQ(m_Events.GetEventType("ONTHING")->GetName(), "OnThing");
}

// One row: whether OnThing or OnPlain is used, whether each handler calls PreventDefault, the
// expected flag, and whether a warning is logged.
struct CancelCase
{
    const char* name;
    bool cancellableType;
    std::vector<bool> handlersPrevent;
    bool prevented;
    bool warns;
};

// Lets gtest print a parameter as its row name.
void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

// The last row uses OnPlain, which is not cancellable, yet its handler calls PreventDefault. The
// flag is still expected to be true, with a warning logged.
const CancelCase kCancelCases[] = {
    {"NoHandler", true, {}, false, false},
    {"NobodyPrevents", true, {false, false}, false, false},
    {"LastPrevents", true, {false, true}, true, false},
    {"FirstPreventsOthersStillRun", true, {true, false, false}, true, false},
    {"NotRegisteredCancellableWarnsAndStillDispatches", false, {true}, true, true},
};

class CancelTest : public EventTest, public testing::WithParamInterface<CancelCase>
{
};

TEST_P(CancelTest, FlagIsTheOutcomeOfAllHandlers)
{
    const CancelCase& c = GetParam();
    CEventType* type = c.cancellableType ? m_pType : m_pPlain;
    for (size_t i = 0; i < c.handlersPrevent.size(); ++i)
    {
        bool prevent = c.handlersPrevent[i];
        Add(("h" + std::to_string(i)).c_str(), nullptr, nullptr,
            [prevent](CEvent* event)
            {
                if (prevent)
                    static_cast<CCancellableEvent*>(event)->PreventDefault();
            },
            nullptr, type);
    }
    // The flag starts as the opposite of the expected outcome, so the test fails unless Trigger
    // writes it. Example: with expected false, it starts true and must come back false.
    bool prevented = !c.prevented;
    // Trigger is expected to return true exactly when at least one handler was attached.
    EXPECT_EQ(type->Trigger(CArgumentArray(), prevented), !c.handlersPrevent.empty());
    EXPECT_EQ(prevented, c.prevented);
    // Every handler runs even after an earlier one prevented the default.
    EXPECT_EQ(m_Trace.size(), c.handlersPrevent.size());
    EXPECT_EQ(m_Log.Text().find("used with 'preventDefault' but not registered that way") != std::string::npos,
              c.warns);
}

INSTANTIATE_TEST_SUITE_P(Cancellation, CancelTest, testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST_F(EventTest, ResourceFormRunsOnlyThatResourcesHandlers)
{
    Add("a1", kResourceA);
    Add("b", kResourceB);
    Add("native");
    Add("a2", kResourceA);
    // With a resource given, only that resource's handlers run, in attachment order. The
    // null-resource "native" handler is skipped too.
    EXPECT_TRUE(m_pType->Trigger(kResourceA, CArgumentArray()));
    EXPECT_EQ(m_Trace, (Trace{"a1", "a2"}));
}

TEST_F(EventTest, BoundHandlersRunOnlyForTheirSource)
{
    // Argument 0 is treated as the source. Passing first runs boundFirst and the unbound handler,
    // but not boundSecond.
    m_pType->SetSourceArgument(0);
    Strong<CBaseObject> first = Strong<CBaseObject>::Adopt(new CBaseObject());
    Strong<CBaseObject> second = Strong<CBaseObject>::Adopt(new CBaseObject());
    Add("boundFirst", kResourceA, first);
    Add("boundSecond", kResourceA, second);
    Add("unbound", kResourceA);

    CArgumentArray withFirst;
    withFirst.AddObject(first);
    m_pType->Trigger(withFirst);
    EXPECT_EQ(m_Trace, (Trace{"boundFirst", "unbound"}));

    m_Trace.clear();
    // Assertions are switched off only around the numeric trigger and restored right after.
    bool asserts = g_bAsserts;
    g_bAsserts = false; // a number where the source belongs trips an assertion
    CArgumentArray withNumber;
    withNumber.AddNumber(int32_t(5));
    m_pType->Trigger(withNumber);
    g_bAsserts = asserts;
    EXPECT_EQ(m_Trace, (Trace{"unbound"}));

    m_Trace.clear();
    first.Reset(); // a bound handler whose object is gone never runs again
    CArgumentArray withNull;
    withNull.AddNull();
    // With a null source argument, only the unbound handler runs.
    m_pType->Trigger(withNull);
    EXPECT_EQ(m_Trace, (Trace{"unbound"}));
}

TEST_F(EventTest, RemovingBySourceNeedsASource)
{
    Strong<CBaseObject> object = Strong<CBaseObject>::Adopt(new CBaseObject());
    Add("bound", kResourceA, object);
    Add("unbound", kResourceA);
    // A null source removes nothing, and so does a matching source under another resource. With a
    // null resource, every handler with that source is removed, leaving only "unbound".
    EXPECT_EQ(m_Events.RemoveHandlersWithSource(nullptr, nullptr), 0u);
    EXPECT_EQ(m_pType->RemoveHandlersWithSource(object, kResourceB), 0u);
    EXPECT_EQ(m_Events.RemoveHandlersWithSource(object, nullptr), 1u);
    EXPECT_EQ(m_pType->GetHandlerCount(), 1u);
}

TEST_F(EventTest, TooFewArgumentsWarnButStillDispatch)
{
    // The type requires 2 arguments. Triggering it with 1 still dispatches, and the logged warning
    // names both counts.
    CEventType* type = m_Events.CreateEventType("OnPair", nullptr, 2, true);
    Add("ran", nullptr, nullptr, nullptr, nullptr, type);
    CArgumentArray one;
    one.AddNumber(int32_t(1));
    EXPECT_TRUE(type->Trigger(one));
    EXPECT_NE(m_Log.Text().find("TriggerWithEvent: Event 'OnPair' triggered with 1 arguments but requires 2 arguments"),
              std::string::npos)
        << m_Log.Text();
}

TEST_F(EventTest, HandlerRemovingItselfFinishesAndIsDeletedAfterTheDispatch)
{
    bool deleted = false;
    // Starts true so the check below proves the action ran and copied the flag.
    bool deletedWhileRunning = true;
    // The handler removes every resource-A handler while it runs: itself and "later". It must
    // finish its own run before it is deleted. "later" never runs, while the null-resource
    // "native" does.
    Add(
        "self", kResourceA, nullptr,
        [&](CEvent*)
        {
            m_Events.RemoveHandlers(kResourceA);
            deletedWhileRunning = deleted;
        },
        &deleted);
    Add("later", kResourceA);
    Add("native");
    m_pType->Trigger();
    EXPECT_FALSE(deletedWhileRunning);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_Trace, (Trace{"self", "native"})); // "later" was removed before its turn
    m_Trace.clear();
    m_pType->Trigger();
    EXPECT_EQ(m_Trace, (Trace{"native"}));
}

TEST_F(EventTest, HandlerAddedDuringDispatchRunsFromTheNextOne)
{
    // Each run of "adder" attaches one more "added". A handler attached during a dispatch first
    // runs in the next one.
    Add("adder", nullptr, nullptr, [&](CEvent*) { Add("added"); });
    m_pType->Trigger();
    EXPECT_EQ(m_Trace, (Trace{"adder"}));
    m_Trace.clear();
    m_pType->Trigger();
    EXPECT_EQ(m_Trace, (Trace{"adder", "added"})); // the second "added" waits for the third dispatch
}

TEST_F(EventTest, NestedDispatchOfTheSameEventKeepsRemovalsDeferred)
{
    int depth = 0;
    bool deleted = false;
    // At depth 0, "outer" triggers the same event again. The nested dispatch runs "outer" (depth
    // 1, no action) and then "tail", which removes resource A's handlers. Back at depth 0, "outer"
    // removes them a second time, and the outer dispatch skips "tail". That gives outer, outer,
    // tail. Deletion waits until both dispatches finish.
    Add(
        "outer", kResourceA, nullptr,
        [&](CEvent*)
        {
            if (depth++ == 0)
            {
                m_pType->Trigger(); // nested: removes every handler of resource A, including this one
                m_Events.RemoveHandlers(kResourceA);
            }
        },
        &deleted);
    Add("tail", kResourceA, nullptr, [&](CEvent*) { m_Events.RemoveHandlers(kResourceA); });
    m_pType->Trigger();
    EXPECT_EQ(m_Trace, (Trace{"outer", "outer", "tail"}));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_pType->GetHandlerCount(), 0u);
}

TEST_F(EventTest, LatentEventsWaitForTheNextPassAndKeepTheirResource)
{
    // Each run of "a" queues another latent OnThing for resource A. "b" belongs to resource B and
    // never runs.
    Add("a", kResourceA, nullptr, [&](CEvent*) { m_pType->TriggerLatent(kResourceA); });
    Add("b", kResourceB);
    // Queued only: nothing runs until ProcessLatentEvents.
    m_pType->TriggerLatent(kResourceA);
    EXPECT_TRUE(m_Trace.empty());
    m_Events.ProcessLatentEvents();
    EXPECT_EQ(m_Trace, (Trace{"a"}));
    EXPECT_EQ(m_Events.GetLatentEventCount(), 1u); // queued while processing: the next pass
    m_Events.ProcessLatentEvents();
    EXPECT_EQ(m_Trace, (Trace{"a", "a"}));
}

TEST_F(EventTest, HeldLatentEventStaysQueued)
{
    Add("ran");
    // AddLatentEvent takes the raw object. While m_bHold is set, a pass leaves it queued. Clearing
    // it lets the next pass dispatch it and empty the queue.
    CLatentEvent* held = new CLatentEvent(m_pType, nullptr, nullptr);
    held->m_bHold = true;
    m_Events.AddLatentEvent(held);
    m_Events.ProcessLatentEvents();
    EXPECT_TRUE(m_Trace.empty());
    held->m_bHold = false;
    m_Events.ProcessLatentEvents();
    EXPECT_EQ(m_Trace, (Trace{"ran"}));
    EXPECT_EQ(m_Events.GetLatentEventCount(), 0u);
}

TEST_F(EventTest, LatentArgumentsAreCopied)
{
    std::string seen;
    // Records the first argument as a string, or an empty string if there are no arguments.
    class CReader : public CEventHandler
    {
    public:
        explicit CReader(std::string& seen) : CEventHandler(nullptr, nullptr), m_Seen(seen) {}
        void Execute(CEvent*, const char*, const CArguments& arguments) override
        {
            m_Seen = arguments.GetCount() ? arguments[0]->ToString() : "";
        }
        std::string& m_Seen;
    };
    m_pType->AddHandler(new CReader(seen));
    {
        CArgumentArray arguments;
        arguments.AddString("kept");
        m_pType->TriggerLatent(arguments);
    }
    m_Events.ProcessLatentEvents();
    EXPECT_EQ(seen, "kept");
}

} // namespace
