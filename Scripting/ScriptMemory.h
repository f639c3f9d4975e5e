// The script memory budget: how much memory one resource's scripts may hold in one engine
// (server.xml "scriptmemory", megabytes; 0 turns it off). CScriptMemory is the facade's setting;
// CScriptMemoryAccount is what one environment holds against it. An engine's allocator hook
// charges each allocation made for an environment to its account and refuses growth past the
// limit, so the script gets the engine's out-of-memory error; the account then reads as exceeded
// and the resource manager stops the resource. Main thread only (every allocator hook runs there).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

class CScriptMemory
{
public:
    static constexpr uint32_t kDefaultLimitMegabytes = 128;

    void SetLimitMegabytes(uint32_t megabytes) { m_LimitBytes = static_cast<size_t>(megabytes) << 20; }
    uint32_t GetLimitMegabytes() const { return static_cast<uint32_t>(m_LimitBytes >> 20); }
    // 0: no limit.
    size_t GetLimitBytes() const { return m_LimitBytes; }

private:
    size_t m_LimitBytes = static_cast<size_t>(kDefaultLimitMegabytes) << 20;
};

// Blocks an engine allocated for one environment. The account outlives the environment while any
// of its blocks lives (a string or table another resource kept): Close() hands it over to its
// last block, whose Refund deletes it.
class CScriptMemoryAccount
{
public:
    CScriptMemoryAccount() = default;
    CScriptMemoryAccount(const CScriptMemoryAccount&) = delete;
    CScriptMemoryAccount& operator=(const CScriptMemoryAccount&) = delete;

    // Adds `bytes`; false, charging nothing and marking the account exceeded, when that would
    // pass `limitBytes` (0: no limit).
    bool Charge(size_t bytes, size_t limitBytes);
    // Takes back bytes of a block that shrank or was freed. Deletes a closed account that holds
    // nothing more: the caller must not touch it afterwards.
    void Refund(size_t bytes);
    // The environment is gone: delete now when nothing is held, otherwise at the last Refund.
    void Close();

    size_t GetUsed() const { return m_Used; }
    bool IsExceeded() const { return m_bExceeded; }

private:
    ~CScriptMemoryAccount() = default;

    size_t m_Used = 0;
    bool m_bExceeded = false;
    bool m_bClosed = false;
};

} // namespace Tarnwell3D
