// The script functions of "XmlDocument" and "XmlElement". Each receives the XML interface as
// its user pointer.
#include "Scripting/XmlFunctions.h"

#include <cstring>

#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Scripting/Scripting.h"
#include "Scripting/XmlElement.h"

namespace Tarnwell3D
{

namespace
{
// RegisterFunctions passes `this` as the user pointer of every handler, which is what makes this
// cast match.
CXmlInterface* Interface(void* pUser)
{
    return static_cast<CXmlInterface*>(pUser);
}

// GetThisAs checks the receiver against the class RegisterFunctions stored; a false result makes
// the handler return false at once.
bool GetThisDocument(CNativeState* pState, void* pUser, CXmlDocument** ppDocument)
{
    return pState->GetThisAs(Interface(pUser)->GetDocumentClass(), ppDocument);
}

bool GetThisElement(CNativeState* pState, void* pUser, CXmlElement** ppElement)
{
    return pState->GetThisAs(Interface(pUser)->GetElementClass(), ppElement);
}

// The receiver and the text of the attribute named by argument 0; false after an error when the
// element has no such attribute.
bool GetAttribute(CNativeState* pState, void* pUser, CXmlElement** ppElement, const char** ppszName,
                  const char** ppszValue, size_t* pLength = nullptr)
{
    if (!GetThisElement(pState, pUser, ppElement))
        return false;
    *ppszName = pState->CheckString(0);
    // A null name from CheckString ends the call with false.
    if (*ppszName == nullptr)
        return false;
    *ppszValue = (*ppElement)->GetChunk()->Attribute(*ppszName, pLength);
    // With no such attribute, the result is whatever Error returns, and every caller passes it on
    // as its own result.
    return *ppszValue != nullptr || pState->Error("attribute %s doesn't exist", *ppszName);
}

// A null element reaches the script as null rather than as an object.
void ReturnElement(CNativeState* pState, CXmlElement* pElement)
{
    if (pElement == nullptr)
        pState->ReturnNull();
    else
        pState->ReturnObject(pElement);
}

bool FunctionXmlDocumentConstruct(CNativeState* pState, int, void* pUser)
{
    // The local Strong gives up its reference when the handler returns, so the document outlives
    // this call only through what ReturnObject keeps.
    Strong<CXmlDocument> pDocument =
        Strong<CXmlDocument>::Adopt(new CXmlDocument(Interface(pUser)->GetDocumentClass()));
    pState->ReturnObject(pDocument.Get());
    return true;
}

bool FunctionXmlDocumentGetRootElement(CNativeState* pState, int, void* pUser)
{
    CXmlDocument* pDocument = nullptr;
    if (!GetThisDocument(pState, pUser, &pDocument))
        return false;
    ReturnElement(pState, pDocument->GetRootElement());
    return true;
}

bool FunctionXmlDocumentLoad(CNativeState* pState, int, void* pUser)
{
    CXmlDocument* pDocument = nullptr;
    if (!GetThisDocument(pState, pUser, &pDocument))
        return false;
    Stream* pStream = pState->CheckStream(0);
    if (pStream == nullptr)
        return false;
    pState->ReturnBoolean(pDocument->Load(pStream, Interface(pUser)->GetElementClass()));
    return true;
}

bool FunctionXmlElementConstruct(CNativeState* pState, int, void* pUser)
{
    // A standalone element owns a fresh tree and has no parent, so HadParent is false and its
    // parent property reads plain null.
    Strong<CXmlElement> pElement = Strong<CXmlElement>::Adopt(new CXmlElement(Interface(pUser)->GetElementClass()));
    pState->ReturnObject(pElement.Get());
    return true;
}

bool FunctionXmlElementGetName(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    const std::string& Name = pElement->GetChunk()->GetName();
    // The name is passed with its size, so the returned string is not cut at a zero byte.
    pState->ReturnString(Name.data(), Name.size());
    return true;
}

bool FunctionXmlElementGetText(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    size_t Length = 0;
    const char* pszText = pElement->GetChunk()->GetText(&Length);
    // An element without text gives the empty string, length 0.
    pState->ReturnString(pszText ? pszText : "", pszText ? Length : 0);
    return true;
}

bool FunctionXmlElementGetParent(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // A null parent together with HadParent means the weak parent slot was cleared. For example,
    // after a script keeps only a child from doc.rootElement.children and the document and root
    // are released, reading parent raises this error instead of returning null, so an orphan
    // cannot be mistaken for a root.
    if (pElement->GetParent() == nullptr && pElement->HadParent())
        return pState->Error("the element's document is gone");
    ReturnElement(pState, pElement->GetParent());
    return true;
}

bool FunctionXmlElementGetChildren(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // The array is handed to ReturnAndOwn instead of being freed here.
    CArgumentArray* pArray = new CArgumentArray();
    // The list comes from the cache built by UpdateCache, not from the chunk; childrenCount counts
    // the same cache, so after clear() both still report the children of the last load.
    for (const Strong<CXmlElement>& pChild : pElement->GetChildren())
        pArray->AddObject(pChild.Get());
    pState->ReturnAndOwn(pArray);
    return true;
}

bool FunctionXmlElementGetChildrenCount(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    pState->ReturnNumber(static_cast<int64_t>(pElement->GetChildren().size()));
    return true;
}

bool FunctionXmlElementGetAttributes(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // The map is returned by address straight from the chunk.
    pState->Return(&pElement->GetChunk()->GetAttributes());
    return true;
}

bool FunctionXmlElementClear(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    if (!GetThisElement(pState, pUser, &pElement))
        return false;
    // Nothing is returned to the script and the cache is not rebuilt.
    pElement->ClearChunkChildren();
    return true;
}

bool FunctionXmlElementGetStringAttribute(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    const char* pszName = nullptr;
    const char* pszValue = nullptr;
    size_t Length = 0;
    // Passing Length lets ReturnString use the attribute's stored length.
    if (!GetAttribute(pState, pUser, &pElement, &pszName, &pszValue, &Length))
        return false;
    pState->ReturnString(pszValue, Length);
    return true;
}

bool FunctionXmlElementGetBoolAttribute(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    const char* pszName = nullptr;
    const char* pszValue = nullptr;
    bool bValue = false;
    if (!GetAttribute(pState, pUser, &pElement, &pszName, &pszValue))
        return false;
    // A false result from GetBoolAttribute is reported with the same message as a missing
    // attribute.
    if (!pElement->GetChunk()->GetBoolAttribute(pszName, &bValue))
        return pState->Error("attribute %s doesn't exist", pszName);
    pState->ReturnBoolean(bValue);
    return true;
}

bool FunctionXmlElementGetIntegerAttribute(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    const char* pszName = nullptr;
    const char* pszValue = nullptr;
    int iValue = 0;
    if (!GetAttribute(pState, pUser, &pElement, &pszName, &pszValue))
        return false;
    pElement->GetChunk()->GetInt32Attribute(pszName, &iValue);
    pState->ReturnNumber(static_cast<int32_t>(iValue));
    return true;
}

bool FunctionXmlElementGetFloatAttribute(CNativeState* pState, int, void* pUser)
{
    CXmlElement* pElement = nullptr;
    const char* pszName = nullptr;
    const char* pszValue = nullptr;
    float fValue = 0.0f;
    if (!GetAttribute(pState, pUser, &pElement, &pszName, &pszValue))
        return false;
    pElement->GetChunk()->GetFloatAttribute(pszName, &fValue);
    pState->ReturnNumber(fValue);
    return true;
}
} // namespace

// This must run before any handler is called, because the handlers check receivers against the two
// classes stored here.
void CXmlInterface::RegisterFunctions(CScripting* pScripting)
{
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    m_pDocumentClass = pGlobal->NewClass("XmlDocument");
    // Each registration passes `this` as the user pointer that Interface casts back.
    m_pDocumentClass->RegisterConstructor("t", FunctionXmlDocumentConstruct, this);
    m_pDocumentClass->AddProperty(this, "rootElement", ARGUMENT_OBJECT, FunctionXmlDocumentGetRootElement);
    m_pDocumentClass->RegisterFunction("load", "tx", FunctionXmlDocumentLoad, this);

    // The element class is also what Load gives every element it builds, so loaded elements and
    // script-constructed ones pass the same receiver check.
    m_pElementClass = pGlobal->NewClass("XmlElement");
    m_pElementClass->RegisterConstructor("t", FunctionXmlElementConstruct, this);
    m_pElementClass->AddProperty(this, "name", ARGUMENT_STRING, FunctionXmlElementGetName);
    m_pElementClass->AddProperty(this, "text", ARGUMENT_STRING, FunctionXmlElementGetText);
    m_pElementClass->AddProperty(this, "parent", ARGUMENT_OBJECT, FunctionXmlElementGetParent);
    m_pElementClass->AddProperty(this, "children", ARGUMENT_ARRAY, FunctionXmlElementGetChildren);
    m_pElementClass->AddProperty(this, "childrenCount", ARGUMENT_LONGINTEGER, FunctionXmlElementGetChildrenCount);
    m_pElementClass->AddProperty(this, "attributes", ARGUMENT_MAP, FunctionXmlElementGetAttributes);
    m_pElementClass->RegisterFunction("clear", "t", FunctionXmlElementClear, this);
    m_pElementClass->RegisterFunction("getStringAttribute", "ts", FunctionXmlElementGetStringAttribute, this);
    m_pElementClass->RegisterFunction("getBoolAttribute", "ts", FunctionXmlElementGetBoolAttribute, this);
    m_pElementClass->RegisterFunction("getIntegerAttribute", "ts", FunctionXmlElementGetIntegerAttribute, this);
    m_pElementClass->RegisterFunction("getFloatAttribute", "ts", FunctionXmlElementGetFloatAttribute, this);
}

} // namespace Tarnwell3D
