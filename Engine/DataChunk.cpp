// Chunks of raw bytes, so unknown chunk types survive a read and a write unchanged.
#include "Engine/DataChunk.h"

#include <cstring>

#include "Engine/Stream.h"

namespace Tarnwell3D
{
bool CDataChunk::ReadData(Stream* pData)
{
    m_pData.reset();
    m_DataLength = 0;
    const size_t Length = pData->GetRemaining();
    if (Length == 0)
        return true;
    std::unique_ptr<uint8_t[]> pBuffer(new uint8_t[Length]);
    const size_t Received = pData->Read(pBuffer.get(), Length);
    if (Received == 0)
        return false;
    m_pData = std::move(pBuffer);
    m_DataLength = Received;
    return true;
}

bool CDataChunk::WriteData(Stream* pOut)
{
    return m_DataLength == 0 || pOut->Write(m_pData.get(), m_DataLength) == m_DataLength;
}

bool CHistoryChunk::ReadData(Stream* pData)
{
    m_pText.reset();
    m_DataLength = 0;
    const size_t Length = pData->GetRemaining();
    if (Length == 0)
        return true;
    // Room for every data byte (rounded up to whole characters) plus a terminator of its own.
    const size_t Characters = (Length + sizeof(wchar_t) - 1) / sizeof(wchar_t) + 1;
    std::unique_ptr<wchar_t[]> pText(new wchar_t[Characters]());
    const size_t Received = pData->Read(pText.get(), Length);
    if (Received == 0)
        return false;
    m_pText = std::move(pText);
    m_DataLength = Received;
    return true;
}
} // namespace Tarnwell3D
