// CXmlTree, CXmlElement and CXmlDocument: the element tree scripts read.
#include "Scripting/XmlElement.h"

#include "Engine/ChunkTypes.h"

namespace Tarnwell3D
{

// Children are taken from the last index down, so the index being read is always valid; the loop
// ends only because Orphan takes the child out of pChunk and the count drops each pass.
void CXmlTree::DetachChildren(CChunk* pChunk)
{
    while (pChunk->GetChildCount() > 0)
    {
        CChunk* pChild = pChunk->GetChild(pChunk->GetChildCount() - 1);
        pChild->Orphan();
        // The unique_ptr in m_Detached now owns the chunk, so element objects still pointing into
        // it keep reading valid data until the CXmlTree itself is destroyed.
        m_Detached.emplace_back(pChild);
    }
}

CXmlElement::CXmlElement(ReflectedClass* pClass, std::shared_ptr<CXmlTree> pTree, CElementChunk* pChunk,
                         CXmlElement* pParent)
    : m_pClass(pClass), m_pTree(std::move(pTree)), m_pChunk(pChunk), m_pParent(pParent),
      m_bHadParent(pParent != nullptr)
{
    SetReflectedClass(pClass);
}

CXmlElement::CXmlElement(ReflectedClass* pClass)
    : CXmlElement(pClass,
                  std::make_shared<CXmlTree>(CChunkTypes::m_Global.Create<CElementChunk>(CChunkTypes::kElement)),
                  nullptr, nullptr)
{
    // The root chunk exists only once the delegated constructor has built the shared tree, so the
    // chunk is filled in here rather than in the initialiser.
    m_pChunk = m_pTree->GetRoot();
}

void CXmlElement::UpdateCache()
{
    // Clearing drops only this element's strong references to the old children; a child a script
    // still holds keeps living and keeps its tree.
    m_Children.clear();
    for (size_t i = 0; i < m_pChunk->GetChildCount(); ++i)
    {
        CChunk* pChild = m_pChunk->GetChild(i);
        if (pChild->GetType() != CChunkTypes::kElement)
            continue; // only elements have a script face
        // Each child shares this element's tree and class and holds this element as its weak
        // parent.
        Strong<CXmlElement> pElement =
            Strong<CXmlElement>::Adopt(new CXmlElement(m_pClass, m_pTree, static_cast<CElementChunk*>(pChild), this));
        pElement->UpdateCache();
        m_Children.push_back(pElement);
    }
}

void CXmlElement::ClearChunkChildren()
{
    m_pTree->DetachChildren(m_pChunk);
}

bool CXmlDocument::Load(Stream* pStream, ReflectedClass* pElementClass)
{
    CElementChunk* pLoaded = CElementChunk::Load(pStream);
    // A failed load returns before m_pRoot is touched, so the previous root stays readable.
    if (pLoaded == nullptr)
        return false;
    auto pTree = std::make_shared<CXmlTree>(pLoaded);
    Strong<CXmlElement> pRoot = Strong<CXmlElement>::Adopt(new CXmlElement(pElementClass, pTree, pLoaded, nullptr));
    pRoot->UpdateCache();
    // Assigning releases this document's reference to the old root; old elements held elsewhere
    // keep their own tree alive.
    m_pRoot = pRoot;
    return true;
}

} // namespace Tarnwell3D
