/*
 * Exercises the chunk tree and the chunk type registry. AddChild gives each child its parent and
 * an index equal to its position. Orphan and deleting a child both take it out of the parent and
 * renumber the children after it. FindChunk searches the children by type and name from a start
 * position. The registry's _Create builds an element chunk for registered element types and a data
 * chunk for the other types tried.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/ChunkTypes.h"
#include "Engine/DataChunk.h"
#include "Engine/ElementChunk.h"

using namespace Tarnwell3D;

namespace
{
// A parent with children named "0".."4".
std::unique_ptr<CChunk> MakeFamily()
{
    std::unique_ptr<CChunk> pParent(CChunkTypes::m_Global._Create(CChunkTypes::kElement));
    for (int i = 0; i < 5; ++i)
    {
        CChunk* pChild = CChunkTypes::m_Global._Create(CChunkTypes::kElement);
        pChild->SetName(std::to_string(i));
        pParent->AddChild(pChild);
    }
    return pParent;
}

// Besides collecting the names, this checks on every child that GetIndex equals its position and
// GetParent is this parent, so every test also verifies the tree's bookkeeping.
std::string NamesOf(const CChunk& Parent)
{
    std::string Names;
    for (size_t i = 0; i < Parent.GetChildCount(); ++i)
    {
        EXPECT_EQ(Parent.GetChild(i)->GetIndex(), i);
        EXPECT_EQ(Parent.GetChild(i)->GetParent(), &Parent);
        Names += Parent.GetChild(i)->GetName();
    }
    return Names;
}

TEST(ChunkTree, OrphaningTwoChildrenKeepsIndexesEqualToPositions)
{
    std::unique_ptr<CChunk> pParent = MakeFamily();
    // The unique_ptrs take the two children, so they are freed when the test ends, after they have
    // been detached.
    std::unique_ptr<CChunk> pSecond(pParent->GetChild(1));
    std::unique_ptr<CChunk> pFourth(pParent->GetChild(3));
    pSecond->Orphan();
    pFourth->Orphan();
    // Removing index 1 shifts "2" to index 1 and "3" to index 2. The second Orphan therefore
    // removes "3", and "0", "2" and "4" remain at indices 0 to 2.
    EXPECT_EQ(NamesOf(*pParent), "024");
    EXPECT_EQ(pSecond->GetParent(), nullptr);
    // A chunk without a parent reports index 0.
    EXPECT_EQ(pSecond->GetIndex(), 0u);
    pSecond->Orphan(); // a chunk without parent: nothing happens
    EXPECT_EQ(NamesOf(*pParent), "024");
}

TEST(ChunkTree, DeletingAChildDetachesItFromItsParent)
{
    std::unique_ptr<CChunk> pParent = MakeFamily();
    // There is no Orphan call here, so the child's destructor must unlink it, or the parent would
    // keep a dangling pointer.
    delete pParent->GetChild(0);
    EXPECT_EQ(NamesOf(*pParent), "1234");
}

TEST(ChunkTree, FindChunkIgnoresCaseAndStartsAtTheGivenPosition)
{
    std::unique_ptr<CChunk> pParent(CChunkTypes::m_Global._Create(CChunkTypes::kElement));
    const char* const kNames[] = {"Port", "PORT", "port"};
    for (const char* pszName : kNames)
    {
        CChunk* pChild = CChunkTypes::m_Global._Create(CChunkTypes::kElement);
        pChild->SetName(pszName);
        pParent->AddChild(pChild);
    }
    // Case is ignored by default, so "port" finds "Port" at 0 and, starting from 1, "PORT". With
    // the last argument false, only the exact "port" at 2 matches. A different type, or a start
    // past the last child, finds nothing.
    EXPECT_EQ(pParent->FindChunk(CChunkTypes::kElement, 0, "port"), pParent->GetChild(0));
    EXPECT_EQ(pParent->FindChunk(CChunkTypes::kElement, 1, "port"), pParent->GetChild(1));
    EXPECT_EQ(pParent->FindChunk(CChunkTypes::kElement, 0, "port", false), pParent->GetChild(2));
    EXPECT_EQ(pParent->FindChunk(CChunkTypes::kData, 0, "port"), nullptr);
    EXPECT_EQ(pParent->FindChunk(CChunkTypes::kElement, 3, "port"), nullptr);
}

TEST(ChunkTypes, CreatesRegisteredClassesAndDataChunksForTheRest)
{
    struct Case
    {
        uint32_t m_Type;
        bool m_bElement;
    };
    // 7 and 123456 have no registered class. Every chunk created must report the requested type
    // and the default version.
    const Case kCases[] = {{CChunkTypes::kElement, true}, {CChunkTypes::kData, false}, {7, false}, {123456, false}};
    for (const Case& c : kCases)
    {
        std::unique_ptr<CChunk> pChunk(CChunkTypes::m_Global._Create(c.m_Type));
        EXPECT_EQ(pChunk->GetType(), c.m_Type);
        EXPECT_EQ(pChunk->GetVersion(), CChunk::kDefaultVersion);
        EXPECT_EQ(dynamic_cast<CElementChunk*>(pChunk.get()) != nullptr, c.m_bElement) << c.m_Type;
        if (!c.m_bElement)
        {
            EXPECT_NE(dynamic_cast<CDataChunk*>(pChunk.get()), nullptr) << c.m_Type;
        }
    }
}

TEST(ChunkTypes, CustomClassesAboveTheDirectSlotsAreRegistered)
{
    // This is a separate registry from m_Global, so the registration stays out of other tests.
    // After a null creator is registered, 5000 no longer gives an element chunk.
    CChunkTypes Types;
    Types.RegisterCustomChunk<CElementChunk>(5000);
    std::unique_ptr<CChunk> pChunk(Types._Create(5000));
    EXPECT_NE(dynamic_cast<CElementChunk*>(pChunk.get()), nullptr);
    Types.RegisterCustomChunk(5000, nullptr);
    pChunk.reset(Types._Create(5000));
    EXPECT_EQ(dynamic_cast<CElementChunk*>(pChunk.get()), nullptr);
}
} // namespace
