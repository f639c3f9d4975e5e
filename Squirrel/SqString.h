// Interned immutable strings. Equal contents always share one SQString, so string equality and
// table lookups compare pointers; the hash is computed once at creation. The shared state's
// SQStringTable owns the interning; a string leaves the table when its last reference goes.
#pragma once

#include "SqObject.h"

class SQStringTable;

struct SQString : public SQRefCounted
{
    SQStringTable* m_table = nullptr;
    SQString* m_next = nullptr; // chain in the intern table
    SQInteger m_len = 0;
    SQHash m_hash = 0;
    char* m_val = nullptr; // NUL-terminated, m_len bytes of content; from SqMalloc
    size_t m_capacity = 0; // bytes allocated at m_val

    static SQString* Create(SQSharedState* ss, const char* s, SQInteger len = -1);
    void Destroy() override;
    ~SQString() override;
};

class SQStringTable
{
public:
    SQStringTable();
    ~SQStringTable();
    SQString* Add(const char* s, SQInteger len);
    // Appends to `s` in place and returns it re-interned, or the equal string already interned
    // (then `s` is left out of the table, to be dropped by the caller). REQUIRES: nothing but the
    // caller refers to `s` (one reference, no weak reference), since its contents change.
    SQString* Append(SQString* s, const char* tail, SQInteger len);
    void Remove(SQString* s);

private:
    void Resize(size_t newSize);
    void Link(SQString* s); // puts an interned string into its bucket
    std::vector<SQString*> m_buckets;
    size_t m_count = 0;
};

SQHash HashString(const char* s, size_t len);

inline SQObjectPtr MakeString(SQString* s)
{
    return SQObjectPtr(OT_STRING, s);
}
