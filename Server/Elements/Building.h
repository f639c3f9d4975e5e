// CServerBuilding: a static entity; its records are the entity's. Owned by the element manager once
// registered; main thread only.
#pragma once

#include "Server/Elements/Entity.h"

class CServerBuilding : public CServerEntity
{
public:
    explicit CServerBuilding(CNetObjectMgr* manager) : CServerEntity(manager, ELEMENT_BUILDING) {}
};
