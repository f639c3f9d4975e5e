// How a Squirrel instance wraps a native object. The instance's user pointer is a
// tSqInstanceLink: a counted reference read through a weak slot (null once native code destroys
// the object); the release hook drops both. CSqScriptReference, hung
// on the object, remembers the object's current instance (without a reference) so the same
// object always reaches scripts as the same instance. Main thread only.
#pragma once

#include "Engine/TarnwellReference.h"
#include "Scripting/WrapperLink.h"
#include "Squirrel/squirrel.h"

namespace Tarnwell3D
{

class CSqScripting;

struct tSqInstanceLink
{
    explicit tSqInstanceLink(CBaseObject* object) : m_Link(object) {}

    CWrapperLink m_Link;
};

class CSqScriptReference : public IUserData
{
public:
    // The object's record, made on first use.
    static CSqScriptReference* Get(CBaseObject* object);

    // The instance's link and handle while the instance lives; the link is null otherwise.
    tSqInstanceLink* m_pLink = nullptr;
    HSQOBJECT m_Instance{};
    CSqScripting* m_pVM = nullptr;
};

// Gives the instance at `index` a new link to `object` (taking a reference for it) and remembers
// it as the object's instance.
void LinkInstance(CSqScripting* vm, HSQUIRRELVM thread, SQInteger index, CBaseObject* object);
// The release hook of every wrapping instance.
SQInteger ReleaseInstance(SQUserPointer link, SQInteger size);

} // namespace Tarnwell3D
