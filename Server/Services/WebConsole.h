// CWebConsole: what the remote console's listener serves over plain HTTP besides the web folder:
// the operator's web console page at "/" (three files from the built-in archive, read once at
// start-up) and "/metrics", the monitor's Prometheus page, behind a bearer token ("metricstoken";
// empty turns the endpoint off). Set up on the main thread before the listener starts; then
// HandleRequest runs on CivetWeb's threads and only reads what was set up and the monitor's
// thread-safe page.
#pragma once

#include <string>
#include <vector>

#include "Network/CivetWeb.h"

// The source of the "/metrics" page: the server's monitor. GetMetricsText is called from
// CivetWeb's threads and must be safe there.
class IMetricsSource
{
public:
    virtual std::string GetMetricsText() const = 0;

protected:
    ~IMetricsSource() = default;
};

namespace Tarnwell3D
{
class CFileSystem;
}

class CWebConsole
{
public:
    // Reads the page's files from the file system; false (after a log line) when one is missing.
    bool LoadPage(Tarnwell3D::CFileSystem& FileSystem);
    // The source is borrowed and outlives the listener.
    void SetMetrics(const std::string& Token, const IMetricsSource* pSource);
    // Answers the request when it is one of ours and returns its status; 0 when it is not ours.
    int HandleRequest(mg_connection* pConnection) const;
    // Bytes of the page's files together, as a browser loads them on first visit.
    size_t GetPageBytes() const;

    // Whether the Authorization header value carries the token (compared in constant time).
    static bool IsAuthorised(const char* pszAuthorization, const std::string& Token);

private:
    struct tFile
    {
        std::string m_Path;
        std::string m_ContentType;
        std::string m_Body;
    };
    void SendFile(mg_connection* pConnection, const tFile& File) const;
    int SendMetrics(mg_connection* pConnection) const;

    std::vector<tFile> m_Files;
    std::string m_Token;
    const IMetricsSource* m_pMetrics = nullptr;
};
