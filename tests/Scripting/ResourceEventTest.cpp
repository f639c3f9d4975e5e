// The resource events: OnResourceStart and OnResourceStop, their veto, and teardown that no veto
// can hold up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripting/ResourceMgr.h"
#include "tests/Scripting/ResourceTree.h"

using namespace Tarnwell3D;

namespace
{
// A native handler that records "<event> <resource>" and prevents the default when told to.
class CVetoHandler : public CEventHandler
{
public:
    // A null owner means the handler belongs to no resource, so no resource's stop removes it.
    CVetoHandler(std::vector<std::string>& Seen, bool bPrevent, CResource* pOwner = nullptr)
        : CEventHandler(pOwner, nullptr), m_Seen(Seen), m_bPrevent(bPrevent)
    {
    }
    void Execute(CEvent* pEvent, const char* pszName, const CArguments& Arguments) override
    {
        // Both resource events carry the resource as argument 0.
        CResource* pResource = static_cast<CResource*>(Arguments.GetAt(0)->ToObject());
        m_Seen.push_back(std::string(pszName) + " " + pResource->GetName());
        if (m_bPrevent)
            static_cast<CCancellableEvent*>(pEvent)->PreventDefault();
    }

private:
    std::vector<std::string>& m_Seen;
    bool m_bPrevent;
};

class ResourceEventTest : public testing::Test
{
protected:
    ResourceEventTest()
    {
        // An empty meta gives a resource with nothing to run, so only the events decide whether it
        // starts or stops.
        m_Tree.Write("resources/race/meta.xml", "<meta/>");
        m_Mgr.RefreshResources(false);
        m_pRace = m_Mgr.FindResourceByName("race");
    }
    void Handle(const char* pszEvent, bool bPrevent, CResource* pOwner = nullptr)
    {
        // The handler is handed to the event type, which looks the name up as given.
        m_Mgr.GetEventHandlers().GetEventType(pszEvent)->AddHandler(new CVetoHandler(m_Seen, bPrevent, pOwner));
    }

    std::vector<std::string> m_Seen; // first: the manager's teardown still tells the handlers
    CResourceTree m_Tree;
    // No scripting: the resource lifecycle runs without any script engine.
    CResourceMgr m_Mgr{&m_Tree.GetFileSystem(), nullptr};
    CResource* m_pRace = nullptr;
};

TEST_F(ResourceEventTest, StartAndStopAreAnnounced)
{
    Handle("OnResourceStart", false);
    // Event names are looked up without regard to case, and the handler still receives the
    // canonical name "OnResourceStop".
    Handle("ONRESOURCESTOP", false);
    ASSERT_TRUE(m_pRace->Start());
    ASSERT_TRUE(m_pRace->Stop(false));
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"OnResourceStart race", "OnResourceStop race"}));
}

TEST_F(ResourceEventTest, PreventedStartFailsAndLeavesItStopped)
{
    Handle("OnResourceStart", true);
    EXPECT_FALSE(m_pRace->Start());
    EXPECT_FALSE(m_pRace->IsRunning());
    EXPECT_NE(m_Tree.LogText().find("START: Resource race failed to load!"), std::string::npos);
}

TEST_F(ResourceEventTest, PreventedStopKeepsItRunning)
{
    ASSERT_TRUE(m_pRace->Start());
    Handle("OnResourceStop", true);
    EXPECT_FALSE(m_pRace->Stop(false));
    EXPECT_TRUE(m_pRace->IsRunning());
    EXPECT_NE(m_Tree.LogText().find("STOP: Resource race failed to stop!"), std::string::npos);
}

TEST_F(ResourceEventTest, ShutdownIgnoresTheVeto)
{
    // A strong reference keeps the resource alive after ClearAllResources lets go of it, so its
    // state can still be read.
    Strong<CResource> pRace = m_pRace;
    ASSERT_TRUE(pRace->Start());
    Handle("OnResourceStop", true);
    m_Mgr.ClearAllResources();
    EXPECT_FALSE(pRace->IsRunning());
    EXPECT_EQ(m_Seen, std::vector<std::string>{"OnResourceStop race"}); // told, though it cannot refuse
}

TEST_F(ResourceEventTest, StoppingRemovesTheResourcesOwnHandlers)
{
    ASSERT_TRUE(m_pRace->Start());
    // Owned by race, so stopping race removes this handler, while the unowned one below survives.
    Handle("OnResourceStart", false, m_pRace);
    Handle("OnResourceStart", false);
    ASSERT_TRUE(m_pRace->Stop(false));
    ASSERT_TRUE(m_pRace->Start());
    // On the restart, only the handler that no resource owns remains to record the start.
    EXPECT_EQ(m_Seen, std::vector<std::string>{"OnResourceStart race"}); // the native handler alone
}
} // namespace
