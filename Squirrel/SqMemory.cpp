// Counting the blocks a VM makes for values against its memory limit: a header in front of each
// block names its counter and size, so a block freed after its VM closed still finds its counter.
#include "SqMemory.h"

#include <cstdlib>

namespace
{
struct alignas(16) tBlockHeader // keeps the block behind it aligned for any value
{
    SQMemoryCounter* m_counter;
    size_t m_size;
};

// Read and written on every script call: the initial-exec model makes that a plain load instead of
// a call to the TLS resolver (the library is linked into executables, never loaded later).
thread_local SQMemoryCounter* g_running __attribute__((tls_model("initial-exec"))) = nullptr;

tBlockHeader* HeaderOf(void* block)
{
    return static_cast<tBlockHeader*>(block) - 1;
}

bool MayGrow(SQMemoryCounter* counter, size_t bytes)
{
    if (!counter || counter->m_limit == 0 || (bytes <= counter->m_limit && counter->m_used <= counter->m_limit - bytes))
        return true;
    counter->m_refused = true;
    return false;
}
} // namespace

void SQMemoryCounter::Close()
{
    m_closed = true;
    if (m_blocks == 0)
        delete this;
}

void* SqMalloc(size_t size)
{
    SQMemoryCounter* counter = g_running && !g_running->m_closed ? g_running : nullptr;
    if (size > size_t(-1) - sizeof(tBlockHeader) || !MayGrow(counter, size))
        return nullptr;
    auto* header = static_cast<tBlockHeader*>(std::malloc(sizeof(tBlockHeader) + size));
    if (!header)
        return nullptr;
    header->m_counter = counter;
    header->m_size = size;
    if (counter)
    {
        counter->m_used += size;
        ++counter->m_blocks;
    }
    return header + 1;
}

void* SqRealloc(void* block, size_t size)
{
    if (!block)
        return SqMalloc(size);
    tBlockHeader* header = HeaderOf(block);
    SQMemoryCounter* counter = header->m_counter;
    const size_t old = header->m_size;
    if (size > size_t(-1) - sizeof(tBlockHeader) || (size > old && !MayGrow(counter, size - old)))
        return nullptr;
    auto* grown = static_cast<tBlockHeader*>(std::realloc(header, sizeof(tBlockHeader) + size));
    if (!grown)
        return nullptr;
    grown->m_size = size;
    if (counter)
        counter->m_used = counter->m_used - old + size;
    return grown + 1;
}

void SqFree(void* block)
{
    if (!block)
        return;
    tBlockHeader* header = HeaderOf(block);
    if (header->m_counter)
    {
        SQMemoryCounter* counter = header->m_counter;
        counter->m_used -= header->m_size;
        if (--counter->m_blocks == 0 && counter->m_closed)
            delete counter;
    }
    std::free(header);
}

SQMemoryScope::SQMemoryScope(SQMemoryCounter* counter) : m_previous(g_running)
{
    g_running = counter;
}

SQMemoryScope::~SQMemoryScope()
{
    g_running = m_previous;
}
