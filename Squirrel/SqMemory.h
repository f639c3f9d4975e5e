// What a VM's values hold, for its memory limit. Every block the VM makes for values (objects,
// table nodes, array and instance storage, string bytes, blob data) carries a small header naming
// the counter it was charged to: the counter of the VM whose code runs on this thread when the
// block is made (SQMemoryScope), or none when no code runs. Growth that would pass the counter's
// limit is refused: the malloc-style functions return null, the allocator types throw
// std::bad_alloc, and the running script gets an out-of-memory error. Owner thread only.
#pragma once

#include <cstddef>
#include <new>

struct SQMemoryCounter
{
    size_t m_used = 0;      // bytes in blocks charged here
    size_t m_limit = 0;     // 0: no limit
    bool m_refused = false; // growth was refused since the owner last looked
    size_t m_blocks = 0;    // blocks charged here and not freed yet
    bool m_closed = false;  // the VM is gone; the last block's free deletes the counter
    // The VM is gone: deletes the counter now if no charged block is left, else at the last free.
    void Close();
};

// Charges the running VM's counter; null when refused or when the system has no memory left.
void* SqMalloc(size_t size);
// Grows or shrinks a block from SqMalloc (null: a new one), charging its own counter; null, with
// the block untouched, when refused.
void* SqRealloc(void* block, size_t size);
void SqFree(void* block);
// SqMalloc for operator new and containers: throws std::bad_alloc instead of returning null.
inline void* SqMallocOrThrow(size_t size)
{
    void* block = SqMalloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Makes `counter` the one new blocks on this thread are charged to, until the scope ends.
class SQMemoryScope
{
public:
    explicit SQMemoryScope(SQMemoryCounter* counter);
    ~SQMemoryScope();
    SQMemoryScope(const SQMemoryScope&) = delete;
    SQMemoryScope& operator=(const SQMemoryScope&) = delete;

private:
    SQMemoryCounter* m_previous;
};

// Standard-container allocator over SqMalloc.
template <class T> struct SQAllocator
{
    using value_type = T;
    SQAllocator() = default;
    template <class U> SQAllocator(const SQAllocator<U>&) {}
    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(SqMallocOrThrow(n * sizeof(T)));
    }
    void deallocate(T* block, size_t) { SqFree(block); }
    template <class U> bool operator==(const SQAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const SQAllocator<U>&) const { return false; }
};

// Class-level operator new and delete that count the object.
#define SQ_COUNTED_ALLOCATION                                                                                          \
    static void* operator new(size_t size)                                                                             \
    {                                                                                                                  \
        return SqMallocOrThrow(size);                                                                                  \
    }                                                                                                                  \
    static void operator delete(void* block)                                                                           \
    {                                                                                                                  \
        SqFree(block);                                                                                                 \
    }
