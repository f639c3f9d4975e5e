// CDumpDocumentationCommandHandler: the console command "dumpdoc", which writes the whole script
// interface of the running server into the "Documentation" folder beside the executable: the
// constants, the event types, the commands and the reflection tree (Documentation.xml). Each run
// rebuilds every file. Owned by the command registry; main thread only.
#pragma once

#include <unordered_map>

#include "Scripting/CommandHandler.h"

class TiXmlElement;

namespace Tarnwell3D
{

class CResourceMgr;
class ReflectedClass;
class ReflectedFunction;
class ReflectedNamespace;
class ReflectedProperty;

class CDumpDocumentationCommandHandler : public CCommandHandler
{
public:
    // The manager is borrowed and outlives its command registry.
    explicit CDumpDocumentationCommandHandler(CResourceMgr* pMgr) : m_pMgr(pMgr) {}

    // Writes the four files; the parameters and the client are ignored. Without a host folder
    // nothing is written or logged; a file that cannot be written is skipped.
    void Execute(const char* pszCommand, const char* pszParameters, CBaseObject* pClient) override;

    // Writes one namespace and, recursively, its child namespaces; appends it to pParent and
    // returns its element.
    TiXmlElement* DebugDumpNamespace(const ReflectedNamespace* pNamespace, TiXmlElement* pParent);
    // Writes a class's properties, then its methods, into its element.
    void DebugDumpClass(const ReflectedClass* pClass, TiXmlElement* pElement);

private:
    static TiXmlElement* NewPropertyElement(const ReflectedProperty* pProperty);
    static TiXmlElement* NewFunctionElement(const ReflectedFunction* pFunction);

    CResourceMgr* m_pMgr;
    // The element written for each class in the current dump; empty outside a dump.
    std::unordered_map<const ReflectedClass*, TiXmlElement*> m_ClassElements;
};

} // namespace Tarnwell3D
