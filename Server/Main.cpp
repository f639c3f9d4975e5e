// The process entry of the dedicated server: builds the engine context and the server, reads the
// command line and server.xml, starts the server, runs the main loop and tears everything down.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <curl/curl.h>
#include <enet/enet.h>
#include <memory>
#include <string>

#include "Engine/Context.h"
#include "Engine/Diagnostics.h"
#include "Engine/OS.h"
#include "Server/App/CommandLineOptions.h"
#include "Server/App/ExceptionReport.h"
#include "Server/ServerComposition.h"
#include "Server/App/KeyPress.h"

using namespace Tarnwell3D;

namespace
{
// The server the interrupt handler stops; set while the server exists.
CBaseServer* g_pServer = nullptr;

// Runs inside the SIGINT handler: Signal() only touches lock-free atomics and sem_post.
void StopServer()
{
    g_pServer->GetStopSignal().Signal();
}

// Points the interrupt handler at the server for as long as the guard lives, so that an interrupt
// never reaches a destroyed server, however the entry is left.
class CInterruptGuard
{
public:
    explicit CInterruptGuard(CBaseServer* pServer)
    {
        g_pServer = pServer;
        OS::InstallInterruptHandler(StopServer);
    }
    ~CInterruptGuard()
    {
        OS::InstallInterruptHandler(nullptr);
        g_pServer = nullptr;
    }
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;
};

// Everything from building the context to the end of shutdown. Returns the exit status.
int RunServer(int argc, char** argv)
{
    Context TheContext;
    srand(static_cast<unsigned>(time(nullptr)));
    TheContext.AddUserAgent((std::string("Brindle/") + CBaseServer::kVersion).c_str());

    std::unique_ptr<CGTAServer> pServer = ComposeServer(&TheContext);
    CInterruptGuard Interrupts(pServer.get());

    CCommandLineOptions Options;
    Options.Parse(argc, argv);
    const bool bStarted = pServer->LoadConfig(Options.m_ConfigPath.c_str()) && pServer->ApplyCommandLine(Options) &&
                          pServer->StartServer();
    if (!bStarted)
    {
        WaitForKeyPress();
        return 1;
    }

    pServer->RunStartupCommandFile();
    if (Options.m_bDumpDoc)
        pServer->ConsoleCommand("/dumpdoc");
    if (!Options.m_bNoInput && !pServer->StartInputThread())
        Context::LogWarn("The console input thread could not start: console commands are off");
    pServer->MainLoop();
    pServer->ShutDown();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    g_bAsserts = false;
    curl_global_init(CURL_GLOBAL_ALL);
    atexit(curl_global_cleanup);
    atexit(enet_deinitialize); // the transport initialises ENet once, when it is first built
    // Console lines reach a pipe or a file as they are logged, not when a buffer fills.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN); // a closed console pipe or socket must not end the server
    OS::Initialise();
    return CallReportingExceptions([argc, argv]() { return RunServer(argc, argv); });
}
