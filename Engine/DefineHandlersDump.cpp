// The named constants as "Defines.xml" of the documentation dump.
#include <string>
#include <tinyxml.h>

#include "Engine/DefineHandlers.h"
#include "Engine/DocumentationFile.h"

namespace Tarnwell3D
{

bool CDefineHandlers::DebugDump(CFileSystem* fileSystem) const
{
    TiXmlDocument document;
    TiXmlElement* root = nullptr;
    StartDocumentationFile(document, "Defines", &root);
    for (const tDefine& define : m_Defines)
    {
        // LinkEndChild hands the element to the root, and the document frees it.
        TiXmlElement* element = new TiXmlElement("Define");
        element->SetAttribute("Name", define.m_Name.c_str());
        // Unsigned constants print their bits as uint32, so one stored as -1 writes "4294967295".
        const std::string value =
            define.m_bUnsigned ? std::to_string(static_cast<uint32_t>(define.m_Value)) : std::to_string(define.m_Value);
        element->SetAttribute("Value", value.c_str());
        root->LinkEndChild(element);
    }
    // Written under a temporary name and renamed, so a failure leaves any existing Defines.xml
    // untouched.
    return SaveDocumentationFile(fileSystem, document, "Defines.xml");
}

} // namespace Tarnwell3D
