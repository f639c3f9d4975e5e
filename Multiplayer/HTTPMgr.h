// CHTTPMgr: outgoing HTTP(S) transfers started by scripts, run by libcurl's multi interface without
// ever blocking, and finished once per main-loop pass in Process(): body pieces and completions
// reach their requests only there. At most kSlots transfers at once, slots reused lowest first.
// Only http and https, TLS peer and host verified, at most kMaxRedirects redirects, a connect
// time-out and a low-speed cut-off. Owned by the server; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <string>
#include <vector>

class CHTTPMgr;

// One transfer. Owned by the manager from Start until it is done (or the manager goes).
class CHTTPRequest
{
public:
    CHTTPRequest() = default;
    CHTTPRequest(const CHTTPRequest&) = delete;
    CHTTPRequest& operator=(const CHTTPRequest&) = delete;
    virtual ~CHTTPRequest();

    // A piece of the body. Returning anything but Size ends the transfer with CURLE_WRITE_ERROR;
    // CURL_WRITEFUNC_PAUSE holds it until the next Process, when the same piece comes again.
    virtual size_t Write(const void* pData, size_t Size) = 0;
    // The end: libcurl's result (CURLE_OK for success) and the HTTP status (0 when none came).
    virtual void OnCompleted(CURLcode Result, long ResponseCode) = 0;

private:
    friend class CHTTPMgr;
    static size_t WriteCallback(char* pData, size_t Size, size_t Count, void* pUser);

    CHTTPMgr* m_pMgr = nullptr;
    CURL* m_pEasy = nullptr; // null once finished
    size_t m_Slot = 0;
    bool m_bPaused = false;
};

class CHTTPMgr
{
public:
    static constexpr size_t kSlots = 1024;
    static constexpr long kMaxRedirects = 30;
    static constexpr long kConnectTimeoutSeconds = 30;
    // A transfer slower than kLowSpeedBytes a second for kLowSpeedSeconds is given up.
    static constexpr long kLowSpeedBytes = 1;
    static constexpr long kLowSpeedSeconds = 60;

    explicit CHTTPMgr(std::string UserAgent) : m_UserAgent(std::move(UserAgent)) {}
    CHTTPMgr(const CHTTPMgr&) = delete;
    CHTTPMgr& operator=(const CHTTPMgr&) = delete;
    // Drops every running transfer; no completion is reported.
    ~CHTTPMgr();

    // Takes ownership of pRequest and starts fetching Url: a POST of PostData (copied) when it is
    // not empty, else a GET. False, the request deleted and nothing called, when every slot is in
    // use. A start from inside a request's callback is queued and begins after the callback.
    bool Start(CHTTPRequest* pRequest, const std::string& Url, const std::string& PostData);
    // Advances every transfer once and finishes those that are done.
    void Process();
    size_t GetActiveCount() const { return m_Used; }
    // For certificate tests: an extra CA bundle to trust (empty for the system's only).
    void SetCABundle(std::string Path) { m_CABundle = std::move(Path); }

private:
    CURL* MakeEasyHandle(CHTTPRequest* pRequest, const std::string& Url, const std::string& PostData);
    void Finish(CURLMsg* pMessage);
    void Release(CHTTPRequest* pRequest);

    std::string m_UserAgent;
    std::string m_CABundle;
    CURLM* m_pMulti = nullptr;
    CHTTPRequest* m_Slots[kSlots] = {};
    size_t m_Used = 0;
    bool m_bProcessing = false;
    std::vector<CURL*> m_Pending; // made inside a callback, added after it
};
