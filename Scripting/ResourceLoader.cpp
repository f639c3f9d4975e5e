// CResourceMgr: reading a resource's meta.xml into its dependency, script and client file lists.
#include <cstring>
#include <memory>
#include <strings.h>

#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Scripting/ClientFiles.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/ResourcePath.h"

namespace Tarnwell3D
{

namespace
{
// Reads a whole stream into Content; false when it cannot be read to its end.
bool ReadWhole(Stream* pFile, std::string& Content)
{
    // A negative length or a failed rewind fails the read. The rewind makes reading start at
    // offset zero whatever the stream's position. An empty file reads as empty content and
    // succeeds.
    const long Length = pFile->GetLength();
    if (Length < 0 || !pFile->Rewind())
        return false;
    Content.resize(static_cast<size_t>(Length));
    return pFile->Read(&Content[0], Content.size()) == Content.size();
}

// The meta.xml reader of one resource: every failure logs its message and fails the resource.
class CMetaReader
{
public:
    CMetaReader(CResourceMgr& Mgr, CResource& Resource) : m_Mgr(Mgr), m_Resource(Resource) {}

    bool Read(const CElementChunk& Root)
    {
        // Reads in a fixed order and stops at the first failure. Lists filled by earlier steps
        // stay filled; the next load clears them.
        return ReadDependencies(Root) && ReadScripts(Root, "map") && ReadScripts(Root, "script") && ReadFiles(Root);
    }

private:
    const char* Name() const { return m_Resource.GetName().c_str(); }

    // The src attribute, when it names a file inside the resource.
    const char* GetSource(const CElementChunk& Element, const char* pszElement)
    {
        size_t Length = 0;
        const char* pszSource = Element.Attribute("src", &Length);
        if (pszSource == nullptr)
            return nullptr;
        if (!IsResourceRelativePath(pszSource, Length))
        {
            Context::LogError("invalid path %s on %s element in resource %s!", pszSource, pszElement, Name());
            m_bBadPath = true;
            return nullptr;
        }
        return pszSource;
    }

    bool ReadDependencies(const CElementChunk& Root)
    {
        // Cleared so that a reload replaces the list rather than appending to it.
        m_Resource.GetDependencies().clear();
        for (CElementChunk* pElement = Root.FirstChildElement("dependency"); pElement != nullptr;
             pElement = pElement->NextSiblingElement("dependency"))
        {
            size_t Length = 0;
            const char* pszSource = pElement->Attribute("src", &Length);
            if (pszSource == nullptr || !IsResourceName(pszSource, Length))
            {
                Context::LogError("invalid dependency %s in resource %s!", pszSource ? pszSource : "", Name());
                return false;
            }
            // A dependency must already be known to the manager when this resource loads. A
            // missing one only warns, but it still fails the load.
            CResource* pDependency = m_Mgr.FindResourceByName(pszSource);
            if (pDependency == nullptr)
            {
                Context::LogWarn("Unable to find dependency %s for resource %s!", pszSource, Name());
                return false;
            }
            m_Resource.GetDependencies().push_back(pDependency);
        }
        return true;
    }

    // Reads the "map" or "script" elements into the server or client script list.
    bool ReadScripts(const CElementChunk& Root, const char* pszElement)
    {
        const bool bMap = strcmp(pszElement, "map") == 0;
        for (CElementChunk* pElement = Root.FirstChildElement(pszElement); pElement != nullptr;
             pElement = pElement->NextSiblingElement(pszElement))
        {
            const char* pszSource = GetSource(*pElement, pszElement);
            if (m_bBadPath)
                return false;
            const char* pszType = pElement->Attribute("type");
            // Map elements carry no language. The empty string lets the missing-attribute check
            // pass for them.
            const char* pszLanguage = bMap ? "" : pElement->Attribute("language");
            // Names the first missing attribute in the order src, type, language. For example,
            // with src present and type absent, the log says "type attribute missing".
            const char* pszMissing = pszSource == nullptr ? "src" : pszType == nullptr ? "type" : "language";
            if (pszSource == nullptr || pszType == nullptr || pszLanguage == nullptr)
            {
                Context::LogError("%s attribute missing on %s element in resource %s!", pszMissing, pszElement, Name());
                return false;
            }
            std::vector<CResource::tScript>* pList = GetScriptList(pszType);
            if (pList == nullptr)
                return false;
            // Map scripts always get the map kind. The content stays empty until ReadWhole fills
            // it below.
            CResource::tScript Script{bMap ? RESOURCE_SCRIPT_MAP : GetScriptKind(pszLanguage), pszSource, {}};
            Strong<Stream> pFile = Strong<Stream>::Adopt(m_Resource.OpenFile(pszSource, false));
            if (pFile.Get() == nullptr)
            {
                Context::LogError("unable to load %s %s in resource %s!", pszElement, pszSource, Name());
                return false;
            }
            if (!ReadWhole(pFile.Get(), Script.m_Content))
            {
                Context::LogError("unable to read script %s in resource %s!", pszSource, Name());
                return false;
            }
            pList->push_back(std::move(Script));
        }
        return true;
    }

