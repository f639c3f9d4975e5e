// IDispatchHost: what the dispatch of client messages needs of the server it runs in: the
// settings record, the client table, admission, the element manager, client-created entities,
// the network-event and key-bind registries, and the server's chat and command entries. The game
// server implements it. Main thread only.
#pragma once

#include <cstddef>
#include <string>

class CClientAdmission;
class CGTAServerManager;
class CNetMachine;
class CNetMachines;
class CPeer2PeerSystem;
struct tServerSettings;

namespace Tarnwell3D
{
class CKeyBinds;
class CNetworkHandlers;
} // namespace Tarnwell3D

class IDispatchHost
{
public:
    virtual ~IDispatchHost() = default;

    virtual const tServerSettings& GetSettings() const = 0;
    virtual CNetMachines& GetMachines() = 0;
    virtual CClientAdmission& GetAdmission() = 0;
    virtual CGTAServerManager& GetElements() = 0;
    virtual CPeer2PeerSystem& GetPeer2Peer() = 0;
    virtual Tarnwell3D::CNetworkHandlers& GetNetworkHandlers() = 0;
    virtual Tarnwell3D::CKeyBinds& GetKeyBinds() = 0;
    // False when the client has used up its chat and command allowance for now.
    virtual bool TakeChatAllowance(CNetMachine* pClient) = 0;
    // A chat line and a slash command from the client, as the server's own entries take them.
    virtual void UserChat(CNetMachine* pClient, const char* pszText, size_t Length) = 0;
    virtual void PlayerCommand(CNetMachine* pClient, const std::string& Name, const std::string& Parameters) = 0;
};
