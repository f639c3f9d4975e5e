// Chunks that carry raw bytes: CDataChunk (also every chunk of an unregistered type id, so unknown
// chunks survive in a tree), CImageDataChunk (the bytes of one image level) and CHistoryChunk
// (wide text). Each owns its buffer; same threading rules as CChunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/Chunk.h"

namespace Tarnwell3D
{
class CDataChunk : public CChunk
{
public:
    // Takes the whole window. An empty window leaves no buffer and succeeds; otherwise succeeds
    // when the window delivered anything (the length is what actually arrived).
    bool ReadData(Stream* pData) override;
    bool WriteData(Stream* pOut) override;

    size_t GetDataLength() const { return m_DataLength; }
    // Null when the chunk holds no bytes; borrowed for the chunk's lifetime.
    const uint8_t* GetData() const { return m_pData.get(); }

private:
    size_t m_DataLength = 0;
    std::unique_ptr<uint8_t[]> m_pData;
};

class CImageDataChunk : public CDataChunk
{
};

class CHistoryChunk : public CChunk
{
public:
    // Takes the whole window as wide text; the buffer always ends with a zero character of its
    // own beyond the data, so the text is terminated whatever the data holds.
    bool ReadData(Stream* pData) override;

    size_t GetDataLength() const { return m_DataLength; }
    // Null when the chunk holds no text; borrowed for the chunk's lifetime.
    const wchar_t* GetText() const { return m_pText.get(); }

private:
    size_t m_DataLength = 0;
    std::unique_ptr<wchar_t[]> m_pText;
};
} // namespace Tarnwell3D