    std::vector<CResource::tScript>* GetScriptList(const char* pszType)
    {
        // The comparison ignores case, so "Server" and "CLIENT" are accepted.
        if (strcasecmp(pszType, "server") == 0)
            return &m_Resource.GetServerScripts();
        if (strcasecmp(pszType, "client") == 0)
            return &m_Resource.GetClientScripts();
        Context::LogError("invalid type in resource %s!", Name());
        return nullptr;
    }

    static eResourceScriptKind GetScriptKind(const char* pszLanguage)
    {
        if (strcasecmp(pszLanguage, "lua") == 0)
            return RESOURCE_SCRIPT_LUA;
        if (strcasecmp(pszLanguage, "squirrel") == 0)
            return RESOURCE_SCRIPT_SQUIRREL;
        if (strcasecmp(pszLanguage, "javascript") == 0)
            return RESOURCE_SCRIPT_JAVASCRIPT;
        return RESOURCE_SCRIPT_UNKNOWN; // loads, but the resource cannot start
    }

    bool ReadFiles(const CElementChunk& Root)
    {
        for (CElementChunk* pElement = Root.FirstChildElement("file"); pElement != nullptr;
             pElement = pElement->NextSiblingElement("file"))
        {
            const char* pszSource = GetSource(*pElement, "file");
            if (m_bBadPath)
                return false;
            const char* pszType = pElement->Attribute("type");
            if (pszSource == nullptr || pszType == nullptr)
            {
                Context::LogError("src or type attribute missing on file element in resource %s!", Name());
                return false;
            }
            // The file is opened before the type is checked, so a missing file is reported ahead
            // of a bad type.
            Strong<Stream> pFile = Strong<Stream>::Adopt(m_Resource.OpenFile(pszSource, false));
            if (pFile.Get() == nullptr)
            {
                Context::LogError("unable to load file %s in resource %s!", pszSource, Name());
                return false;
            }
            // "client", in any case, is the only file type accepted.
            if (strcasecmp(pszType, "client") != 0)
            {
                Context::LogError("invalid type in resource %s!", Name());
                return false;
            }
            m_Resource.GetClientFiles().push_back(
                DescribeClientFile(pszSource, m_Mgr.IsServerSide() ? pFile.Get() : nullptr));
        }
        return true;
    }

    CResourceMgr& m_Mgr;
    CResource& m_Resource;
    // Once set, the flag stays set for the reader's lifetime. LoadResource builds a new reader for
    // each load.
    bool m_bBadPath = false;
};
} // namespace

bool CResourceMgr::LoadResource(CResource* pResource)
{
    const char* pszName = pResource->GetName().c_str();
    // Opened through OpenFile, so meta.xml comes from the archive or the folder like any other
    // file.
    Strong<Stream> pMeta = Strong<Stream>::Adopt(pResource->OpenFile("meta.xml", false));
    const std::string MetaName = pResource->GetName() + "/meta.xml";
    // "name/meta.xml" is passed as the document's name to the loader.
    std::unique_ptr<CElementChunk> pRoot(pMeta.Get() != nullptr ? CElementChunk::Load(pMeta.Get(), MetaName.c_str())
                                                                : nullptr);
    if (pRoot == nullptr)
    {
        Context::LogError("unable to load meta.xml in resource %s!", pszName);
        return false;
    }
    // Scripts and client files are cleared here; dependencies are cleared by the reader itself. A
    // failed read leaves whatever was read before the failure.
    pResource->ClearScripts();
    pResource->GetClientFiles().clear();
    if (!CMetaReader(*this, *pResource).Read(*pRoot))
        return false;
    // Only the server publishes the client files it has described.
    if (m_bServerSide)
        PublishClientFiles(m_pFileSystem, pResource->GetName(), pResource);
    return true;
}

} // namespace Tarnwell3D
