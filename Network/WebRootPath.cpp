// Request path to file: decoding, segment checks, then the canonical path must stay in the root.
#include "Network/WebRootPath.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Only static index files: a folder never runs or lists anything.
const char* const kIndexFiles[] = {"index.html", "index.htm"};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One round of percent-decoding; false on a broken escape or a decoded NUL.
bool DecodePath(const char* pszRaw, std::string& Decoded)
{
    for (const char* p = pszRaw; *p != '\0'; ++p)
    {
        char c = *p;
        if (c == '%')
        {
            const int High = HexValue(p[1]);
            const int Low = High < 0 ? -1 : HexValue(p[2]);
            if (Low < 0)
                return false;
            c = static_cast<char>(High * 16 + Low);
            p += 2;
        }
        if (c == '\0')
            return false;
        Decoded.push_back(c);
    }
    return true;
}

// Joins the segments below the root; false when one of them is ".." or holds a backslash.
bool JoinSegments(const std::string& Decoded, std::string& Relative)
{
    size_t Start = 0;
    while (Start <= Decoded.size())
    {
        size_t End = Decoded.find('/', Start);
        if (End == std::string::npos)
            End = Decoded.size();
        const std::string Segment = Decoded.substr(Start, End - Start);
        Start = End + 1;
        if (Segment.empty() || Segment == ".")
            continue;
        if (Segment == ".." || Segment.find('\\') != std::string::npos)
            return false;
        Relative += "/" + Segment;
    }
    return true;
}

bool IsInside(const std::string& Root, const std::string& Path)
{
    return Path == Root ||
           (Path.size() > Root.size() && Path.compare(0, Root.size(), Root) == 0 && Path[Root.size()] == '/');
}

// The canonical form of Path when it exists inside the root.
eWebPath Canonical(const std::string& Root, const std::string& Path, std::string& Resolved, struct stat& Info)
{
    char szResolved[PATH_MAX];
    if (realpath(Path.c_str(), szResolved) == nullptr)
        return eWebPath::NOT_FOUND;
    Resolved = szResolved;
    if (!IsInside(Root, Resolved))
        return eWebPath::FORBIDDEN; // a symbolic link pointing out of the root
    if (stat(szResolved, &Info) != 0)
        return eWebPath::NOT_FOUND;
    return eWebPath::FILE;
}
} // namespace

eWebPath ResolveWebPath(const std::string& Root, const char* RawPath, std::string& File)
{
    if (Root.empty() || Root[0] != '/' || RawPath == nullptr || RawPath[0] != '/')
        return eWebPath::FORBIDDEN; // without a root nothing is served, least of all from "/"
    std::string Decoded;
    std::string Relative;
    if (!DecodePath(RawPath, Decoded) || !JoinSegments(Decoded, Relative))
        return eWebPath::FORBIDDEN;

    std::string Resolved;
    struct stat Info;
    const eWebPath Result = Canonical(Root, Root + Relative, Resolved, Info);
    if (Result != eWebPath::FILE)
        return Result;
    if (S_ISREG(Info.st_mode))
    {
        File = Resolved;
        return eWebPath::FILE;
    }
    if (!S_ISDIR(Info.st_mode))
        return eWebPath::NOT_FOUND;
    for (const char* pszIndex : kIndexFiles)
    {
        std::string Index;
        if (Canonical(Root, Resolved + "/" + pszIndex, Index, Info) == eWebPath::FILE && S_ISREG(Info.st_mode))
        {
            File = Index;
            return eWebPath::FILE;
        }
    }
    return eWebPath::FORBIDDEN; // never a listing
}
