// Maps the path of an HTTP request to a file inside the web root, refusing everything that could
// leave it. Pure function of the file system's current state; any thread.
#pragma once

#include <string>

enum class eWebPath
{
    FILE,      // the path names a regular file inside the root (or a folder's static index file)
    NOT_FOUND, // nothing there, or not a regular file
    FORBIDDEN, // "..", a NUL, a bad escape, a backslash, a folder without an index, or a way out of the root
};

// Root: the canonical absolute folder (realpath), without a trailing "/". RawPath: the request's path
// as sent, still percent-encoded, without the query. Escapes are decoded exactly once, so a
// double-encoded "%252e" stays the literal name "%2e". On FILE, File holds the canonical path.
eWebPath ResolveWebPath(const std::string& Root, const char* RawPath, std::string& File);
