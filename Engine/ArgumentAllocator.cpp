// Per-thread free lists of argument-sized blocks.
#include "Engine/ArgumentAllocator.h"

#include <new>

namespace Tarnwell3D
{

namespace
{

constexpr size_t kClassSize[] = {32, 64}; // the sizes of numbers, strings, containers
constexpr size_t kClassCount = sizeof(kClassSize) / sizeof(kClassSize[0]);
constexpr size_t kMaxKept = 1024; // per class and thread; beyond it blocks go back to the heap

struct tFreeBlock
{
    tFreeBlock* m_pNext;
};

struct tFreeLists
{
    tFreeBlock* m_pHead[kClassCount] = {};
    size_t m_Count[kClassCount] = {};

    ~tFreeLists()
    {
        for (size_t i = 0; i < kClassCount; ++i)
            while (m_pHead[i])
            {
                tFreeBlock* block = m_pHead[i];
                m_pHead[i] = block->m_pNext;
                ::operator delete(block);
            }
    }
};

thread_local tFreeLists t_FreeLists;

// The class for a size, or kClassCount when it is too large for the lists.
size_t ClassOf(size_t size)
{
    for (size_t i = 0; i < kClassCount; ++i)
        if (size <= kClassSize[i])
            return i;
    return kClassCount;
}

} // namespace

void* AllocateArgument(size_t size)
{
    size_t sizeClass = ClassOf(size);
    if (sizeClass == kClassCount)
        return ::operator new(size);
    tFreeLists& lists = t_FreeLists;
    if (tFreeBlock* block = lists.m_pHead[sizeClass])
    {
        lists.m_pHead[sizeClass] = block->m_pNext;
        --lists.m_Count[sizeClass];
        return block;
    }
    return ::operator new(kClassSize[sizeClass]);
}

void FreeArgument(void* block, size_t size)
{
    size_t sizeClass = ClassOf(size);
    tFreeLists& lists = t_FreeLists;
    if (sizeClass == kClassCount || lists.m_Count[sizeClass] >= kMaxKept)
    {
        ::operator delete(block);
        return;
    }
    auto* freeBlock = static_cast<tFreeBlock*>(block);
    freeBlock->m_pNext = lists.m_pHead[sizeClass];
    lists.m_pHead[sizeClass] = freeBlock;
    ++lists.m_Count[sizeClass];
}

} // namespace Tarnwell3D
