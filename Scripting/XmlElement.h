// The objects behind the script classes "XmlDocument" and "XmlElement". One loaded element tree
// is owned by a CXmlTree that every element over it shares, so an element a script holds keeps
// its data alive after the document (or its parent) is gone, and clearing an element's children
// only unhooks them: the element objects scripts still hold go on reading their own data.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "Engine/ElementChunk.h"
#include "Engine/TarnwellReference.h"

namespace Tarnwell3D
{

class ReflectedClass;

// The shared owner of one element tree.
class CXmlTree
{
public:
    explicit CXmlTree(CElementChunk* pRoot) : m_pRoot(pRoot) {}
    CXmlTree(const CXmlTree&) = delete;
    CXmlTree& operator=(const CXmlTree&) = delete;

    CElementChunk* GetRoot() const { return m_pRoot.get(); }
    // Takes the children out of the chunk (it has none afterwards) and keeps them until the tree
    // itself goes.
    void DetachChildren(CChunk* pChunk);

private:
    std::unique_ptr<CElementChunk> m_pRoot;
    std::vector<std::unique_ptr<CChunk>> m_Detached;
};

class CXmlElement : public CBaseObject
{
public:
    // An element over a chunk of the tree; the parent is held weakly.
    CXmlElement(ReflectedClass* pClass, std::shared_ptr<CXmlTree> pTree, CElementChunk* pChunk, CXmlElement* pParent);
    // An element over a new, empty chunk of a tree of its own, without parent.
    explicit CXmlElement(ReflectedClass* pClass);

    // Rebuilds the cached children, one element per child element chunk, each with its own
    // cache built first.
    void UpdateCache();
    // Removes the chunk's children; the cached child elements stay as they are.
    void ClearChunkChildren();

    CElementChunk* GetChunk() const { return m_pChunk; }
    CXmlElement* GetParent() const { return m_pParent.Get(); }
    // True for an element made with a parent: one whose parent now reads null has outlived the
    // element objects of its document (its own data stays readable).
    bool HadParent() const { return m_bHadParent; }
    const std::vector<Strong<CXmlElement>>& GetChildren() const { return m_Children; }

private:
    ReflectedClass* m_pClass;
    std::shared_ptr<CXmlTree> m_pTree;
    CElementChunk* m_pChunk; // owned by m_pTree
    Weak<CXmlElement> m_pParent;
    bool m_bHadParent;
    std::vector<Strong<CXmlElement>> m_Children;
};

class CXmlDocument : public CBaseObject
{
public:
    explicit CXmlDocument(ReflectedClass* pClass) { SetReflectedClass(pClass); }

    // Reads an element tree from the stream. On success the root becomes a new element over the
    // loaded root with its cache built; otherwise false and the old root stays.
    bool Load(Stream* pStream, ReflectedClass* pElementClass);
    CXmlElement* GetRootElement() const { return m_pRoot.Get(); }

private:
    Strong<CXmlElement> m_pRoot;
};

} // namespace Tarnwell3D
