// The bookkeeping of the files a resource offers to clients: their download names, sizes and
// checksums, and their copies under "/htdocs/resources" from which the HTTP server serves them
// (CResource::WriteClientInfo, the record clients get, lives in ClientFiles.cpp too).
// Stateless; main thread (the file system is not synchronised).
#pragma once

#include <string>

#include "Scripting/Resource.h"

namespace Tarnwell3D
{

class CFileSystem;
class Stream;

// The name a client downloads the file under: the SHA-256 of its path (cut to 255 bytes, lower
// case) as 64 upper-case hexadecimal digits, so the name reveals nothing of the resource's tree.
std::string GetClientFileDownloadName(const std::string& Path);

// The entry of one client file. With a stream (server side) its size and CRC-32 are measured
// too; the stream is read to its end.
CResource::tClientFile DescribeClientFile(const char* pszPath, Stream* pContent);

// Copies each client file of the resource to "/htdocs/resources/<resource>/<download name>",
// replacing an earlier copy only once the new one is complete. A file that cannot be copied is
// logged and left out; the resource still loads.
void PublishClientFiles(CFileSystem* pFileSystem, const std::string& ResourceName, CResource* pResource);

} // namespace Tarnwell3D
