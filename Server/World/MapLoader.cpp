// CGTAServerManager: loading a resource's map: the vehicles and pickups among the root's
// children become elements owned by the resource; every other child is skipped. Clients learn of
// them by streaming. A map placing something at a position that is not a finite number gets a
// warning and that element is left out.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "Engine/Context.h"
#include "Engine/ElementChunk.h"
#include "Scripting/Resource.h"
#include "Server/Elements/Pickup.h"
#include "Server/Elements/Vehicle.h"
#include "Server/World/GTAServerManager.h"

using namespace Tarnwell3D;

namespace
{
constexpr float kPi = 3.14159265358979323846f;

const char* NameOf(const CResource* pResource)
{
    return pResource != nullptr ? pResource->GetName().c_str() : "?";
}

// One axis: the long attribute when present, else the short one, else 0.
float ReadAxis(const CElementChunk* pElement, const char* pszLong, const char* pszShort)
{
    float Value = 0.0f;
    if (!pElement->GetFloatAttribute(pszLong, &Value))
        pElement->GetFloatAttribute(pszShort, &Value);
    return Value;
}

// False, after a warning, when a coordinate is not a finite number.
bool ReadMapPosition(const CElementChunk* pElement, CResource* pResource, CVector3D& Position)
{
    Position =
        CVector3D(ReadAxis(pElement, "posX", "x"), ReadAxis(pElement, "posY", "y"), ReadAxis(pElement, "posZ", "z"));
    if (std::isfinite(Position.x) && std::isfinite(Position.y) && std::isfinite(Position.z))
        return true;
    Context::LogWarn("Map of resource %s: a %s with a position that is not a finite number was skipped",
                     NameOf(pResource), pElement->Value());
    return false;
}

// Degrees from "angle", else from "rotZ", else 0; returned in radians.
float ReadHeading(const CElementChunk* pElement)
{
    float Degrees = 0.0f;
    if (!pElement->GetFloatAttribute("angle", &Degrees))
        pElement->GetFloatAttribute("rotZ", &Degrees);
    return std::isfinite(Degrees) ? Degrees / 180.0f * kPi : 0.0f;
}
} // namespace

bool CGTAServerManager::LoadMap(const CElementChunk* pRoot, CResource* pResource)
{
    if (pRoot == nullptr)
        return true;
    for (const CElementChunk* pChild = pRoot->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        const bool bVehicle = strcasecmp(pChild->Value(), "vehicle") == 0;
        const bool bPickup = strcasecmp(pChild->Value(), "pickup") == 0;
        CVector3D Position;
        if ((!bVehicle && !bPickup) || !ReadMapPosition(pChild, pResource, Position))
            continue;
        int Model = 0;
        const bool bModel = pChild->GetInt32Attribute("model", &Model);
        Strong<CNetObject> pElement = Strong<CNetObject>::Adopt(Create(bVehicle ? ELEMENT_VEHICLE : ELEMENT_PICKUP));
        pElement->SetResource(pResource);
        if (bVehicle)
        {
            auto* pVehicle = static_cast<CServerVehicle*>(pElement.Get());
            CMatrix4x4 Matrix = CMatrix4x4::Identity();
            Matrix.SetHeading(ReadHeading(pChild));
            Matrix.SetPosition(Position);
            pVehicle->SetMatrix(Matrix);
            if (bModel)
                pVehicle->SetModelIndex(Model); // also rolls the model's colours
        }
        else
        {
            auto* pPickup = static_cast<CServerPickup*>(pElement.Get());
            pPickup->SetPosition(Position);
            if (bModel)
                pPickup->SetModel(Model);
        }
        if (!RegisterNetObject(pElement))
            Context::LogWarn("Map of resource %s: no room for more elements", NameOf(pResource));
    }
    return true;
}
