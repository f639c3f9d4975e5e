// CHTTPMgr: the slot table, the easy handles' safe settings and the once-per-pass drive.
#include "Multiplayer/HTTPMgr.h"

#include <algorithm>

CHTTPRequest::~CHTTPRequest() = default;

// libcurl passes the piece as Count items of Size bytes, and CURLOPT_WRITEDATA supplies the
// request as pUser. The request's Write decides the return value. A pause reply is recorded so
// that the next Process resumes the transfer.
size_t CHTTPRequest::WriteCallback(char* pData, size_t Size, size_t Count, void* pUser)
{
    CHTTPRequest* pRequest = static_cast<CHTTPRequest*>(pUser);
    const size_t Written = pRequest->Write(pData, Size * Count);
    pRequest->m_bPaused = Written == CURL_WRITEFUNC_PAUSE;
    return Written;
}

CHTTPMgr::~CHTTPMgr()
{
    // Each live request is released without an OnCompleted call. Its easy handle leaves the
    // pending list or the multi handle and is freed. The multi handle is cleaned up last, after no
    // easy handle belongs to it.
    for (CHTTPRequest*& pRequest : m_Slots)
    {
        if (pRequest != nullptr)
        {
            Release(pRequest);
            pRequest = nullptr;
        }
    }
    if (m_pMulti != nullptr)
        curl_multi_cleanup(m_pMulti);
}

CURL* CHTTPMgr::MakeEasyHandle(CHTTPRequest* pRequest, const std::string& Url, const std::string& PostData)
{
    CURL* pEasy = curl_easy_init();
    if (pEasy == nullptr)
        return nullptr;
    curl_easy_setopt(pEasy, CURLOPT_URL, Url.c_str());
    if (!PostData.empty())
    {
        // The size is set before the copy so that libcurl copies exactly PostData.size() bytes,
        // which keeps a body with zero bytes inside whole.
        curl_easy_setopt(pEasy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(PostData.size()));
        curl_easy_setopt(pEasy, CURLOPT_COPYPOSTFIELDS, PostData.data()); // the script's text may go away
    }
    curl_easy_setopt(pEasy, CURLOPT_WRITEFUNCTION, CHTTPRequest::WriteCallback);
    curl_easy_setopt(pEasy, CURLOPT_WRITEDATA, pRequest);
    // CURLOPT_PRIVATE lets Finish get from a finished easy handle back to its request.
    curl_easy_setopt(pEasy, CURLOPT_PRIVATE, pRequest);
    curl_easy_setopt(pEasy, CURLOPT_USERAGENT, m_UserAgent.c_str());
    // Scripts reach only web servers, over verified TLS when it is https, and cannot be led
    // elsewhere (file:, a redirect loop, a peer that stalls the transfer for ever).
    curl_easy_setopt(pEasy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pEasy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(pEasy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_CABundle.empty())
        curl_easy_setopt(pEasy, CURLOPT_CAINFO, m_CABundle.c_str());
    curl_easy_setopt(pEasy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pEasy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(pEasy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(pEasy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(pEasy, CURLOPT_NOSIGNAL, 1L);
    return pEasy;
}

bool CHTTPMgr::Start(CHTTPRequest* pRequest, const std::string& Url, const std::string& PostData)
{
    // std::find returns the first null entry, so the lowest free slot is taken.
    CHTTPRequest** ppFree = std::find(std::begin(m_Slots), std::end(m_Slots), nullptr);
    if (ppFree == std::end(m_Slots))
    {
        delete pRequest;
        return false;
    }
    // The multi handle is made again on the first start after Process dropped it for being idle.
    // If it or the easy handle cannot be made, the request is deleted and false returned, as with
    // a full table.
    if (m_pMulti == nullptr)
        m_pMulti = curl_multi_init();
    CURL* pEasy = m_pMulti != nullptr ? MakeEasyHandle(pRequest, Url, PostData) : nullptr;
    if (pEasy == nullptr)
    {
        delete pRequest;
        return false;
    }
    *ppFree = pRequest;
    ++m_Used;
    pRequest->m_pMgr = this;
    pRequest->m_pEasy = pEasy;
    // The slot is the pointer difference: for example, the third entry gives 2. Finish clears
    // m_Slots at this index.
    pRequest->m_Slot = static_cast<size_t>(ppFree - m_Slots);
    if (m_bProcessing)
        m_Pending.push_back(pEasy); // libcurl forbids adding a handle from inside its callbacks
    else
        curl_multi_add_handle(m_pMulti, pEasy);
    return true;
}

void CHTTPMgr::Process()
{
    if (m_pMulti == nullptr)
        return;
    // With no transfer left, the multi handle is freed; the next Start makes a new one.
    if (m_Used == 0)
    {
        curl_multi_cleanup(m_pMulti);
        m_pMulti = nullptr;
        return;
    }
    // Handles queued during the previous pass are added before perform, so they start in this
    // pass.
    for (CURL* pEasy : m_Pending)
        curl_multi_add_handle(m_pMulti, pEasy);
    m_Pending.clear();
    for (CHTTPRequest* pRequest : m_Slots)
    {
        if (pRequest != nullptr && pRequest->m_bPaused)
        {
            pRequest->m_bPaused = false;
            curl_easy_pause(pRequest->m_pEasy, CURLPAUSE_CONT); // may deliver the held piece right here
        }
    }
    // While this flag is set, Start queues new handles instead of adding them, because OnCompleted
    // runs inside the loop below.
    m_bProcessing = true;
    int Running = 0;
    curl_multi_perform(m_pMulti, &Running);
    int Left = 0;
    while (CURLMsg* pMessage = curl_multi_info_read(m_pMulti, &Left))
    {
        if (pMessage->msg == CURLMSG_DONE)
            Finish(pMessage);
    }
    m_bProcessing = false;
}

void CHTTPMgr::Finish(CURLMsg* pMessage)
{
    CURL* pEasy = pMessage->easy_handle;
    const CURLcode Result = pMessage->data.result; // the message is gone once the handle is removed
    char* pPrivate = nullptr;
    curl_easy_getinfo(pEasy, CURLINFO_PRIVATE, &pPrivate);
    CHTTPRequest* pRequest = reinterpret_cast<CHTTPRequest*>(pPrivate);
    if (pRequest == nullptr)
        return;
    long ResponseCode = 0;
    // The status is read before the handle is freed; it stays 0 when no response arrived.
    curl_easy_getinfo(pEasy, CURLINFO_RESPONSE_CODE, &ResponseCode);
    curl_multi_remove_handle(m_pMulti, pEasy);
    curl_easy_cleanup(pEasy);
    // The handle is cleared before OnCompleted so the request never points at a freed handle. The
    // slot is freed only afterwards, so a Start made from OnCompleted takes a different slot.
    pRequest->m_pEasy = nullptr;
    pRequest->OnCompleted(Result, ResponseCode);
    m_Slots[pRequest->m_Slot] = nullptr;
    --m_Used;
    delete pRequest;
}

void CHTTPMgr::Release(CHTTPRequest* pRequest)
{
    // A handle still in m_Pending was never added to the multi handle. It is taken off the list
    // instead of being removed from the multi; either way it is freed afterwards.
    if (pRequest->m_pEasy != nullptr)
    {
        std::vector<CURL*>::iterator Queued = std::find(m_Pending.begin(), m_Pending.end(), pRequest->m_pEasy);
        if (Queued != m_Pending.end())
            m_Pending.erase(Queued);
        else
            curl_multi_remove_handle(m_pMulti, pRequest->m_pEasy);
        curl_easy_cleanup(pRequest->m_pEasy);
    }
    delete pRequest;
}
