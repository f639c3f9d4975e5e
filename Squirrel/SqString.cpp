// Interned string storage.
#include "SqString.h"
#include "SqState.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// When the object has a weak reference, that reference's target is reset to null here, so reading
// it later gives null rather than a pointer to the destroyed object.
SQRefCounted::~SQRefCounted()
{
    if (m_weakref)
    {
        m_weakref->m_obj._type = OT_NULL;
        m_weakref->m_obj._unVal.raw = 0;
    }
}

// Destroying one object can release the objects it holds and so recurse. Past 32 nested levels,
// objects are queued on a per-thread list instead. The outermost call (depth 1) drains that list
// after its own Destroy, and entries destroyed while draining may queue more, so a long chain of
// owned objects never deepens the C stack without bound.
void DestroyObject(SQRefCounted* p)
{
    static thread_local int depth = 0;
    static thread_local std::vector<SQRefCounted*> pending;
    if (depth > 32)
    {
        pending.push_back(p);
        return;
    }
    ++depth;
    p->Destroy();
    if (depth == 1)
    {
        while (!pending.empty())
        {
            SQRefCounted* next = pending.back();
            pending.pop_back();
            next->Destroy();
        }
    }
    --depth;
}

SQHash HashString(const char* s, size_t len)
{
    // The reference interpreter's string hash, since table order follows it: seeded with the
    // length, it mixes at most 32 characters taken from the end, each sign-extended to 16 bits.
    SQHash h = len;
    // Example: len 3 gives step 1 and reads s[2], s[1], s[0]; len 100 gives step 4 and reads
    // s[99], s[95], ... down to s[3], which is 25 characters.
    size_t step = (len >> 5) + 1;
    for (size_t i = len; i >= step; i -= step)
        h ^= (h << 5) + (h >> 2) + static_cast<unsigned short>(static_cast<signed char>(s[i - 1]));
    return h;
}

SQString* SQString::Create(SQSharedState* ss, const char* s, SQInteger len)
{
    // A negative length means `s` is NUL-terminated, so it is measured here.
    if (len < 0)
        len = SQInteger(strlen(s));
    return ss->m_strings.Add(s, len);
}

void SQString::Destroy()
{
    // The string is unlinked before it is freed, so a later Add cannot return it; m_table is null
    // when Append left it out or the table was already destroyed.
    if (m_table)
        m_table->Remove(this);
    delete this;
}

SQString::~SQString()
{
    SqFree(m_val);
}

// The bucket count stays a power of two, because Resize only ever doubles it, so `hash & (size -
// 1)` picks the slot.
SQStringTable::SQStringTable() : m_buckets(256, nullptr) {}

SQStringTable::~SQStringTable()
{
    // Strings still referenced at close belong to leaked handles; detach them so they never
    // reach back into this table.
    for (SQString* s : m_buckets)
        for (; s; s = s->m_next)
            s->m_table = nullptr;
}

SQString* SQStringTable::Add(const char* s, SQInteger len)
{
    SQHash h = HashString(s, size_t(len));
    size_t slot = h & (m_buckets.size() - 1);
    // An equal string is found by comparing hash, then length, then bytes, and it is returned
    // without allocating.
    for (SQString* str = m_buckets[slot]; str; str = str->m_next)
        if (str->m_hash == h && str->m_len == len && memcmp(str->m_val, s, size_t(len)) == 0)
            return str;
    SQString* str = new SQString();
    str->m_table = this;
    str->m_len = len;
    str->m_hash = h;
    str->m_capacity = size_t(len) + 1;
    str->m_val = static_cast<char*>(SqMalloc(str->m_capacity));
    // On allocation failure the half-built string is deleted before it is linked, so the table
    // never holds it.
    if (!str->m_val)
    {
        delete str;
        throw std::bad_alloc();
    }
    if (len)
        memcpy(str->m_val, s, size_t(len));
    str->m_val[len] = 0;
    Link(str);
    return str;
}

void SQStringTable::Link(SQString* s)
{
    size_t slot = s->m_hash & (m_buckets.size() - 1);
    s->m_next = m_buckets[slot];
    m_buckets[slot] = s;
    // The table doubles once strings outnumber buckets: the 257th string in 256 buckets grows it
    // to 512.
    if (++m_count > m_buckets.size())
        Resize(m_buckets.size() * 2);
}

SQString* SQStringTable::Append(SQString* s, const char* tail, SQInteger len)
{
    size_t total = size_t(s->m_len + len);
    // Example: a 10-byte string with capacity 11 that gains 5 bytes needs 16, so the capacity
    // becomes max(16, 22) = 22.
    if (total + 1 > s->m_capacity)
    { // grows geometrically, so a string built by repeated `+=` is copied a bounded number of times
        size_t capacity = std::max(total + 1, s->m_capacity * 2);
        char* grown = static_cast<char*>(SqRealloc(s->m_val, capacity));
        if (!grown)
            throw std::bad_alloc();
        s->m_val = grown;
        s->m_capacity = capacity;
    }
    // The string must be unlinked before its hash changes, because Remove finds the bucket from
    // the old m_hash.
    Remove(s);
    memcpy(s->m_val + s->m_len, tail, size_t(len));
    s->m_len = SQInteger(total);
    s->m_val[total] = 0;
    s->m_hash = HashString(s->m_val, total);
    size_t slot = s->m_hash & (m_buckets.size() - 1);
    for (SQString* str = m_buckets[slot]; str; str = str->m_next)
        if (str->m_hash == s->m_hash && str->m_len == s->m_len && memcmp(str->m_val, s->m_val, total) == 0)
        {
            s->m_table = nullptr; // out of the table: its last release must not look for it there
            return str;
        }
    Link(s);
    return s;
}

void SQStringTable::Remove(SQString* s)
{
    if (!s->m_table)
        return;
    size_t slot = s->m_hash & (m_buckets.size() - 1);
    for (SQString** p = &m_buckets[slot]; *p; p = &(*p)->m_next)
    {
        if (*p == s)
        {
            *p = s->m_next;
            --m_count;
            return;
        }
    }
}

void SQStringTable::Resize(size_t newSize)
{
    std::vector<SQString*> buckets(newSize, nullptr);
    for (SQString* s : m_buckets)
    {
        while (s)
        {
            SQString* next = s->m_next;
            size_t slot = s->m_hash & (newSize - 1);
            s->m_next = buckets[slot];
            buckets[slot] = s;
            s = next;
        }
    }
    m_buckets.swap(buckets);
}
