// Tables: open-addressing hash maps (linear probing, power-of-two size) from any non-null key to a
// value, with an optional delegate. Integer 1 and float 1.0 are different keys. Iteration walks
// the slot array, so an iterator is a slot index; rehashing during iteration reorders slots.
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
        val = n->val;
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
        if (k._type == OT_STRING)
            return k._unVal.pString->m_hash;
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

    Node* m_nodes = nullptr;
    size_t m_mask = 0;
    size_t m_count = 0; // live slots
    size_t m_used = 0;  // live and deleted slots
    SQTable* m_delegate = nullptr;

private:
    void Rehash(size_t newSize);
};
