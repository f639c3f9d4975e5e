// Table implementation: chained nodes in one power-of-two array, placed the way the reference
// interpreter places them so that iteration visits keys in the same order.
#include "SqTable.h"
#include "SqState.h"

namespace
{
constexpr size_t kMinNodes = 4;

size_t RoundCapacity(SQInteger capacity)
{
    size_t size = kMinNodes;
    while (SQInteger(size) < capacity)
        size <<= 1;
    return size;
}
} // namespace

SQTable::SQTable(SQSharedState* ss, SQInteger capacity) : SQCollectable(ss)
{
    AllocNodes(RoundCapacity(capacity));
}

SQTable::~SQTable()
{
    SetDelegate(nullptr);
    delete[] m_nodes;
}

SQTable* SQTable::Create(SQSharedState* ss, SQInteger capacity)
{
    return new SQTable(ss, capacity);
}

void SQTable::AllocNodes(size_t size)
{
    m_nodes = new Node[size];
    m_mask = size - 1;
    m_firstFree = &m_nodes[size - 1];
}

void SQTable::NewSlot(const SQObject& key, const SQObject& val)
{
    Node* mp = &m_nodes[HashKey(key) & m_mask];
    for (Node* n = mp; n; n = n->next)
    {
        if (n->key._unVal.raw == key._unVal.raw && n->key._type == key._type)
        {
            n->val = val;
            return;
        }
    }
    if (mp->key._type != OT_NULL)
    {
        Node* freeNode = m_firstFree;
        Node* othersMain = &m_nodes[HashKey(mp->key) & m_mask];
        if (mp > freeNode && othersMain != mp)
        { // the occupant is a squatter: move it to the free node and take its place
            while (othersMain->next != mp)
                othersMain = othersMain->next;
            othersMain->next = freeNode;
            freeNode->key = std::move(mp->key);
            freeNode->val = std::move(mp->val);
            freeNode->next = mp->next;
            mp->next = nullptr;
        }
        else
        { // the occupant is at home: chain the new key from it
            freeNode->next = mp->next;
            mp->next = freeNode;
            mp = freeNode;
        }
    }
    mp->key = key;
    for (;;)
    {
        if (m_firstFree->key._type == OT_NULL && !m_firstFree->next)
        {
            mp->val = val;
            ++m_used;
            return;
        }
        if (m_firstFree == m_nodes)
            break;
        --m_firstFree;
    }
    // No free node left: the key went in without its value and without being counted (so the new
    // size is chosen from the keys before it); rebuild, the key moving with the rest, and store the
    // value into its new node.
    Rehash(true);
    Find(key)->val = val;
}

bool SQTable::Remove(const SQObject& key)
{
    Node* n = Find(key);
    if (!n)
        return false;
    n->val.Null();
    n->key.Null();
    --m_used;
    Rehash(false);
    return true;
}

void SQTable::Clear()
{
    for (size_t i = 0; i <= m_mask; ++i)
    {
        m_nodes[i].key.Null();
        m_nodes[i].val.Null();
        m_nodes[i].next = nullptr;
    }
    m_used = 0;
    m_firstFree = &m_nodes[m_mask];
    Rehash(true);
}

void SQTable::Rehash(bool force)
{
    size_t oldSize = m_mask + 1;
    size_t newSize;
    if (m_used >= oldSize - oldSize / 4)
        newSize = oldSize * 2;
    else if (m_used <= oldSize / 4 && oldSize > kMinNodes)
        newSize = oldSize / 2;
    else if (force)
        newSize = oldSize;
    else
        return;
    Node* old = m_nodes;
    AllocNodes(newSize);
    m_used = 0;
    for (size_t i = 0; i < oldSize; ++i)
        if (old[i].key._type != OT_NULL)
            NewSlot(old[i].key, old[i].val);
    delete[] old;
}

SQTable* SQTable::Clone() const
{
    SQTable* t = new SQTable(m_ss, SQInteger(m_mask + 1));
    for (size_t i = 0; i <= m_mask; ++i)
        if (m_nodes[i].key._type != OT_NULL)
            t->NewSlot(m_nodes[i].key, m_nodes[i].val);
    t->SetDelegate(m_delegate);
    return t;
}

SQInteger SQTable::Next(SQInteger it, SQObjectPtr& key, SQObjectPtr& val) const
{
    for (size_t i = size_t(it); i <= m_mask; ++i)
    {
        const Node& n = m_nodes[i];
        if (n.key._type != OT_NULL)
        {
            key = n.key;
            val = SlotValue(n.val);
            return SQInteger(i) + 1;
        }
    }
    return -1;
}

void SQTable::SetDelegate(SQTable* d)
{
    AssignCounted(m_delegate, d);
}

void SQTable::Mark(std::vector<SQCollectable*>& gray)
{
    for (size_t i = 0; i <= m_mask; ++i)
    {
        MarkObject(m_nodes[i].key, gray);
        MarkObject(m_nodes[i].val, gray);
    }
    if (m_delegate && !m_delegate->m_marked)
    {
        m_delegate->m_marked = true;
        gray.push_back(m_delegate);
    }
}

void SQTable::Finalize()
{
    Clear();
    SetDelegate(nullptr);
}
