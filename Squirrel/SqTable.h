// Tables: maps from any non-null key to a value, with an optional delegate. The layout follows
// the reference interpreter's exactly, because scripts print tables with `foreach` and so observe
// the order: a power-of-two array of nodes, each key at its main position (hash & mask) or chained
// from it through `next`; a colliding key takes the highest free node below `m_firstFree`, and a
// squatter (a key away from its own main position) is moved there instead. When no free node is
// left the table is rebuilt in node order at the size its fill calls for; a removal may shrink it.
// Integer keys hash to themselves, so counted-up integer keys land in consecutive nodes and are
// found without probing. Integer 1 and float 1.0 are different keys (they share a main position).
#pragma once

#include "SqString.h"

struct SQTable : public SQCollectable
{
    struct Node
    {
        SQObjectPtr val;
        SQObjectPtr key; // null: a free node (a removed one may still link a chain through `next`)
        Node* next = nullptr;
        static void* operator new[](size_t size) { return SqMallocOrThrow(size); } // counted
        static void operator delete[](void* block) { SqFree(block); }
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
    SQInteger Len() const { return SQInteger(m_used); }
    SQTable* Clone() const;
    // Iteration: from node index `it` finds the next used node; returns its index + 1 (the next
    // iterator) or -1 at the end.
    SQInteger Next(SQInteger it, SQObjectPtr& key, SQObjectPtr& val) const;
    void SetDelegate(SQTable* d);

    Node* Find(const SQObject& key) const
    {
        if (key._type == OT_NULL) // never a key: free nodes have a null key
            return nullptr;
        for (Node* n = &m_nodes[HashKey(key) & m_mask]; n; n = n->next)
            if (n->key._unVal.raw == key._unVal.raw && n->key._type == key._type)
                return n;
        return nullptr;
    }
    static SQHash HashKey(const SQObject& k)
    {
        switch (k._type)
        {
        case OT_STRING:
            return k._unVal.pString->m_hash;
        case OT_FLOAT:
            return SQHash(FloatKeyHash(k._unVal.fFloat));
        default: // integers and bools by value, everything else by address
            return SQHash(k._unVal.nInteger);
        }
    }

    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_TABLE; }

    Node* m_nodes = nullptr;
    size_t m_mask = 0;
    size_t m_used = 0;
    SQTable* m_delegate = nullptr;

private:
    // A float key hashes as its integer part; NaN and out-of-range values as the smallest integer,
    // which is what the hardware conversion yields.
    static SQInteger FloatKeyHash(SQFloat f)
    {
        if (!(f >= -9.2233720e18f && f < 9.2233720e18f))
            return SQInteger(uint64_t(1) << 63);
        return SQInteger(f);
    }
    void AllocNodes(size_t size);
    // Rebuilds at double size when 3/4 full, at half size when 1/4 full (and above the minimum),
    // at the same size when `force`; otherwise leaves the table alone.
    void Rehash(bool force);
    Node* m_firstFree = nullptr; // free nodes are only taken from here downwards
};
