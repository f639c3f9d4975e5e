// Test double of the public server-listing service: a WebSocket server on loopback, written on the
// CivetWeb library directly (not on the server's own WebSocket code), that records each upgrade
// request's sub-protocol and user agent and every message the announcer sends, decoded from the
// listing's framing (a base-128 message id, then the payload). It can send log lines back and drop
// the connection. Its callbacks run on CivetWeb's threads; the test's thread reads under the lock.
#pragma once

#include <civetweb.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CListingServiceDouble
{
public:
    struct tMessage
    {
        uint32_t m_Id;
        std::string m_Payload;
    };
    struct tVisit
    {
        std::string m_Protocol;
        std::string m_UserAgent;
    };

    CListingServiceDouble() = default;
    CListingServiceDouble(const CListingServiceDouble&) = delete;
    CListingServiceDouble& operator=(const CListingServiceDouble&) = delete;
    ~CListingServiceDouble() { Stop(); }

    // Listens on a free loopback port; false when it cannot.
    bool Start()
    {
        mg_init_library(0);
        const char* Options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "4", nullptr};
        mg_callbacks Callbacks = {};
        m_pContext = mg_start(&Callbacks, nullptr, Options);
        if (m_pContext == nullptr)
            return false;
        mg_set_websocket_handler(m_pContext, "/", OnConnect, OnReady, OnData, OnClose, this);
        return true;
    }
    void Stop()
    {
        if (m_pContext != nullptr)
            mg_stop(m_pContext);
        m_pContext = nullptr;
    }
    uint16_t GetPort() const
    {
        mg_server_port Ports[2] = {};
        return mg_get_server_ports(m_pContext, 2, Ports) > 0 ? static_cast<uint16_t>(Ports[0].port) : 0;
    }

    // The listing's log message: id 5, the level and the text.
    bool SendLog(uint32_t Level, const std::string& Text)
    {
        std::string Frame = Varint(5) + Varint(Level) + Varint(static_cast<uint32_t>(Text.size())) + Text;
        return SendRaw(Frame);
    }
    // Any bytes as one binary frame to the open connection.
    bool SendRaw(const std::string& Frame)
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        return m_pOpen != nullptr &&
               mg_websocket_write(m_pOpen, MG_WEBSOCKET_OPCODE_BINARY, Frame.data(), Frame.size()) > 0;
    }
    // Forgets what was recorded and accepts again; waits until the previous announcer has gone.
    bool Reset(std::chrono::milliseconds Timeout)
    {
        std::unique_lock<std::mutex> Guard(m_Mutex);
        m_Messages.clear();
        m_Visits.clear();
        m_bRefusing = false;
        return m_Changed.wait_for(Guard, Timeout, [&] { return m_pOpen == nullptr; });
    }
    // While refusing, every upgrade request fails its handshake.
    void SetRefusing(bool bRefusing)
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        m_bRefusing = bRefusing;
    }
    // Ends the open connection from the service's side.
    void Drop()
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        if (m_pOpen != nullptr)
            mg_websocket_write(m_pOpen, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
    }

    // Waits until Predicate (called under the lock) holds; false on timeout.
    template <typename TPredicate> bool WaitUntil(TPredicate Predicate, std::chrono::milliseconds Timeout)
    {
        std::unique_lock<std::mutex> Guard(m_Mutex);
        return m_Changed.wait_for(Guard, Timeout, [&] { return Predicate(); });
    }
    bool WaitForMessages(size_t Count, std::chrono::milliseconds Timeout)
    {
        return WaitUntil([&] { return m_Messages.size() >= Count; }, Timeout);
    }
    bool WaitForVisits(size_t Count, std::chrono::milliseconds Timeout)
    {
        return WaitUntil([&] { return m_Visits.size() >= Count; }, Timeout);
    }
    bool WaitForOpen(bool bOpen, std::chrono::milliseconds Timeout)
    {
        return WaitUntil([&] { return (m_pOpen != nullptr) == bOpen; }, Timeout);
    }
    std::vector<tMessage> GetMessages()
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        return m_Messages;
    }
    std::vector<tVisit> GetVisits()
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        return m_Visits;
    }

    static std::string Varint(uint32_t Value)
    {
        std::string Bytes;
        for (; Value >= 0x80; Value >>= 7)
            Bytes.push_back(static_cast<char>(Value | 0x80));
        Bytes.push_back(static_cast<char>(Value));
        return Bytes;
    }

private:
    static CListingServiceDouble* Self(void* pData) { return static_cast<CListingServiceDouble*>(pData); }
    static std::string Header(const mg_connection* pConnection, const char* pszName)
    {
        const char* pszValue = mg_get_header(pConnection, pszName);
        return pszValue != nullptr ? pszValue : "";
    }

    static int OnConnect(const mg_connection* pConnection, void* pData)
    {
        CListingServiceDouble* pSelf = Self(pData);
        std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
        pSelf->m_Visits.push_back(
            tVisit{Header(pConnection, "Sec-WebSocket-Protocol"), Header(pConnection, "User-Agent")});
        pSelf->m_Changed.notify_all();
        return pSelf->m_bRefusing || pSelf->m_pOpen != nullptr ? 1 : 0; // one announcer at a time
    }
    static void OnReady(mg_connection* pConnection, void* pData)
    {
        CListingServiceDouble* pSelf = Self(pData);
        std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
        pSelf->m_pOpen = pConnection;
        pSelf->m_Changed.notify_all();
    }
    static int OnData(mg_connection*, int Flags, char* pData, size_t Length, void* pUser)
    {
        if ((Flags & 0x0F) == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE)
            return 0;
        if ((Flags & 0x0F) != MG_WEBSOCKET_OPCODE_BINARY)
            return 1;
        CListingServiceDouble* pSelf = Self(pUser);
        tMessage Message{0, std::string()};
        size_t Offset = 0;
        for (int Shift = 0; Offset < Length && Shift < 35; Shift += 7)
        {
            const uint8_t Byte = static_cast<uint8_t>(pData[Offset++]);
            Message.m_Id |= uint32_t(Byte & 0x7F) << Shift;
            if ((Byte & 0x80) == 0)
                break;
        }
        Message.m_Payload.assign(pData + Offset, Length - Offset);
        std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
        pSelf->m_Messages.push_back(Message);
        pSelf->m_Changed.notify_all();
        return 1;
    }
    static void OnClose(const mg_connection* pConnection, void* pData)
    {
        CListingServiceDouble* pSelf = Self(pData);
        std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
        if (pSelf->m_pOpen == pConnection)
            pSelf->m_pOpen = nullptr;
        pSelf->m_Changed.notify_all();
    }

    mg_context* m_pContext = nullptr;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    mg_connection* m_pOpen = nullptr;
    bool m_bRefusing = false;
    std::vector<tMessage> m_Messages;
    std::vector<tVisit> m_Visits;
};
