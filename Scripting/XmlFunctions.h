// CXmlInterface: registers the script classes "XmlDocument" and "XmlElement" and knows them
// afterwards. The resource manager owns one; the classes live in the facade's reflection tree.
// Main thread only.
#pragma once

namespace Tarnwell3D
{

class CScripting;
class ReflectedClass;

class CXmlInterface
{
public:
    void RegisterFunctions(CScripting* pScripting);

    ReflectedClass* GetDocumentClass() const { return m_pDocumentClass; }
    ReflectedClass* GetElementClass() const { return m_pElementClass; }

private:
    ReflectedClass* m_pDocumentClass = nullptr;
    ReflectedClass* m_pElementClass = nullptr;
};

} // namespace Tarnwell3D
