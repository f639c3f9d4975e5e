// CResource: access to the resource's own files, from its folder or its TAR archive.
#include <cstring>

#include "Engine/FileMgr.h"
#include "Engine/FileSystem.h"
#include "Engine/Stream.h"
#include "Engine/TARArchive.h"
#include "Scripting/Resource.h"
#include "Scripting/ResourceMgr.h"

namespace Tarnwell3D
{

void CResource::SetPaths(const std::string& Folder, const std::string& Archive)
{
    // Replaces both paths; an empty string means none. An archive that is already open stays open,
    // so callers that move a resource also call CloseArchive.
    m_FolderPath = Folder;
    m_ArchivePath = Archive;
}

// Succeeds at once when an archive is already open or a folder is set, so a folder wins over an
// archive path. Otherwise it opens the archive read-only and parses it as TAR. On any failure
// m_pArchive stays null and the next call tries again.
bool CResource::LoadFileSystem()
{
    if (m_pArchive != nullptr || !m_FolderPath.empty())
        return true;
    if (m_ArchivePath.empty())
        return false;
    // Adopt takes over the reference that Open returns.
    Strong<Stream> pFile = Strong<Stream>::Adopt(m_pMgr->GetFileSystem()->Open(m_ArchivePath.c_str(), false));
    if (pFile.Get() == nullptr)
        return false;
    std::unique_ptr<CTARArchive> pArchive(new CTARArchive());
    if (!pArchive->Read(pFile.Get()))
        return false;
    m_pArchive = std::move(pArchive);
    return true;
}

void CResource::CloseArchive()
{
    m_pArchive.reset();
}

// Paths with a parent component are refused. A leading '/' opens from the manager's file system,
// read-only. Relative paths come from the archive, read-only, or else are joined onto the folder,
// with writes allowed there.
Stream* CResource::OpenFile(const char* pszPath, bool bWrite)
{
    if (pszPath == nullptr || !LoadFileSystem() || CFileMgr::HasParentComponent(pszPath))
        return nullptr;
    if (pszPath[0] == '/')
        return bWrite ? nullptr : m_pMgr->GetFileSystem()->Open(pszPath, false);
    if (m_pArchive != nullptr)
        return bWrite ? nullptr : m_pArchive->Open(pszPath, false); // never past the archive
    if (m_FolderPath.empty())
        return nullptr;
    return m_pMgr->GetFileSystem()->Open((m_FolderPath + "/" + pszPath).c_str(), bWrite);
}

Stream* CResource::CreateFile(const char* pszPath)
{
    // Only folder resources can create files. It does not call LoadFileSystem, since it needs only
    // the folder path.
    if (pszPath == nullptr || pszPath[0] == '/' || CFileMgr::HasParentComponent(pszPath) || !m_ArchivePath.empty() ||
        m_FolderPath.empty())
        return nullptr;
    return m_pMgr->GetFileSystem()->Create((m_FolderPath + "/" + pszPath).c_str());
}

bool CResource::FileExists(const char* pszPath, bool bFile, bool bDirectory)
{
    // Routes the path the same way as OpenFile. Any refusal, including a parent component, reads
    // as "does not exist".
    if (pszPath == nullptr || !LoadFileSystem() || CFileMgr::HasParentComponent(pszPath))
        return false;
    if (pszPath[0] == '/')
        return m_pMgr->GetFileSystem()->Exists(pszPath, bFile, bDirectory);
    if (m_pArchive != nullptr)
        return m_pArchive->Exists(pszPath, bFile, bDirectory);
    return !m_FolderPath.empty() &&
           m_pMgr->GetFileSystem()->Exists((m_FolderPath + "/" + pszPath).c_str(), bFile, bDirectory);
}

} // namespace Tarnwell3D
