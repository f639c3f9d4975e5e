// Writing the files of the documentation dump.
#include "Engine/DocumentationFile.h"

#include <cstdio>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include "Engine/FileSystem.h"

namespace Tarnwell3D
{

bool GetDocumentationFolder(CFileSystem* fileSystem, std::string& folder)
{
    std::string host;
    if (!fileSystem || !fileSystem->ResolvePath("/", host))
        return false;
    if (host.empty() || (host.back() != '/' && host.back() != '\\'))
        host += '/';
    folder = host + "Documentation";
    mkdir(folder.c_str(), 0755); // a folder already there is fine
    return true;
}

void StartDocumentationFile(TiXmlDocument& document, const char* rootName, TiXmlElement** root)
{
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    *root = static_cast<TiXmlElement*>(document.LinkEndChild(new TiXmlElement(rootName)));
}

bool SaveDocumentationFile(CFileSystem* fileSystem, TiXmlDocument& document, const char* fileName)
{
    std::string folder;
    if (!GetDocumentationFolder(fileSystem, folder))
        return false;
    const std::string path = folder + "/" + fileName;
    // The process id keeps two servers sharing a folder from writing into one temporary file.
    const std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    if (!document.SaveFile(temporary.c_str()))
    {
        remove(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0)
    {
        remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Tarnwell3D
