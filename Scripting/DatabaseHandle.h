// CDatabaseHandle: what openDatabase gives a script, the native object behind the script class
// "Database". It is one resource's view of a connection: its own file's (closed with the handle)
// or a named connection of server.xml (shared, left open for other resources). The registry
// (CDatabases) knows every open handle and closes a resource's handles when it stops.
// Main thread only.
#pragma once

#include <memory>

#include "Engine/TarnwellReference.h"
#include "Scripting/Database/DatabaseConnection.h"

namespace Tarnwell3D
{

class CDatabases;
class CResource;

class CDatabaseHandle : public CBaseObject
{
public:
    // The registry and the resource are borrowed until Close.
    CDatabaseHandle(CDatabases* registry, CResource* owner, std::shared_ptr<CDatabaseConnection> connection,
                    bool bShared, ReflectedClass* reflectedClass);
    ~CDatabaseHandle() override;

    CResource* GetOwner() const { return m_pOwner; }
    // Null once closed.
    const std::shared_ptr<CDatabaseConnection>& GetConnection() const { return m_pConnection; }
    bool IsShared() const { return m_bShared; }
    // Whether callbacks of statements started through this handle still run: false once the
    // resource that opened it stopped. Shared with those statements.
    const std::shared_ptr<bool>& GetDeliveryFlag() const { return m_pDeliver; }
    int64_t GetLastInsertId() const { return m_LastInsertId; }
    void SetLastInsertId(int64_t id) { m_LastInsertId = id; }

    // Detaches from the connection; statements already queued still run. With bDropCallbacks
    // (the resource stops) their callbacks never run.
    void Close(bool bDropCallbacks);

private:
    CDatabases* m_pRegistry;
    CResource* m_pOwner;
    std::shared_ptr<CDatabaseConnection> m_pConnection;
    bool m_bShared;
    std::shared_ptr<bool> m_pDeliver = std::make_shared<bool>(true);
    int64_t m_LastInsertId = 0;
};

} // namespace Tarnwell3D
