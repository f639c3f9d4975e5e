// Table implementation: the array part for integer keys counted up from 0, and the open-addressing hash part.
#include "SqTable.h"
#include "SqState.h"

#include <cstdlib>
#include <new>

namespace
{
size_t RoundCapacity(SQInteger capacity)
{
    size_t size = 4;
    while (size < size_t(capacity) * 2)
        size <<= 1;
    return size;
}
} // namespace

SQTable::SQTable(SQSharedState* ss, SQInteger capacity) : SQCollectable(ss)
{
    size_t size = RoundCapacity(capacity);
    m_nodes = new Node[size];
    m_mask = size - 1;
}

SQTable::~SQTable()
{
    SetDelegate(nullptr);
    for (size_t i = 0; i < m_arraySize; ++i) // the slots above are null
        m_array[i].~Node();
    std::free(static_cast<void*>(m_array));
    delete[] m_nodes;
}

SQTable* SQTable::Create(SQSharedState* ss, SQInteger capacity)
{
    return new SQTable(ss, capacity);
}

void SQTable::GrowArray()
{
    if (m_arraySize == m_arrayCapacity)
    {
        size_t capacity = m_arrayCapacity ? m_arrayCapacity * 2 : 4;
        // A slot moves bit for bit, its references with it, so realloc may move (or remap) the block.
        void* grown = std::realloc(static_cast<void*>(m_array), capacity * sizeof(Node));
        if (!grown)
            throw std::bad_alloc();
        m_array = static_cast<Node*>(grown);
        for (size_t i = m_arrayCapacity; i < capacity; ++i)
            new (&m_array[i]) Node();
        m_arrayCapacity = capacity;
    }
    ++m_arraySize;
}

void SQTable::AdoptFromHash()
{
    while (m_count > m_arrayCount)
    {
        SQObjectPtr key{SQInteger(m_arraySize)};
        Node* n = FindInHash(key);
        if (!n)
            return;
        SQObjectPtr val = std::move(n->val);
        n->key.Null();
        n->val.SetBool(true);
        --m_count;
        GrowArray();
        SetArraySlot(m_arraySize - 1, key, val);
    }
}

void SQTable::NewSlot(const SQObject& key, const SQObject& val)
{
    if (key._type == OT_INTEGER && SQUnsignedInteger(_integer(key)) <= m_arraySize)
    {
        size_t k = size_t(_integer(key));
        if (k < m_arraySize)
        {
            SetArraySlot(k, key, val);
            return;
        }
        if (!FindInHash(key)) // the next key after the array part
        {
            GrowArray();
            SetArraySlot(k, key, val);
            if (m_count > m_arrayCount) // the hash part may hold the keys that follow
                AdoptFromHash();
            return;
        }
    }
    if ((m_used + 1) * 4 > (m_mask + 1) * 3)
        Rehash((m_count - m_arrayCount) * 2 + 2 > m_mask + 1 ? (m_mask + 1) * 2 : m_mask + 1);
    // One probe: the key's own slot if present, else the first deleted or empty slot met.
    Node* freeSlot = nullptr;
    for (size_t i = HashKey(key) & m_mask;; i = (i + 1) & m_mask)
    {
        Node* n = &m_nodes[i];
        if (n->key._type == key._type && n->key._unVal.raw == key._unVal.raw)
        {
            n->val = val;
            return;
        }
        if (n->key._type == OT_NULL)
        {
            if (n->val._type == OT_NULL)
            {
                if (!freeSlot)
                {
                    freeSlot = n;
                    ++m_used; // a fresh slot; reusing a deleted one keeps m_used
                }
                break;
            }
            if (!freeSlot)
                freeSlot = n;
        }
    }
    freeSlot->key = key;
    freeSlot->val = val;
    ++m_count;
}

bool SQTable::Remove(const SQObject& key)
{
    Node* n = Find(key);
    if (!n)
        return false;
    n->key.Null();
    if (key._type == OT_INTEGER && SQUnsignedInteger(_integer(key)) < m_arraySize)
    { // an array hole needs no tombstone
        n->val.Null();
        --m_arrayCount;
    }
    else
    {
        n->val.SetBool(true);
    }
    --m_count;
    return true;
}

void SQTable::Clear()
{
    for (size_t i = 0; i < m_arraySize; ++i)
    {
        m_array[i].key.Null();
        m_array[i].val.Null();
    }
    m_arraySize = m_arrayCount = 0;
    for (size_t i = 0; i <= m_mask; ++i)
    {
        m_nodes[i].key.Null();
        m_nodes[i].val.Null();
    }
    m_count = m_used = 0;
}

void SQTable::Rehash(size_t newSize)
{
    Node* old = m_nodes;
    size_t oldSize = m_mask + 1;
    m_nodes = new Node[newSize];
    m_mask = newSize - 1;
    m_count = m_arrayCount;
    m_used = 0;
    for (size_t i = 0; i < oldSize; ++i)
    {
        Node& n = old[i];
        if (n.key._type == OT_NULL)
            continue;
        SQHash h = HashKey(n.key);
        for (size_t j = h & m_mask;; j = (j + 1) & m_mask)
        {
            if (m_nodes[j].key._type == OT_NULL)
            {
                m_nodes[j].key = std::move(n.key);
                m_nodes[j].val = std::move(n.val);
                break;
            }
        }
        ++m_count;
        ++m_used;
    }
    delete[] old;
}

SQTable* SQTable::Clone() const
{
    SQTable* t = new SQTable(m_ss, SQInteger(m_count - m_arrayCount));
    for (size_t i = 0; i < m_arraySize; ++i)
        if (m_array[i].key._type != OT_NULL)
            t->NewSlot(m_array[i].key, m_array[i].val);
    for (size_t i = 0; i <= m_mask; ++i)
        if (m_nodes[i].key._type != OT_NULL)
            t->NewSlot(m_nodes[i].key, m_nodes[i].val);
    t->SetDelegate(m_delegate);
    return t;
}

SQInteger SQTable::Next(SQInteger it, SQObjectPtr& key, SQObjectPtr& val) const
{
    for (size_t i = size_t(it); i < m_arraySize + m_mask + 1; ++i)
    {
        const Node& n = i < m_arraySize ? m_array[i] : m_nodes[i - m_arraySize];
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
    for (size_t i = 0; i < m_arraySize; ++i)
        MarkObject(m_array[i].val, gray); // array keys are integers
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
