// CManager: what the resource manager asks of the world a resource lives in: loading a map file's
// elements for a resource and removing everything a stopping resource made. The server's element
// manager implements it; the resource manager borrows it. Main thread only.
#pragma once

namespace Tarnwell3D
{

class CElementChunk;
class CResource;

class CManager
{
public:
    virtual ~CManager() = default;

    // Creates the map's elements, owned by the resource. False fails the resource's start.
    virtual bool LoadMap(const CElementChunk*, CResource*) { return true; }
    // Destroys what the resource made in the world while it ran.
    virtual void RemoveThingsAssociatedWithResource(CResource*) {}
};

} // namespace Tarnwell3D
