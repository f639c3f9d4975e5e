// Test helper: a small HTTP endpoint of our own on loopback (CivetWeb) for the HTTP client's tests:
// "/hello" a fixed body, "/echo" the method and body back, "/big" 256 KiB, "/redirect" to
// "/hello", "/loop" to itself. Requests are answered on CivetWeb's threads; start and stop on the
// test's thread.
#pragma once

#include <cstring>
#include <string>

#include "Network/CivetWeb.h"

class CHTTPEndpoint
{
public:
    static constexpr size_t kBigSize = 256 * 1024;

    bool Start()
    {
        if (!m_Web.Start("127.0.0.1", 0, 4))
            return false;
        m_Web.SetRequestHandler("/hello", Hello, nullptr);
        m_Web.SetRequestHandler("/echo", Echo, nullptr);
        m_Web.SetRequestHandler("/big", Big, nullptr);
        m_Web.SetRequestHandler("/redirect", Redirect, const_cast<char*>("/hello"));
        m_Web.SetRequestHandler("/loop", Redirect, const_cast<char*>("/loop"));
        return true;
    }
    std::string Url(const std::string& Path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_Web.GetPort()) + Path;
    }

private:
    static int Send(mg_connection* pConnection, const std::string& Body)
    {
        mg_printf(pConnection, "HTTP/1.1 200 OK\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n", Body.size());
        mg_write(pConnection, Body.data(), Body.size());
        return 200;
    }
    static int Hello(mg_connection* pConnection, void*) { return Send(pConnection, "hello body"); }
    static int Echo(mg_connection* pConnection, void*)
    {
        std::string Body = mg_get_request_info(pConnection)->request_method;
        Body += " ";
        char Buffer[4096];
        for (int Read; (Read = mg_read(pConnection, Buffer, sizeof(Buffer))) > 0;)
            Body.append(Buffer, static_cast<size_t>(Read));
        return Send(pConnection, Body);
    }
    static int Big(mg_connection* pConnection, void*) { return Send(pConnection, std::string(kBigSize, 'b')); }
    static int Redirect(mg_connection* pConnection, void* pTarget)
    {
        mg_printf(pConnection, "HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                  static_cast<const char*>(pTarget));
        return 302;
    }

    CCivetWeb m_Web;
};
