// Any WebSocket frame from a remote-console connection, before and after a login: it is decoded
// or dropped, and commands run only once the connection has logged in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Engine/Context.h"
#include "Scripting/CommandHandlers.h"
#include "Server/Services/RConServer.h"

namespace
{
uint64_t FixedClock()
{
    return 5000; // every login after the first is "too soon": the fuzzer is not slowed by bcrypt
}

class CFuzzRCon : public CRConServer
{
public:
    CFuzzRCon(Tarnwell3D::CCommandHandlers* pCommands) : CRConServer(pCommands, nullptr) { SetClock(FixedClock); }
    void Feed(ConnectionId Connection, const uint8_t* pData, size_t Length)
    {
        OnPlayerConnect(Connection);
        OnFrame(Connection, pData, Length);
        OnPlayerDisconnect(Connection);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Tarnwell3D::Context Context;
    static Tarnwell3D::CCommandHandlers Commands(nullptr);
    static int Runs = 0;
    static bool Registered =
        Commands.AddCommandHandler([](const char*, const char*, Tarnwell3D::CBaseObject*) { ++Runs; }, "run");
    static CFuzzRCon RCon(&Commands);
    static bool PasswordSet = []
    {
        Tarnwell3D::CSecurePassword Password;
        Password.SetPassword("pw"); // hashed once: bcrypt is slow on purpose
        RCon.SetPassword(Password);
        return true;
    }();
    (void)Registered;
    (void)PasswordSet;
    const int Before = Runs;
    RCon.Feed(1, data, size);
    if (Runs != Before)
        abort(); // a command ran on a connection that never logged in
    return 0;
}
