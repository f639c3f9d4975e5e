// Feeds arbitrary text to XmlDocument.load through the script functions, then reads every
// element as a script would (name, text, attributes, children, parent, the attribute getters),
// clears the root and reads the held children again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/MemoryStream.h"
#include "Engine/ReflectionCalls.h"
#include "Engine/StreamObject.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"
#include "fuzz/QuietContext.h"

using namespace Tarnwell3D;

namespace
{
// The facade with the whole script library, built once.
struct tLibrary
{
    tLibrary()
    {
        UseQuietContext();
        m_Mgr.RegisterFunctions();
    }
    CFileSystem m_FileSystem;
    CScripting m_Scripting{nullptr};
    CResourceMgr m_Mgr{&m_FileSystem, &m_Scripting};
};

// Returns a clone that the caller must Release, or null when the class has no such property, the
// getter fails or it yields no value; cloning lets the value outlive Result, which ends with this
// call.
CArgument* GetProperty(CScripting* pScripting, CBaseObject* pObject, const char* pszName)
{
    const ReflectedProperty* pProperty = pObject->GetReflectedClass()->GetProperty(pszName);
    CReturnValue Result;
    if (pProperty == nullptr || !Reflection::GetProperty(pScripting, pObject, pProperty, &Result) ||
        Result.GetReturnArgument() == nullptr)
        return nullptr;
    return Result.GetReturnArgument()->Clone();
}

// Calls the method with one string argument and ignores both its result and any failure.
void CallWithName(CScripting* pScripting, CBaseObject* pObject, const char* pszMethod, const char* pszName)
{
    CArgumentArray Arguments;
    Arguments.AddString(pszName);
    CReturnValue Result;
    Reflection::Call(pScripting, pObject, pObject->GetReflectedClass()->GetFunction(pszMethod), Arguments, &Result);
}

// Reads one element and its children; Elements collects every element seen.
void Walk(CScripting* pScripting, CBaseObject* pElement, std::vector<Strong<CBaseObject>>& Elements)
{
    // Each element is kept by a strong reference here, so the second pass in the entry point can
    // still read it after its document is dropped.
    Elements.emplace_back(pElement);
    for (const char* pszProperty : {"name", "text", "parent", "childrenCount"})
        if (CArgument* pValue = GetProperty(pScripting, pElement, pszProperty))
            pValue->Release();
    if (CArgument* pAttributes = GetProperty(pScripting, pElement, "attributes"))
    {
        const auto* pMap = static_cast<const CArgumentMap*>(pAttributes);
        // Every attribute name goes through all four typed getters, so a value like "abc" is also
        // read as a bool, an integer and a float.
        for (const auto& Entry : *pMap)
            for (const char* pszGetter :
                 {"getStringAttribute", "getBoolAttribute", "getIntegerAttribute", "getFloatAttribute"})
                CallWithName(pScripting, pElement, pszGetter, Entry.first.c_str());
        pAttributes->Release();
    }
    // A fixed name that is usually not among the attributes exercises a lookup that finds nothing.
    CallWithName(pScripting, pElement, "getStringAttribute", "missing");
    CArgument* pChildren = GetProperty(pScripting, pElement, "children");
    if (pChildren == nullptr)
        return;
    const auto* pArray = static_cast<const CArgumentArray*>(pChildren);
    // Recursion depth follows the nesting depth of the input, one frame per level.
    for (size_t i = 0; i < pArray->GetCount(); ++i)
        if (CBaseObject* pChild = pArray->GetAt(i)->ToObject())
            Walk(pScripting, pChild, Elements);
    pChildren->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static tLibrary Library;
    CScripting* pScripting = &Library.m_Scripting;
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();

    Strong<CBaseObject> pDocument =
        Strong<CBaseObject>::Adopt(Reflection::Construct(pScripting, pGlobal->GetClass("XmlDocument")));
    Strong<CStreamObject> pStream = Strong<CStreamObject>::Adopt(new CStreamObject(new CMemoryStream(pData, Size)));
    pStream->GetStream()->Release(); // the stream object holds the only reference now
    // The stream object gets the script stream class so that load can take it as its stream
    // argument.
    pStream->SetReflectedClass(pGlobal->m_pStreamClass);
    CArgumentArray Arguments;
    Arguments.AddObject(pStream.Get());
    CReturnValue Loaded;
    // The result of load is not checked; a document that failed to load shows up below as a
    // missing or non-object root element.
    Reflection::Call(pScripting, pDocument.Get(), pDocument->GetReflectedClass()->GetFunction("load"), Arguments,
                     &Loaded);

    CArgument* pRoot = GetProperty(pScripting, pDocument.Get(), "rootElement");
    // pRoot holds a clone from GetProperty, so it is released on both paths out of this check.
    if (pRoot == nullptr || pRoot->ToObject() == nullptr)
    {
        if (pRoot)
            pRoot->Release();
        return 0;
    }
    std::vector<Strong<CBaseObject>> Elements;
    Walk(pScripting, pRoot->ToObject(), Elements);
    CArgumentArray NoArguments;
    // Clearing the root only after the walk means every element was already collected and held
    // before its children are detached.
    Reflection::Call(pScripting, pRoot->ToObject(), pRoot->ToObject()->GetReflectedClass()->GetFunction("clear"),
                     NoArguments, nullptr);
    pRoot->Release();
    pDocument = nullptr; // the held elements outlive their document and its cleared children
    // The second pass reads elements whose document and parents are gone, including "parent" and
    // "attributes" on children the clear detached.
    for (Strong<CBaseObject>& pElement : Elements)
        for (const char* pszProperty : {"name", "text", "parent", "attributes"})
            if (CArgument* pValue = GetProperty(pScripting, pElement.Get(), pszProperty))
                pValue->Release();
    return 0;
}
