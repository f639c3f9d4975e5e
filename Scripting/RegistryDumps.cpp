// The event types and the commands as "EventTypes.xml" and "Commands.xml" of the documentation
// dump, in the iteration order of each registry.
#include <string>
#include <tinyxml.h>

#include "Engine/DocumentationFile.h"
#include "Scripting/CommandHandlers.h"
#include "Scripting/EventHandlers.h"

namespace Tarnwell3D
{

bool CEventHandlers::DebugDump(CFileSystem* fileSystem) const
{
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    StartDocumentationFile(document, "EventTypes", &root);
    // Entries follow the map's iteration order, not the order of registration.
    for (const auto& entry : m_EventTypes)
    {
        const CEventType* type = entry.second.get();
        // The description goes in as an XML comment just before its element.
        root->LinkEndChild(new TiXmlComment(type->GetDescription()));
        TiXmlElement* element = new TiXmlElement("EventType");
        element->SetAttribute("Name", type->GetName());
        // The hash is written as a decimal string.
        element->SetAttribute("Hash", std::to_string(type->GetKey()).c_str());
        // A count of -1 leaves the Arguments attribute out.
        if (type->GetArgumentCount() != -1)
            element->SetAttribute("Arguments", type->GetArgumentCount());
        element->SetAttribute("CanPreventDefault", type->CanPreventDefault() ? "true" : "false");
        // LinkEndChild gives TinyXML ownership of the node, so the nodes made with new are freed
        // along with the document.
        root->LinkEndChild(element);
    }
    return SaveDocumentationFile(fileSystem, document, "EventTypes.xml");
}

bool CCommandHandlers::DebugDump(CFileSystem* pFileSystem) const
{
    TiXmlDocument Document;
    TiXmlElement* pRoot = nullptr;
    StartDocumentationFile(Document, "Commands", &pRoot);
    for (const auto& Entry : m_Handlers)
    {
        TiXmlElement* pElement = new TiXmlElement("Command");
        pElement->SetAttribute("Name", Entry.second->GetName().c_str());
        // Commands store the hash as a decimal string, as event types do.
        pElement->SetAttribute("Hash", std::to_string(Entry.second->GetKey()).c_str());
        pRoot->LinkEndChild(pElement);
    }
    // Returns whether the file could be saved.
    return SaveDocumentationFile(pFileSystem, Document, "Commands.xml");
}

} // namespace Tarnwell3D
