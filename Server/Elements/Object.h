// CServerObject: a movable world object; its records are the physical entity's. Owned by the element
// manager once registered; main thread only.
#pragma once

#include "Server/Elements/Physical.h"

class CServerObject : public CServerPhysical
{
public:
    explicit CServerObject(CNetObjectMgr* manager) : CServerPhysical(manager, ELEMENT_OBJECT) {}
};
