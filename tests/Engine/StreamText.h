// ReadAll: a test helper that drains a stream into a string, for comparing what an archive or
// file system serves with what was put in. Any thread; the stream is borrowed for the call.
#pragma once

#include <string>

#include "Engine/Stream.h"

// Everything from the stream's position to its end.
inline std::string ReadAll(Tarnwell3D::Stream* stream)
{
    std::string text;
    char buffer[256];
    for (size_t got; (got = stream->Read(buffer, sizeof(buffer))) != 0;)
        text.append(buffer, got);
    return text;
}
