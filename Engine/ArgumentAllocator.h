// Storage for argument values. Values are small and made and dropped by the million (every
// argument and result of every native call, every event argument), so the common sizes come
// from per-thread free lists instead of the general heap. Any thread; a block freed on another
// thread than the one that made it simply joins that thread's list.
#pragma once

#include <cstddef>

namespace Tarnwell3D
{

void* AllocateArgument(size_t size);
// `size` is the size given to AllocateArgument for this block.
void FreeArgument(void* block, size_t size);

} // namespace Tarnwell3D
