// The tar image of data/builtin, packed at build time and linked into the program (see
// Engine/CMakeLists.txt). Read-only; lives for the whole process.
#pragma once

#include <cstddef>

extern "C" const unsigned char g_BuiltinArchive[];
extern "C" const std::size_t g_BuiltinArchiveSize;
