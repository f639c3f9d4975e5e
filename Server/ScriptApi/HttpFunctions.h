// The script side of outgoing HTTP: "httpGet" and the request that hands a transfer's body pieces
// and its end to the script's two functions. Registered by the server; main thread only.
#pragma once

#include "Engine/TarnwellReference.h"
#include "Multiplayer/HTTPMgr.h"

namespace Tarnwell3D
{
class CFunction;
class ReflectedNamespace;
} // namespace Tarnwell3D

class CHTTPRequestScript : public CHTTPRequest
{
public:
    // Holds both functions until the request is done or dropped.
    CHTTPRequestScript(Tarnwell3D::CFunction* pOnData, Tarnwell3D::CFunction* pOnCompleted);

    // The piece goes to the data function as bytes; a number it returns is taken as the count
    // written (anything but the piece's size stops the transfer), no number means all of it.
    size_t Write(const void* pData, size_t Size) override;
    // The completion function gets libcurl's result code and the HTTP status.
    void OnCompleted(CURLcode Result, long ResponseCode) override;

private:
    Tarnwell3D::Strong<Tarnwell3D::CFunction> m_pOnData;
    Tarnwell3D::Strong<Tarnwell3D::CFunction> m_pOnCompleted;
};

// httpGet(url, postData, onData, onCompleted) in the namespace, backed by the manager (borrowed,
// outlives the namespace's use).
void RegisterHttpFunctions(Tarnwell3D::ReflectedNamespace* pNamespace, CHTTPMgr* pMgr);
