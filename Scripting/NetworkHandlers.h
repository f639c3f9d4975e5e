// CNetworkHandlers: the registry of network-event handlers: named messages with script values
// that server and client scripts send each other. Handlers are keyed by the CRC-32 of the
// lower-cased name, run in registration order and receive the sending client first (when the
// pass-source flag is set). It also builds and sends the server's own network events and reads
// the clients'. The resource manager owns it; main thread only. Handlers may add or remove
// handlers, themselves included, while a dispatch runs: removal is then deferred to its end.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Engine/ArgumentArray.h"
#include "Engine/TarnwellReference.h"

class CNetMachine;
class CNetObjectMgr;

namespace Tarnwell3D
{

class CFunction;
class CNetworkHandlers;
class CResource;
class CScripting;
class Stream;

class CNetworkHandler
{
public:
    // `resource` is null for a native handler.
    explicit CNetworkHandler(CResource* resource) : m_pResource(resource) {}
    virtual ~CNetworkHandler() = default;
    CNetworkHandler(const CNetworkHandler&) = delete;
    CNetworkHandler& operator=(const CNetworkHandler&) = delete;

    virtual void Execute(CBaseObject* source, const char* name, const CArgumentArray& arguments) = 0;

    CResource* GetResource() const { return m_pResource; }
    // The registry holding the handler; null before it is added.
    CNetworkHandlers* GetRegistry() const { return m_pRegistry; }
    uint32_t GetKey() const { return m_Key; }
    bool IsRemoved() const { return m_bRemoved; }

private:
    friend class CNetworkHandlers;
    bool m_bRemoved = false;
    CNetworkHandlers* m_pRegistry = nullptr;
    CResource* m_pResource;
    uint32_t m_Key = 0;
};

// A script function registered with addNetworkHandler; its result is ignored.
class CScriptNetworkHandler : public CNetworkHandler
{
public:
    CScriptNetworkHandler(CResource* resource, CFunction* function);
    void Execute(CBaseObject* source, const char* name, const CArgumentArray& arguments) override;

private:
    Strong<CFunction> m_pFunction;
};

class CNetworkHandlers
{
public:
    CNetworkHandlers() = default;
    // Deletes every handler; the registry must not be dispatching then.
    ~CNetworkHandlers();
    CNetworkHandlers(const CNetworkHandlers&) = delete;
    CNetworkHandlers& operator=(const CNetworkHandlers&) = delete;

    // Raises the dispatch depth for its lifetime; at depth 0 again the deferred removals run.
    class Iteration
    {
    public:
        explicit Iteration(CNetworkHandlers& registry) : m_Registry(registry) { ++m_Registry.m_Iterating; }
        ~Iteration();
        Iteration(const Iteration&) = delete;
        Iteration& operator=(const Iteration&) = delete;

    private:
        CNetworkHandlers& m_Registry;
    };

    // The key of a name: CRC-32 of the name folded to lower case.
    static uint32_t GetKey(const char* name);

    // When set, handlers receive the sending client as their first argument (the server sets it).
    void SetPassSource(bool passSource) { m_bPassSource = passSource; }
    bool IsPassSource() const { return m_bPassSource; }
    // The element manager through which events are sent and element ids are resolved; borrowed,
    // null while there is none (nothing is sent then, and element values read as null).
    void SetNetwork(CNetObjectMgr* network) { m_pNetwork = network; }

    // Takes ownership of the handler.
    void AddNetworkHandler(CNetworkHandler* handler, const char* name);
    void AddNetworkHandler(CResource* resource, CFunction* function, const char* name);
    // Each returns how many handlers were removed (or marked for removal while dispatching).
    bool RemoveNetworkHandler(CNetworkHandler* handler);
    // The resource's handlers of the name; every handler of the name when resource is null.
    size_t RemoveNetworkHandler(const char* name, CResource* resource);
    size_t RemoveNetworkHandler(uint32_t key, CResource* resource);
    size_t RemoveHandlers();
    size_t RemoveHandlers(CResource* resource);

    // Runs the handlers of the name, in order; returns how many ran.
    size_t Trigger(CBaseObject* source, const char* name, const CArgumentArray& arguments);
    size_t Trigger(CBaseObject* source, uint32_t key, const char* name, const CArgumentArray& arguments);

    // PACKET_NETWORK_EVENT to the client (nothing for the console), or to every connected peer
    // when client is null. False when the arguments cannot be encoded (nothing is sent).
    bool Send(CNetMachine* client, const char* name, const CArgumentArray& arguments);
    // A client's PACKET_NETWORK_EVENT: element values are read as the manager's elements (an
    // unknown id reads as null); the handlers get the sender. Unreadable arguments and events no
    // handler took are logged.
    void Receive(CNetMachine* sender, Stream* payload);

    // addNetworkHandler, removeNetworkHandler and triggerNetworkEvent in the global namespace.
    void RegisterFunctions(CScripting* scripting);

    size_t GetHandlerCount() const;

private:
    void Remove(CNetworkHandler* handler);
    void FinishedIterating();

    bool m_bPassSource = false;
    CNetObjectMgr* m_pNetwork = nullptr;
    int m_Iterating = 0;
    bool m_bRemovalPending = false;
    std::unordered_map<uint32_t, std::vector<CNetworkHandler*>> m_Handlers;
};

} // namespace Tarnwell3D
