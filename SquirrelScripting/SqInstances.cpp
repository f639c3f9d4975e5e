// Wrapping instances: linking a native object to an instance and letting go of it again.
#include "SquirrelScripting/SqInstances.h"

namespace Tarnwell3D
{

CSqScriptReference* CSqScriptReference::Get(CBaseObject* object)
{
    // The record is made and hung on the object only on first use; later calls return the same
    // record.
    auto* record = static_cast<CSqScriptReference*>(object->GetSqScriptReference());
    if (!record)
    {
        record = new CSqScriptReference();
        object->AddSqScriptReference(record);
    }
    return record;
}

void LinkInstance(CSqScripting* vm, HSQUIRRELVM thread, SQInteger index, CBaseObject* object)
{
    // Each instance gets its own link, freed by the release hook when Squirrel frees the instance.
    // sq_getstackobj copies the instance handle without taking a reference.
    auto* link = new tSqInstanceLink(object);
    sq_setinstanceup(thread, index, link);
    sq_setreleasehook(thread, index, ReleaseInstance);
    CSqScriptReference* record = CSqScriptReference::Get(object);
    record->m_pLink = link;
    record->m_pVM = vm;
    sq_getstackobj(thread, index, &record->m_Instance);
}

SQInteger ReleaseInstance(SQUserPointer pointer, SQInteger)
{
    auto* link = static_cast<tSqInstanceLink*>(pointer);
    CBaseObject* object = link ? link->m_Link.Held() : nullptr;
    if (object)
    {
        auto* record = static_cast<CSqScriptReference*>(object->GetSqScriptReference());
        // The record is cleared only if it still names this link, since a newer instance may
        // already have replaced it.
        if (record && record->m_pLink == link)
        {
            record->m_pLink = nullptr;
            record->m_pVM = nullptr;
        }
    }
    delete link; // gives the counted reference back
    return 1;
}

} // namespace Tarnwell3D
