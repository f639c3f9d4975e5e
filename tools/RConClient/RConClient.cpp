// CRConClient: message encoding and the CivetWeb client connection.
#include "tools/RConClient/RConClient.h"

#include <algorithm>
#include <chrono>
#include <civetweb.h>

namespace RConClient
{
namespace
{
const uint8_t kMagic[4] = {0x02, 0x34, 0x52, 0x54};

// Little-endian: the id 1 becomes 01 00 00 00.
void PutUInt32(Bytes& Out, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// Part of the reply after the id: a 7-bit encoded length and that many bytes.
bool ReadText(const uint8_t* pData, size_t Length, size_t& Position, std::string& Text)
{
    // Size is 64-bit, so five 7-bit groups (35 bits) fit before it is checked against the bytes
    // that remain.
    uint64_t Size = 0;
    for (int Shift = 0; Shift < 35; Shift += 7)
    {
        if (Position >= Length)
            return false;
        const uint8_t Byte = pData[Position++];
        Size |= uint64_t(Byte & 0x7F) << Shift;
        if ((Byte & 0x80) == 0)
        {
            // Position is at most Length here, so Length - Position cannot wrap, and comparing
            // this way avoids overflowing Position + Size.
            if (Size > Length - Position)
                return false;
            Text.assign(reinterpret_cast<const char*>(pData + Position), Size);
            Position += Size;
            return true;
        }
    }
    return false;
}
} // namespace

Bytes EncodeMessage(uint32_t Id, const std::string& Text)
{
    // Outgoing messages start with 0x86 before the magic, but DecodeReply expects the magic at
    // offset 0, so server replies do not carry that byte.
    Bytes Out = {0x86, kMagic[0], kMagic[1], kMagic[2], kMagic[3]};
    PutUInt32(Out, Id);
    // The loop emits a byte before testing, so empty text still gives one 0 byte. 200 gives 0xC8
    // 0x01: 200 & 0x7F is 72, with the continuation bit 0xC8, and 200 >> 7 is 1.
    for (size_t Size = Text.size();; Size >>= 7)
    {
        Out.push_back(static_cast<uint8_t>((Size & 0x7F) | (Size > 0x7F ? 0x80 : 0)));
        if (Size <= 0x7F)
            break;
    }
    Out.insert(Out.end(), Text.begin(), Text.end());
    return Out;
}

bool DecodeReply(const uint8_t* pData, size_t Length, tReply& Reply)
{
    // 9 bytes is the minimum: 4 of magic, 4 of id and 1 of value.
    if (Length < 9 || !std::equal(kMagic, kMagic + 4, pData))
        return false;
    // The top byte is cast to uint32_t before the 24-bit shift so that shift is unsigned; the
    // lower bytes promote to int and stay below the sign bit.
    Reply.m_Id = pData[4] | pData[5] << 8 | pData[6] << 16 | uint32_t(pData[7]) << 24;
    Reply.m_Value = pData[8];
    Reply.m_Text.clear();
    size_t Position = 9;
    // Only id 1 carries text; any other id decodes with empty text, and trailing bytes are
    // ignored.
    return Reply.m_Id != 1 || ReadText(pData, Length, Position, Reply.m_Text);
}

bool CRConClient::Connect(const std::string& Host, uint16_t Port, std::string& Error)
{
    // Close drops any earlier connection and its queued replies, so a reconnect starts empty.
    Close();
    mg_init_library(0);
    // Resetting the flag before connecting stops a close left over from an earlier connection from
    // ending the new waits at once.
    m_bClosed = false;
    char szError[256] = "";
    m_pConnection = mg_connect_websocket_client(Host.c_str(), Port, 0, szError, sizeof(szError), "/", nullptr, OnData,
                                                OnClose, this);
    if (m_pConnection == nullptr)
        Error = szError[0] != '\0' ? szError : "the handshake failed";
    return m_pConnection != nullptr;
}

bool CRConClient::SendRaw(const Bytes& Frame)
{
    if (m_pConnection == nullptr)
        return false;
    return mg_websocket_client_write(m_pConnection, MG_WEBSOCKET_OPCODE_BINARY,
                                     reinterpret_cast<const char*>(Frame.data()), Frame.size()) > 0;
}

int CRConClient::OnData(mg_connection*, int Flags, char* pData, size_t Length, void* pUser)
{
    CRConClient* pSelf = static_cast<CRConClient*>(pUser);
    // The opcode is in the low four bits of Flags. Returning 0 tells CivetWeb to end the
    // connection, while 1 keeps it open.
    if ((Flags & 0x0F) == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE)
        return 0;
    tReply Reply;
    // Non-binary frames and replies that fail to decode are dropped, but the connection stays
    // open.
    if ((Flags & 0x0F) == MG_WEBSOCKET_OPCODE_BINARY && DecodeReply(reinterpret_cast<uint8_t*>(pData), Length, Reply))
    {
        std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
        pSelf->m_Replies.push_back(Reply);
        pSelf->m_Changed.notify_all();
    }
    return 1;
}

void CRConClient::OnClose(const mg_connection*, void* pUser)
{
    CRConClient* pSelf = static_cast<CRConClient*>(pUser);
    std::lock_guard<std::mutex> Guard(pSelf->m_Mutex);
    pSelf->m_bClosed = true;
    pSelf->m_Changed.notify_all();
}

bool CRConClient::WaitForReply(tReply& Reply, int TimeoutMs)
{
    std::unique_lock<std::mutex> Guard(m_Mutex);
    // The predicate guards against spurious wake-ups. After a close, replies still queued are
    // handed out one per call before false is returned.
    m_Changed.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [this] { return !m_Replies.empty() || m_bClosed; });
    if (m_Replies.empty())
        return false;
    Reply = m_Replies.front();
    m_Replies.pop_front();
    return true;
}

bool CRConClient::WaitForClose(int TimeoutMs)
{
    std::unique_lock<std::mutex> Guard(m_Mutex);
    // wait_for returns the predicate's value, so this is true whenever the connection is closed,
    // even if that is only noticed at the time-out.
    return m_Changed.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [this] { return m_bClosed; });
}

void CRConClient::Close()
{
    if (m_pConnection != nullptr)
    {
        // Closing joins CivetWeb's reader thread, which otherwise sleeps out a receive time-out of
        // some seconds: ask the server to close first, and the reader ends when it does.
        mg_websocket_client_write(m_pConnection, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
        // The wait is capped so a server that ignores the close request delays Close by at most a
        // second.
        WaitForClose(1000);
        mg_close_connection(m_pConnection);
        m_pConnection = nullptr;
    }
    std::lock_guard<std::mutex> Guard(m_Mutex);
    // The queue is cleared after the connection is released, which also discards any replies that
    // arrived during the close wait.
    m_Replies.clear();
}
} // namespace RConClient
