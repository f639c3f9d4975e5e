// CTextReader: reads text from a stream (referenced for the reader's life). The first read
// determines the encoding from the byte-order mark and loads everything up to the end of the
// stream once; all reading after that works on the loaded UTF-8 text. One thread at a time.
#pragma once

#include "Engine/Stream.h"
#include "Engine/TextEncoding.h"

namespace Tarnwell3D
{

class CTextReader
{
public:
    explicit CTextReader(Stream* stream);
    ~CTextReader();
    CTextReader(const CTextReader&) = delete;
    CTextReader& operator=(const CTextReader&) = delete;

    // Reads up to four bytes at the stream's position, recognises a mark and leaves the stream
    // just after it (or where it was when there is none). Returns the encoding.
    eEncoding DetermineEncoding();
    // Loads the rest of the stream as text. UTF-8 is kept as it is; UTF-16 and UTF-32 are
    // converted to UTF-8 (a unit that is no character becomes U+FFFD). False when memory runs out.
    bool Load();
    // The whole remaining text (owned by the reader, zero-terminated); the position moves to the
    // end. Null when nothing could be loaded.
    const char* LoadText(size_t& length);

    // Copies up to size bytes of text; returns the bytes copied.
    size_t Read(char* buffer, size_t size);
    // Decodes one UTF-8 character. False at the end or when a continuation byte is missing;
    // a stray byte is skipped and reported as true with character 0.
    bool ReadCharacter(char32_t& character);
    // Reads one line into buffer (zero-terminated, at most size - 1 bytes, without CR LF) and
    // sets *length. A line longer than the buffer is cut to what fits and the rest of it is
    // skipped. False at the end of the text (nothing read) or when size is 0.
    bool ReadLine(char* buffer, size_t size, size_t* length);

    // Position and length are in loaded bytes.
    long Tell();
    bool Seek(int offset, int origin);
    long GetLength();

private:
    bool EnsureLoaded();

    int m_Encoding = -1;
    bool m_bBigEndian = false;
    Strong<Stream> m_pStream;
    char* m_pText = nullptr;
    size_t m_Length = 0;
    size_t m_Position = 0;
};

} // namespace Tarnwell3D
