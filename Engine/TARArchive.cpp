// Indexing a tar archive once and opening its members as windows on the archive stream.
#include "Engine/TARArchive.h"

#include <cstring>

#include "Engine/CRC32.h"
#include "Engine/StreamRangeStream.h"
#include "Engine/StringManager.h"

namespace Tarnwell3D
{

namespace
{

// Tar works in 512-byte blocks: each header fills one block, and member data is padded up to the
// next block boundary.
constexpr size_t kBlockSize = 512;
constexpr size_t kNameOffset = 0, kNameSize = 100;
constexpr size_t kSizeOffset = 124, kSizeSize = 12;
constexpr size_t kTimeOffset = 136, kTimeSize = 12;
constexpr size_t kChecksumOffset = 148, kChecksumSize = 8;
constexpr size_t kTypeOffset = 156;
constexpr size_t kMagicOffset = 257;
constexpr size_t kPrefixOffset = 345, kPrefixSize = 155;

// Parses an octal field: optional leading blanks, octal digits, then only NULs or blanks up to the
// field's end. An empty field is 0. Anything else (a base-256 size, stray letters, a value that
// does not fit) makes the header unusable.
bool ParseOctal(const unsigned char* field, size_t size, int64_t& value)
{
    size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    uint64_t result = 0;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
    {
        // Refuses a digit that would push the value past INT64_MAX, since the shift by 3 must not
        // lose bits; "0000644" parses to 420.
        if (result > (static_cast<uint64_t>(INT64_MAX) >> 3))
            return false;
        result = (result << 3) | static_cast<uint64_t>(field[i] - '0');
    }
    // Trailing bytes must be NUL or blank, so "12x" fails, and so does a base-256 field whose
    // first byte has the high bit set.
    for (; i < size; ++i)
    {
        if (field[i] != '\0' && field[i] != ' ')
            return false;
    }
    value = static_cast<int64_t>(result);
    return true;
}

// An all-zero block marks the end of the archive; tar writes two, but the first is enough to stop
// reading.
bool IsZeroBlock(const unsigned char* block)
{
    for (size_t i = 0; i < kBlockSize; ++i)
    {
        if (block[i] != 0)
            return false;
    }
    return true;
}

// Old tar programs summed signed bytes, so a header is good when either sum matches.
bool IsChecksumValid(const unsigned char* header)
{
    int64_t stored;
    if (!ParseOctal(header + kChecksumOffset, kChecksumSize, stored))
        return false;
    int64_t unsignedSum = 0, signedSum = 0;
    for (size_t i = 0; i < kBlockSize; ++i)
    {
        // The checksum field itself counts as eight spaces, since tar computes the sum before
        // filling that field in.
        bool inChecksum = i >= kChecksumOffset && i < kChecksumOffset + kChecksumSize;
        unsigned char byte = inChecksum ? ' ' : header[i];
        unsignedSum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    // Either the unsigned sum or the signed-char sum is accepted, so headers holding bytes above
    // 0x7F validate under both ways of summing.
    return stored == unsignedSum || stored == signedSum;
}

// The member's path: the ustar prefix (when present) joined to the name, cut at 255 characters.
// Neither field needs a terminating NUL.
void GetMemberPath(const unsigned char* header, char (&path)[256])
{
    const char* name = reinterpret_cast<const char*>(header + kNameOffset);
    const char* prefix = reinterpret_cast<const char*>(header + kPrefixOffset);
    std::string result;
    // The 6-byte compare includes the NUL after "ustar", so only POSIX ustar headers use the
    // prefix; GNU headers ("ustar ") and v7 headers use the name alone.
    if (memcmp(header + kMagicOffset, "ustar", 6) == 0 && prefix[0] != '\0')
    {
        // strnlen bounds each field by its size, because a full 155-byte prefix or 100-byte name
        // has no NUL.
        result.assign(prefix, strnlen(prefix, kPrefixSize));
        result += '/';
    }
    result.append(name, strnlen(name, kNameSize));
    // A joined path longer than 255 characters is cut, and the result is always terminated.
    _strlcpy(path, result.c_str(), sizeof(path));
}

bool IsParentComponent(const char* component, size_t length)
{
    // Only a component that is exactly ".." counts; "..." or "..a" are ordinary names.
    return length == 2 && component[0] == '.' && component[1] == '.';
}

} // namespace

CTARArchive::CDirectoryEntry::CDirectoryEntry(const std::string& name, bool directory, int entry, bool caseSensitive)
    : m_bDirectory(directory), m_iEntry(entry), m_Name(name), m_bCaseSensitive(caseSensitive)
{
}

uint32_t CTARArchive::CDirectoryEntry::GetKey(const char* name, size_t length) const
{
    // Without case folding, "Readme" and "README" get different keys; with folding they land on
    // the same child.
    return CRC32Hash::GetHash(name, length, !m_bCaseSensitive);
}

CTARArchive::CDirectoryEntry* CTARArchive::CDirectoryEntry::Find(const char* name, size_t length) const
{
    auto found = m_Children.find(GetKey(name, length));
    return found == m_Children.end() ? nullptr : found->second.get();
}

CTARArchive::CDirectoryEntry* CTARArchive::CDirectoryEntry::Add(std::unique_ptr<CDirectoryEntry> child)
{
    uint32_t key = GetKey(child->m_Name.data(), child->m_Name.size());
    // emplace does not replace an existing key: the map keeps the first node, the new one is
    // destroyed with child, and so callers must use the returned pointer.
    auto inserted = m_Children.emplace(key, std::move(child));
    return inserted.first->second.get();
}

CTARArchive::CTARArchive(bool caseSensitive)
    : m_bCaseSensitive(caseSensitive), m_Root(std::string(), true, -1, caseSensitive)
{
}

void CTARArchive::Clear()
{
    // Only the archive's reference is dropped; member streams already opened hold their own
    // references to the stream.
    m_pStream = nullptr;
    m_Entries.clear();
    m_Root.m_Children.clear();
}

bool CTARArchive::Read(Stream* stream)
{
    // Clearing first means a failed read never leaves part of an older index behind.
    Clear();
    m_pStream = stream;
    if (!m_pStream || !ReadHeaders())
    {
        Clear();
        return false;
    }
    BuildTree();
    return true;
}

bool CTARArchive::ReadHeaders()
{
    // The total length bounds every member size, so a damaged size field cannot push the index
    // past the archive's end.
    const long length = m_pStream->GetLength();
    unsigned char header[kBlockSize];
    // A short read (end of stream) or the first zero block ends the loop, and both end the index
    // without error.
    while (m_pStream->Read(header, kBlockSize) == kBlockSize && !IsZeroBlock(header))
    {
        int64_t size, time;
        if (!IsChecksumValid(header) || !ParseOctal(header + kSizeOffset, kSizeSize, size) ||
            !ParseOctal(header + kTimeOffset, kTimeSize, time))
            return false;

        const long dataPosition = m_pStream->Tell();
        // With length 2048 and the header at 0, data starts at 512; a size of 1600 then exceeds
        // the 1536 bytes left and stops the index.
        if (size > length - dataPosition)
            break; // the data runs past the end: the archive was cut short here

        // A NUL type byte is the v7 form of a regular file and is treated as '0'; other types such
        // as links are not recorded but are still stepped over.
        char type = header[kTypeOffset] == '\0' ? '0' : static_cast<char>(header[kTypeOffset]);
        if (type == '0' || type == '5')
        {
            tEntry entry;
            GetMemberPath(header, entry.m_szPath);
            entry.m_cType = type;
            entry.m_iDataPosition = dataPosition;
            entry.m_iSize = size;
            entry.m_iModifiedTime = time;
            m_Entries.push_back(entry);
        }
        // Data is padded to whole blocks: size 1000 gives padding 24, so the next header lies 1024
        // bytes on, while size 1024 gives 0.
        const int64_t padding = (kBlockSize - size % kBlockSize) % kBlockSize;
        // Origin 1 is SEEK_CUR; a failed seek ends the index and keeps the members found so far.
        if (!m_pStream->Seek(static_cast<long>(size + padding), 1))
            break;
    }
    return true;
}

void CTARArchive::BuildTree()
{
    // Entries are walked in archive order, so when a path repeats, the first file wins, because
    // Add keeps the existing node.
    for (size_t index = 0; index < m_Entries.size(); ++index)
    {
        const tEntry& entry = m_Entries[index];
        if (entry.m_cType != '0' || CFileMgr::HasParentComponent(entry.m_szPath))
            continue; // folders make no nodes of their own; ".." must never resolve
        CDirectoryEntry* node = &m_Root;
        const char* component = entry.m_szPath;
        // Each pass takes one component that ends in '/'; whatever remains after the last slash is
        // the file's own name.
        for (const char* slash; node && (slash = strchr(component, '/')) != nullptr; component = slash + 1)
        {
            size_t componentLength = static_cast<size_t>(slash - component);
            if (componentLength == 0)
                continue; // "a//b" and a leading "/" make no nameless folders
            CDirectoryEntry* child = node->Find(component, componentLength);
            if (!child)
                child = node->Add(std::make_unique<CDirectoryEntry>(std::string(component, componentLength), true, -1,
                                                                    m_bCaseSensitive));
            node = child->m_bDirectory ? child : nullptr; // a file where a folder is needed: ignored
        }
        // A path ending in '/' leaves an empty final name and adds no file node.
        if (node && *component != '\0')
            node->Add(std::make_unique<CDirectoryEntry>(component, false, static_cast<int>(index), m_bCaseSensitive));
    }
}

const CTARArchive::CDirectoryEntry* CTARArchive::FindNode(const char* path) const
{
    if (!path)
        return nullptr;
    // Only one leading slash is dropped; any further slash yields an empty component, which
    // matches no child because BuildTree never adds nameless nodes.
    if (*path == '/')
        ++path;
    const CDirectoryEntry* node = &m_Root;
    while (node && *path != '\0')
    {
        const char* slash = strchr(path, '/');
        size_t length = slash ? static_cast<size_t>(slash - path) : strlen(path);
        // A component below a file node fails, so "a.txt/b" does not resolve to a.txt.
        if (IsParentComponent(path, length) || !node->m_bDirectory)
            return nullptr;
        node = node->Find(path, length);
        // The step also passes the slash, so a trailing slash ends the loop at the folder: "docs/"
        // resolves to docs, and "" resolves to the root.
        path += slash ? length + 1 : length;
    }
    return node;
}

Stream* CTARArchive::Open(const char* path, bool write)
{
    // Members are windows on an archive opened for reading, so every write request is refused.
    if (write)
        return nullptr;
    const CDirectoryEntry* node = FindNode(path);
    if (!node || node->m_bDirectory)
        return nullptr;
    // File nodes get their index in BuildTree, so m_iEntry is a valid index here, never the -1
    // that folders carry.
    const tEntry& entry = m_Entries[static_cast<size_t>(node->m_iEntry)];
    // The member stream takes its own reference to the archive stream, so the member stays usable
    // after the archive is cleared or re-read.
    return new CStreamRangeStream(m_pStream, static_cast<size_t>(entry.m_iDataPosition),
                                  static_cast<size_t>(entry.m_iSize));
}

Stream* CTARArchive::Create(const char*)
{
    return nullptr;
}

bool CTARArchive::Exists(const char* path, bool file, bool directory)
{
    const CDirectoryEntry* node = FindNode(path);
    if (!node)
        return false;
    return node->m_bDirectory ? directory : file;
}

bool CTARArchive::Enumerate(const char* path, CFileMgr::tEnumerateCallback callback, void* user)
{
    const CDirectoryEntry* node = FindNode(path);
    // A missing path, or one naming a file, enumerates nothing and still reports success.
    if (!node || !node->m_bDirectory)
        return true;
    // Children come in hash-map order, not in archive or name order.
    for (const auto& child : node->m_Children)
    {
        CFileMgr::tDirectoryEntry entry{path, child.second->m_Name.c_str(), child.second->m_bDirectory,
                                        !child.second->m_bDirectory};
        // A false return from the callback stops the walk, and false is passed on to the caller.
        if (!callback(entry, user))
            return false;
    }
    return true;
}

} // namespace Tarnwell3D
