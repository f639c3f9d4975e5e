// CDatabaseHandle: a resource's open database and its closing.
#include "Scripting/DatabaseHandle.h"

#include "Scripting/Databases.h"

namespace Tarnwell3D
{

CDatabaseHandle::CDatabaseHandle(CDatabases* registry, CResource* owner,
                                 std::shared_ptr<CDatabaseConnection> connection, bool bShared,
                                 ReflectedClass* reflectedClass)
    : m_pRegistry(registry), m_pOwner(owner), m_pConnection(std::move(connection)), m_bShared(bShared)
{
    SetReflectedClass(reflectedClass);
    m_pRegistry->AddHandle(this);
}

CDatabaseHandle::~CDatabaseHandle()
{
    Close(false);
}

void CDatabaseHandle::Close(bool bDropCallbacks)
{
    if (bDropCallbacks)
        *m_pDeliver = false;
    if (m_pRegistry != nullptr)
        m_pRegistry->RemoveHandle(this);
    m_pRegistry = nullptr;
    m_pOwner = nullptr;
    // Statements still queued keep a private connection open until they have run.
    m_pConnection.reset();
}

} // namespace Tarnwell3D
