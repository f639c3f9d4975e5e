// "dumpdoc": the script interface as four XML files.
#include "Scripting/DumpDocumentationCommandHandler.h"

#include <tinyxml.h>

#include "Engine/DocumentationFile.h"
#include "Engine/Reflection.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"

namespace Tarnwell3D
{
namespace
{

// The legend of the mask symbols, as the first thing a reader of Documentation.xml sees.
const char kMaskLegend[] = "\n        Mask Values\n\n        b - bool\n        i - int32\n        f - float\n"
                           "        s - string\n        c - function/callback\n        x - class/instance\n"
                           "        z - vector2D\n        v - vector3D\n        t - thiscall\n"
                           "        | - optional arguments\n        * - infinite arguments\n        . - any type\n    ";

// The documentation word of a property's kind, or null for kinds that have none.
const char* GetPropertyTypeWord(uint8_t Type)
{
    // Float and double both document as "number". Kinds not listed return null, so
    // NewPropertyElement leaves out the Type attribute.
    switch (Type)
    {
    case ARGUMENT_NIL:
        return "void";
    case ARGUMENT_BOOLEAN:
        return "bool";
    case ARGUMENT_STRING:
        return "string";
    case ARGUMENT_INTEGER:
        return "int";
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
        return "number";
    case ARGUMENT_NETOBJECT:
        return "NetObject";
    case ARGUMENT_OBJECT:
        return "Object";
    case ARGUMENT_VECTOR2D:
        return "Vector2D";
    case ARGUMENT_VECTOR3D:
        return "Vector3D";
    case ARGUMENT_VECTOR4D:
        return "Vector4D";
    case ARGUMENT_MATRIX4X4:
        return "Matrix4x4";
    case ARGUMENT_LONGINTEGER:
        return "int64";
    default:
        return nullptr;
    }
}

} // namespace

void CDumpDocumentationCommandHandler::Execute(const char*, const char*, CBaseObject*)
{
    // If GetDocumentationFolder fails, nothing at all is written. The define, event and command
    // handlers each dump their own file before Documentation.xml is built.
    CScripting* pScripting = m_pMgr->GetScripting();
    CFileSystem* pFileSystem = m_pMgr->GetFileSystem();
    std::string Folder;
    if (!GetDocumentationFolder(pFileSystem, Folder))
        return;
    pScripting->GetDefineHandlers().DebugDump(pFileSystem);
    m_pMgr->GetEventHandlers().DebugDump(pFileSystem);
    m_pMgr->GetCommandHandlers().DebugDump(pFileSystem);

    TiXmlDocument Document;
    TiXmlElement* pRoot = nullptr;
    StartDocumentationFile(Document, "Documentation", &pRoot);
    // The legend goes in as the root's first child, ahead of the global namespace.
    pRoot->LinkEndChild(new TiXmlComment(kMaskLegend));
    // The recursive walk records every class element in m_ClassElements, which is how subclasses
    // find their base's element.
    DebugDumpNamespace(pScripting->GetGlobal(), pRoot);
    // The recorded elements belong to Document, which is destroyed when Execute returns. Clearing
    // the map keeps a later dump from attaching classes to those freed elements.
    m_ClassElements.clear();
    SaveDocumentationFile(pFileSystem, Document, "Documentation.xml");
    m_pMgr->GetCommandHandlers().GetLogger()->Log(LOGTYPE_INFO, "Documentation dumped");
}

TiXmlElement* CDumpDocumentationCommandHandler::NewPropertyElement(const ReflectedProperty* pProperty)
{
    TiXmlElement* pElement = new TiXmlElement("Property");
    pElement->SetAttribute("Name", pProperty->GetName());
    // Flags are written as the text "true" or "false", never as numbers.
    pElement->SetAttribute("ReadOnly", pProperty->IsReadOnly() ? "true" : "false");
    pElement->SetAttribute("Obsolete", pProperty->m_bObsolete ? "true" : "false");
    if (const char* pszType = GetPropertyTypeWord(pProperty->m_Type))
        pElement->SetAttribute("Type", pszType);
    return pElement;
}

TiXmlElement* CDumpDocumentationCommandHandler::NewFunctionElement(const ReflectedFunction* pFunction)
{
    TiXmlElement* pElement = new TiXmlElement("Function");
    pElement->SetAttribute("Name", pFunction->GetName());
    // The mask uses the symbols listed in kMaskLegend. RequiredArguments comes from
    // CalcArgumentCount on the same function.
    pElement->SetAttribute("Mask", pFunction->m_Function.GetMask());
    pElement->SetAttribute("RequiredArguments", pFunction->m_Function.CalcArgumentCount());
    pElement->SetAttribute("Obsolete", pFunction->m_bObsolete ? "true" : "false");
    return pElement;
}

// A class element lists its properties first and then its methods. Subclass elements are appended
// to it later by DebugDumpNamespace.
void CDumpDocumentationCommandHandler::DebugDumpClass(const ReflectedClass* pClass, TiXmlElement* pElement)
{
    for (const std::unique_ptr<ReflectedProperty>& pProperty : pClass->GetProperties())
        pElement->LinkEndChild(NewPropertyElement(pProperty.get()));
    for (const std::unique_ptr<ReflectedFunction>& pMethod : pClass->GetFunctions())
        pElement->LinkEndChild(NewFunctionElement(pMethod.get()));
}

// Children are written in this order: properties, functions, classes, then nested namespaces. The
// element is linked to pParent only after all of them are built.
TiXmlElement* CDumpDocumentationCommandHandler::DebugDumpNamespace(const ReflectedNamespace* pNamespace,
                                                                   TiXmlElement* pParent)
{
    TiXmlElement* pElement = new TiXmlElement("Namespace");
    pElement->SetAttribute("Name", pNamespace->GetName());
    for (const std::unique_ptr<ReflectedProperty>& pProperty : pNamespace->GetProperties())
        pElement->LinkEndChild(NewPropertyElement(pProperty.get()));
    for (const std::unique_ptr<ReflectedFunction>& pFunction : pNamespace->GetFunctions())
        pElement->LinkEndChild(NewFunctionElement(pFunction.get()));
    for (const std::unique_ptr<ReflectedClass>& pClass : pNamespace->GetClasses())
    {
        // A subclass goes inside its base class's element; a base not written yet (it lives in a
        // namespace further on) leaves the class in its own namespace.
        auto Base = m_ClassElements.find(pClass->GetParent());
        TiXmlElement* pHolder = Base != m_ClassElements.end() ? Base->second : pElement;
        TiXmlElement* pClassElement = new TiXmlElement("Class");
        pClassElement->SetAttribute("Name", pClass->GetName());
        DebugDumpClass(pClass.get(), pClassElement);
        pHolder->LinkEndChild(pClassElement);
        // Recorded after linking, so subclasses met later, here or in nested namespaces, can be
        // placed inside this element.
        m_ClassElements[pClass.get()] = pClassElement;
    }
    // Nested namespaces are walked after this namespace's classes, so their subclasses can find
    // bases declared here.
    for (const std::unique_ptr<ReflectedNamespace>& pChild : pNamespace->GetNamespaces())
        DebugDumpNamespace(pChild.get(), pElement);
    pParent->LinkEndChild(pElement);
    return pElement;
}

} // namespace Tarnwell3D
