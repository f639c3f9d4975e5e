// The script functions of resources: the global resource and file functions and the class
// "Resource". Each receives the resource manager as its user pointer; the file functions act on
// the calling script's resource.
#include <cstring>

#include "Engine/ArgumentArray.h"
#include "Engine/Native.h"
#include "Engine/TextReader.h"
#include "Engine/TextWriter.h"
#include "Scripting/Library.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{

namespace
{
CResourceMgr* Manager(void* pUser)
{
    // Every function here is registered with the manager as its user pointer, so the cast holds
    // for all of them.
    return static_cast<CResourceMgr*>(pUser);
}

// The resource a method or property is called on; false after the standard error.
bool GetThisResource(CNativeState* pState, void* pUser, CResource** ppResource)
{
    CBaseObject* pObject = nullptr;
    // Checks that the receiver is an instance of the manager's Resource class before it is cast to
    // CResource.
    if (!pState->GetThis(Manager(pUser)->GetResourceClass(), &pObject))
        return false;
    *ppResource = static_cast<CResource*>(pObject);
    return true;
}

// The calling script's resource; false after an error when no resource script is calling.
bool GetCallingResource(CNativeState* pState, CResource** ppResource)
{
    *ppResource = pState->GetResource();
    return *ppResource != nullptr || pState->Error("Only a resource's script can do this");
}

// Returns the stream (taking over the caller's reference), or null.
bool ReturnStream(CNativeState* pState, Stream* pStream)
{
    // The adopted reference is released when pOwned goes out of scope after the state has taken
    // the stream. A null stream is passed through as the script's result, and the function still
    // returns true, so a file that cannot be opened is no script error.
    Strong<Stream> pOwned = Strong<Stream>::Adopt(pStream);
    pState->ReturnStream(pOwned.Get());
    return true;
}

bool FunctionGetThisResource(CNativeState* pState, int, void*)
{
    // Outside a resource script the property reads as null rather than raising an error.
    if (pState->GetResource() == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnObject(pState->GetResource());
    return true;
}

bool FunctionFindResourceByName(CNativeState* pState, int, void* pUser)
{
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    CResource* pResource = Manager(pUser)->FindResourceByName(pszName);
    // An unknown name gives null, not an error.
    if (pResource == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnObject(pResource);
    return true;
}

bool FunctionGetResources(CNativeState* pState, int, void* pUser)
{
    // A fresh array is built on every call from a snapshot of the manager's resources, and
    // ReturnAndOwn hands it over to the state.
    CArgumentArray* pArray = new CArgumentArray();
    for (CResource* pResource : Manager(pUser)->GetResources())
        pArray->AddObject(pResource);
    pState->ReturnAndOwn(pArray);
    return true;
}

bool FunctionExportFunction(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    const char* pszName = pState->CheckString(0);
    // The argument checks run before the caller check, so a bad argument is reported first.
    if (pszName == nullptr || pState->CheckFunction(1) == nullptr || !GetCallingResource(pState, &pResource))
        return false;
    // The function value is cloned, so the export outlives the calling frame's argument.
    pResource->GetExports().Set(pszName, pState->GetArgument(1)->Clone());
    pState->ReturnBoolean(true);
    return true;
}

bool FunctionOpenFile(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    bool bWrite = false;
    const char* pszPath = pState->CheckString(0);
    // A null second argument leaves bWrite false, so the file is opened for reading.
    if (pszPath == nullptr || (!pState->IsNull(1) && !pState->CheckBoolean(1, bWrite)) ||
        !GetCallingResource(pState, &pResource))
        return false;
    return ReturnStream(pState, pResource->OpenFile(pszPath, bWrite));
}

bool FunctionCreateFile(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    const char* pszPath = pState->CheckString(0);
    if (pszPath == nullptr || !GetCallingResource(pState, &pResource))
        return false;
    return ReturnStream(pState, pResource->CreateFile(pszPath));
}

bool FunctionFileExists(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    // Both kinds count unless a non-null argument turns one off. For example, fileExists("data",
    // null, false) matches files only.
    bool bFile = true;
    bool bDirectory = true;
    const char* pszPath = pState->CheckString(0);
    if (pszPath == nullptr || (!pState->IsNull(1) && !pState->CheckBoolean(1, bFile)) ||
        (!pState->IsNull(2) && !pState->CheckBoolean(2, bDirectory)) || !GetCallingResource(pState, &pResource))
        return false;
    pState->ReturnBoolean(pResource->FileExists(pszPath, bFile, bDirectory));
    return true;
}

bool FunctionLoadTextFile(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    const char* pszPath = pState->CheckString(0);
    if (pszPath == nullptr || !GetCallingResource(pState, &pResource))
        return false;
    // A file that cannot be opened, refused paths included, returns null rather than an error.
    Strong<Stream> pFile = Strong<Stream>::Adopt(pResource->OpenFile(pszPath, false));
    if (pFile.Get() == nullptr)
    {
        pState->ReturnNull();
        return true;
    }
    CTextReader Reader(pFile.Get());
    // The encoding is detected before LoadText reads the content. The returned string carries the
    // explicit Length.
    Reader.DetermineEncoding();
    size_t Length = 0;
    const char* pszText = Reader.LoadText(Length);
    if (pszText == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnString(pszText, Length);
    return true;
}

bool FunctionSaveTextFile(CNativeState* pState, int, void*)
{
    CResource* pResource = nullptr;
    size_t Length = 0;
    const char* pszPath = pState->CheckString(0);
    // The text is checked only when the path was valid, so at most one argument error is raised.
    const char* pszText = pszPath ? pState->CheckString(1, &Length) : nullptr;
    if (pszText == nullptr || !GetCallingResource(pState, &pResource))
        return false;
    // Returns null when the file cannot be created, for example in an archived resource. Otherwise
    // it returns whether the whole text was written.
    Strong<Stream> pFile = Strong<Stream>::Adopt(pResource->CreateFile(pszPath));
    if (pFile.Get() == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnBoolean(CTextWriter(pFile.Get()).Write(pszText, Length));
    return true;
}

bool FunctionResourceGetName(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    pState->ReturnString(pResource->GetName().c_str());
    return true;
}

bool FunctionResourceIsStarted(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    pState->ReturnBoolean(pResource->IsRunning());
    return true;
}

bool FunctionResourceIsStarting(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    pState->ReturnBoolean(pResource->IsStarting());
    return true;
}

bool FunctionResourceStart(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    // The reference keeps the resource alive while Start runs its scripts, which may refresh
    // resources and drop it from the map.
    Strong<CResource> pKeep(pResource);
    pState->ReturnBoolean(pResource->Start());
    return true;
}

bool FunctionResourceStop(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    // Held for the same reason as in start, across Stop's handlers.
    Strong<CResource> pKeep(pResource);
    pState->ReturnBoolean(pResource->Stop(false));
    return true;
}

bool FunctionResourceRestart(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    // Held across Restart, which stops and then starts the resource.
    Strong<CResource> pKeep(pResource);
    pState->ReturnBoolean(pResource->Restart());
    return true;
}

bool FunctionResourceGetExports(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    // Returns the resource's live exports map, the same one exportFunction fills.
    pState->Return(&pResource->GetExports());
    return true;
}

bool FunctionResourceGetExport(CNativeState* pState, int, void* pUser)
{
    CResource* pResource = nullptr;
    if (!GetThisResource(pState, pUser, &pResource))
        return false;
    const char* pszName = pState->CheckString(0);
    if (pszName == nullptr)
        return false;
    const CArgument* pExport = pResource->GetExports().Get(pszName);
    if (pExport == nullptr)
        pState->ReturnNull(); // not exported: null rather than an error, so callers can probe
    else
        pState->Return(pExport);
    return true;
}
} // namespace

void CResourceMgr::RegisterFunctions()
{
    // Without a scripting engine nothing is registered and m_pResourceClass keeps its earlier
    // value.
    if (m_pScripting == nullptr)
        return;
    // The general library first, then the registries, then the constants: the documentation
    // lists the entries in this order.
    RegisterLibrary(m_pScripting);
    m_EventHandlers.RegisterFunctions(m_pScripting);
    m_CommandHandlers.RegisterFunctions(m_pScripting);
    m_TimerHandlers.RegisterFunctions(m_pScripting);
    m_KeyBinds.RegisterFunctions(m_pScripting);
    m_XmlInterface.RegisterFunctions(m_pScripting);
    m_NetworkHandlers.RegisterFunctions(m_pScripting);
    m_Databases.RegisterFunctions(m_pScripting);
    DefineLibraryConstants(m_pScripting);

    ReflectedNamespace* pGlobal = m_pScripting->GetGlobal();
    // A read-only global property, computed on every read from the calling state.
    pGlobal->AddProperty(this, "thisResource", ARGUMENT_OBJECT, FunctionGetThisResource);
    pGlobal->RegisterFunction("findResourceByName", "s", FunctionFindResourceByName, this);
    pGlobal->RegisterFunction("getResources", "", FunctionGetResources, this);
    pGlobal->RegisterFunction("exportFunction", "sc", FunctionExportFunction, this);
    pGlobal->RegisterFunction("openFile", "s|b", FunctionOpenFile, this);
    pGlobal->RegisterFunction("createFile", "s", FunctionCreateFile, this);
    pGlobal->RegisterFunction("fileExists", "s|bb", FunctionFileExists, this);
    pGlobal->RegisterFunction("loadTextFile", "s", FunctionLoadTextFile, this);
    pGlobal->RegisterFunction("saveTextFile", "ss", FunctionSaveTextFile, this);

    m_pResourceClass = pGlobal->NewClass("Resource");
    m_pResourceClass->AddProperty(this, "name", ARGUMENT_STRING, FunctionResourceGetName);
    m_pResourceClass->AddProperty(this, "isStarted", ARGUMENT_BOOLEAN, FunctionResourceIsStarted);
    m_pResourceClass->AddProperty(this, "isStarting", ARGUMENT_BOOLEAN, FunctionResourceIsStarting);
    m_pResourceClass->AddProperty(this, "exports", ARGUMENT_MAP, FunctionResourceGetExports);
    // Each method's format begins with "t" for its receiver, which GetThisResource then checks.
    m_pResourceClass->RegisterFunction("start", "t", FunctionResourceStart, this);
    m_pResourceClass->RegisterFunction("stop", "t", FunctionResourceStop, this);
    m_pResourceClass->RegisterFunction("restart", "t", FunctionResourceRestart, this);
    m_pResourceClass->RegisterFunction("getExport", "ts", FunctionResourceGetExport, this);
    // Resources found before the class existed were given the class that was current then, so they
    // are attached to it here.
    for (CResource* pResource : GetResources())
        pResource->SetReflectedClass(m_pResourceClass);
}

} // namespace Tarnwell3D
