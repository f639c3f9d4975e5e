// CUnlimitedStream: a growable memory stream. Small contents stay in a 256-byte buffer inside the
// object; beyond that the storage moves to the heap and doubles as it grows. The stream owns its
// storage. Packets derive from it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Engine/ByteOrder.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CUnlimitedStream : public Stream
{
public:
    static constexpr size_t INNER_SIZE = 256;

    CUnlimitedStream();
    ~CUnlimitedStream() override;

    // Returns n, or 0 (nothing written) when the storage cannot grow.
    size_t Write(const void* src, size_t n) override;
    size_t Read(void* dst, size_t n) override;
    // Refuses negative positions; a position beyond the length extends it with zero bytes.
    bool Seek(long offset, int origin) override;
    long Tell() override;
    long GetLength() override;

    // Writes the value's little-endian bytes; returns the bytes written.
    template <typename T> size_t Write(T value)
    {
        static_assert(std::is_arithmetic<T>::value, "Write<T> takes numbers only");
        unsigned char bytes[sizeof(T)];
        ToLittleEndian(&value, bytes, sizeof(T));
        return Write(bytes, sizeof(T));
    }

    // The stored bytes (the first GetLength() of them are the content); valid until the next
    // write, seek, Reserve, Clear or ClaimData.
    unsigned char* GetData() const { return m_pData; }
    // Writes length bytes of the content from offset on; false when that range lies outside the
    // content or the target takes fewer bytes.
    bool WriteTo(Stream* target, size_t offset, size_t length) const;

    // The capacity of the current storage.
    size_t GetSize() const { return m_Capacity; }
    // Grows the storage to hold at least size bytes; false when memory runs out.
    bool Reserve(size_t size);
    // Empties the content and keeps the storage.
    void Reset();
    // Empties the content and gives the heap storage back.
    void Clear();
    // Hands the content over in a block from malloc (free it with GFree), sets *length to its
    // size and leaves the stream empty. Null when memory runs out (the stream is then unchanged).
    void* ClaimData(size_t* length);

private:
    // Grows the storage to cover end bytes; false when memory runs out.
    bool Fit(size_t end);

    unsigned char m_Inner[INNER_SIZE];
    unsigned char* m_pData;
    size_t m_Capacity = INNER_SIZE;
    size_t m_Length = 0;
    size_t m_Position = 0;
};

} // namespace Tarnwell3D
