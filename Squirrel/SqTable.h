// Tables: maps from any non-null key to a value, with an optional delegate. Integer keys counted up
// from 0 live in an array part indexed by the key; all others in an open-addressing hash part
// (linear probing, power-of-two size). Integer 1 and float 1.0 are different keys. Iteration walks
// the array part, then the hash slots, so an iterator is a position in that walk; inserting during
// iteration may reorder it, removing never does.
#pragma once

#include "SqString.h"

struct SQTable : public SQCollectable
{
    struct Node
    {
        SQObjectPtr key;
        SQObjectPtr val; // a deleted slot has a null key and a `true` value
    };

    SQTable(SQSharedState* ss, SQInteger capacity);
    ~SQTable() override;
    static SQTable* Create(SQSharedState* ss, SQInteger capacity);

    // Raw access, no delegation. Get returns false when the key is absent.
    bool Get(const SQObject& key, SQObjectPtr& val) const
    {
        const Node* n = Find(key);
        if (!n)
            return false;
        val = SlotValue(n->val);
        return true;
    }
    // Sets an existing slot; false when absent.
    bool Set(const SQObject& key, const SQObject& val)
    {
        Node* n = Find(key);
        if (!n)
            return false;
        n->val = val;
        return true;
    }
    // Creates or overwrites. REQUIRES: key is not null.
    void NewSlot(const SQObject& key, const SQObject& val);
    bool Remove(const SQObject& key);
    void Clear();
    SQInteger Len() const { return SQInteger(m_count); }
    SQTable* Clone() const;
    // Iteration: from slot index `it` finds the next used slot; returns its index + 1 (the next
    // iterator) or -1 at the end.
    SQInteger Next(SQInteger it, SQObjectPtr& key, SQObjectPtr& val) const;
    void SetDelegate(SQTable* d);

    Node* Find(const SQObject& key) const
    {
        if (key._type == OT_INTEGER && SQUnsignedInteger(_integer(key)) < m_arraySize)
        {
            Node* n = &m_array[size_t(_integer(key))];
            return n->key._type == OT_NULL ? nullptr : n;
        }
        return FindInHash(key);
    }
    Node* FindInHash(const SQObject& key) const
    {
        if (key._type == OT_NULL) // never a key: empty and deleted slots have a null key
            return nullptr;
        SQHash h = HashKey(key);
        size_t mask = m_mask;
        for (size_t i = h & mask;; i = (i + 1) & mask)
        {
            Node* n = &m_nodes[i];
            if (n->key._type == key._type && n->key._unVal.raw == key._unVal.raw)
                return n;
            if (n->key._type == OT_NULL && n->val._type == OT_NULL)
                return nullptr;
        }
    }
    static SQHash HashKey(const SQObject& k)
    {
        if (k._type == OT_STRING) // the low bits of a string hash see only the low bits of its characters
            return k._unVal.pString->m_hash ^ (k._unVal.pString->m_hash >> 32);
        uint64_t x = uint64_t(k._unVal.raw);
        if (k._type == OT_INTEGER) // nearby integers stay in nearby slots; shifts spread strides
            return x ^ (x >> 7) ^ (x >> 17) ^ (x >> 31);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return x;
    }

    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_TABLE; }

    // The slot of integer key k < m_arraySize is m_array[k]; a null key is a hole. Allocated with
    // malloc, m_arrayCapacity slots, all from m_arraySize on null.
    Node* m_array = nullptr;
    size_t m_arraySize = 0;
    size_t m_arrayCapacity = 0;
    size_t m_arrayCount = 0; // live slots of the array part
    Node* m_nodes = nullptr;
    size_t m_mask = 0;
    size_t m_count = 0; // live slots of both parts
    size_t m_used = 0;  // live and deleted slots of the hash part
    SQTable* m_delegate = nullptr;

private:
    void Rehash(size_t newSize);
    // Stores into array slot `k`, filling a hole if it is one.
    void SetArraySlot(size_t k, const SQObject& key, const SQObject& val)
    {
        Node& n = m_array[k];
        if (n.key._type == OT_NULL)
        {
            n.key = key;
            ++m_count;
            ++m_arrayCount;
        }
        n.val = val;
    }
    // Makes room for key m_arraySize and takes it into the array part, as a hole.
    void GrowArray();
    // Moves the keys that now continue the array part out of the hash part.
    void AdoptFromHash();
};
