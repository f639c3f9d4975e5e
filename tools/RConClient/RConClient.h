// CRConClient: the operator's side of the remote console: a WebSocket connection (CivetWeb's
// client) that logs in, sends console lines and collects the server's replies. Used by the
// brindle-rcon tool and by the end-to-end tests. Replies arrive on CivetWeb's reader thread and
// wait in a queue; every method belongs to one caller thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct mg_connection;

namespace RConClient
{
using Bytes = std::vector<uint8_t>;

struct tReply
{
    uint32_t m_Id = 0;   // 1 log line, 2 login result
    uint8_t m_Value = 0; // the log level, or 1 accepted / 0 refused
    std::string m_Text;  // the log line's text
};

// One message as the server expects it: the byte 0x86, the magic, the id, then the text with its
// 7-bit encoded length.
Bytes EncodeMessage(uint32_t Id, const std::string& Text);
// Reads a server message (magic, id, payload); false when it is malformed.
bool DecodeReply(const uint8_t* pData, size_t Length, tReply& Reply);

class CRConClient
{
public:
    CRConClient() = default;
    CRConClient(const CRConClient&) = delete;
    CRConClient& operator=(const CRConClient&) = delete;
    ~CRConClient() { Close(); }

    // Connects and completes the WebSocket handshake; false with the reason in Error.
    bool Connect(const std::string& Host, uint16_t Port, std::string& Error);
    bool SendAuth(const std::string& Password) { return SendRaw(EncodeMessage(2, Password)); }
    bool SendCommand(const std::string& Line) { return SendRaw(EncodeMessage(1, Line)); }
    // Any bytes as one binary frame (tests send malformed ones).
    bool SendRaw(const Bytes& Frame);
    // The next reply, waiting up to TimeoutMs; false when none came (or the connection closed).
    bool WaitForReply(tReply& Reply, int TimeoutMs);
    // True once the server has closed the connection (waits up to TimeoutMs for it).
    bool WaitForClose(int TimeoutMs);
    void Close();

private:
    static int OnData(mg_connection* pConnection, int Flags, char* pData, size_t Length, void* pUser);
    static void OnClose(const mg_connection* pConnection, void* pUser);

    mg_connection* m_pConnection = nullptr;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<tReply> m_Replies;
    bool m_bClosed = false;
};
} // namespace RConClient
