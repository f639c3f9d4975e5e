// Text input: byte-order marks, loading and conversion to UTF-8, characters and lines.
#include "Engine/TextReader.h"

#include <cstdlib>
#include <cstring>

#include "Engine/UnlimitedStream.h"

namespace Tarnwell3D
{

// U+FFFD, the Unicode replacement character, stands in for units that form no character.
static const char32_t kReplacement = 0xFFFD;

CTextReader::CTextReader(Stream* stream) : m_pStream(stream) {}

CTextReader::~CTextReader()
{
    // m_pText is null until a load succeeds, and free on null does nothing.
    free(m_pText);
}

eEncoding CTextReader::DetermineEncoding()
{
    long start = m_pStream->Tell();
    unsigned char b[4] = {1, 1, 1, 1}; // bytes not read must not look like a mark
    size_t got = m_pStream->Read(b, sizeof(b));
    size_t skip = 0;
    m_Encoding = ENCODING_UTF8;
    m_bBigEndian = false;
    // The marks are tested in this order; FF FE is taken as little-endian UTF-16, and a stream
    // without a mark is read as UTF-8.
    if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    {
        skip = 3;
    }
    else if (got >= 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF)
    {
        m_Encoding = ENCODING_UTF32, m_bBigEndian = true, skip = 4;
    }
    else if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE)
    {
        m_Encoding = ENCODING_UTF16, skip = 2;
    }
    else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF)
    {
        m_Encoding = ENCODING_UTF16, m_bBigEndian = true, skip = 2;
    }
    // Seeks back to just past the mark, or to the start when there is none, to undo the probe
    // read: a UTF-16 mark at position 0 leaves the stream at 2.
    m_pStream->Seek(start + static_cast<long>(skip), SEEK_SET);
    return static_cast<eEncoding>(m_Encoding);
}

// Appends one character's UTF-8 form to the stream.
static bool AppendCharacter(CUnlimitedStream& out, char32_t character)
{
    char bytes[4];
    size_t size = EncodeUTF8(character, bytes);
    // EncodeUTF8 returns 0 above 0x10FFFF and writes nothing; ConvertToUTF8 passes only valid
    // values or U+FFFD.
    return out.Write(bytes, size) == size;
}

static uint32_t Unit(const unsigned char* bytes, size_t size, bool bigEndian)
{
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= static_cast<uint32_t>(bytes[bigEndian ? size - 1 - i : i]) << (8 * i);
    return value;
}

// Converts UTF-16 or UTF-32 bytes to UTF-8; a unit that forms no character becomes U+FFFD.
static bool ConvertToUTF8(const unsigned char* bytes, size_t length, int encoding, bool bigEndian,
                          CUnlimitedStream& out)
{
    size_t unit = encoding == ENCODING_UTF16 ? 2 : 4;
    // A partial unit at the end, such as an odd trailing byte in UTF-16, is dropped.
    for (size_t at = 0; at + unit <= length; at += unit)
    {
        uint32_t value = Unit(bytes + at, unit, bigEndian);
        // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00
        // becomes 0x1F600.
        if (unit == 2 && value >= 0xD800 && value <= 0xDBFF && at + 4 <= length)
        {
            uint32_t low = Unit(bytes + at + 2, 2, bigEndian);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        // Unpaired surrogates, and values beyond 0x10FFFF (possible in UTF-32), become U+FFFD.
        bool valid = value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (!AppendCharacter(out, valid ? value : kReplacement))
            return false;
    }
    return true;
}

bool CTextReader::Load()
{
    // An m_Encoding of -1 means the encoding is not yet known; detecting it also moves the stream
    // past the byte-order mark before loading.
    if (m_Encoding == -1)
        DetermineEncoding();
    CUnlimitedStream raw;
    unsigned char chunk[4096];
    // Reads from the current position to the end; UTF-8 text is kept exactly as read.
    for (size_t got; (got = m_pStream->Read(chunk, sizeof(chunk))) != 0;)
    {
        if (raw.Write(chunk, got) != got)
            return false;
    }
    size_t rawLength = static_cast<size_t>(raw.GetLength());
    CUnlimitedStream converted;
    CUnlimitedStream* text = &raw;
    if (m_Encoding != ENCODING_UTF8)
    {
        if (!ConvertToUTF8(raw.GetData(), rawLength, m_Encoding, m_bBigEndian, converted))
            return false;
        text = &converted;
    }
    // The appended NUL makes the text a C string; m_Length leaves it out as size - 1.
    if (!text->Write<char>('\0'))
        return false;
    size_t size;
    // The reader keeps the buffer that ClaimData returns and frees it itself in the destructor or
    // on the next load.
    char* loaded = static_cast<char*>(text->ClaimData(&size));
    if (!loaded)
        return false;
    // Replacing the text frees the earlier text and restarts reading at position 0.
    free(m_pText);
    m_pText = loaded;
    m_Length = size - 1;
    m_Position = 0;
    return true;
}

bool CTextReader::EnsureLoaded()
{
    // The text is loaded once, on first use by any reader method, and later calls reuse m_pText.
    return m_pText != nullptr || Load();
}

const char* CTextReader::LoadText(size_t& length)
{
    if (!EnsureLoaded())
        return nullptr;
    const char* rest = m_pText + m_Position;
    length = m_Length - m_Position;
    // Everything returned counts as consumed; the pointer stays valid until the reader reloads or
    // is destroyed.
    m_Position = m_Length;
    return rest;
}

size_t CTextReader::Read(char* buffer, size_t size)
{
    if (!EnsureLoaded())
        return 0;
    size_t available = m_Length - m_Position;
    if (size > available)
        size = available;
    // No terminator is added; the caller gets at most the bytes that are left.
    memcpy(buffer, m_pText + m_Position, size);
    m_Position += size;
    return size;
}

bool CTextReader::ReadCharacter(char32_t& character)
{
    if (!EnsureLoaded() || m_Position >= m_Length)
        return false;
    unsigned char lead = static_cast<unsigned char>(m_pText[m_Position]);
    size_t extra;
    if (lead < 0x80)
    {
        character = lead;
        ++m_Position;
        return true;
    }
    else if ((lead & 0xE0) == 0xC0)
    {
        extra = 1, character = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        extra = 2, character = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        extra = 3, character = lead & 0x07;
    }
    else
    {
        character = 0; // a stray continuation byte or 11111xxx: skipped
        ++m_Position;
        return true;
    }
    // A sequence cut off by the end of the text returns false: lead E2 with only one byte after it
    // needs two.
    if (extra > m_Length - m_Position - 1)
        return false;
    for (size_t i = 1; i <= extra; ++i)
    {
        unsigned char next = static_cast<unsigned char>(m_pText[m_Position + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        character = (character << 6) | (next & 0x3F);
    }
    m_Position += 1 + extra;
    return true;
}

bool CTextReader::ReadLine(char* buffer, size_t size, size_t* length)
{
    if (size == 0 || !EnsureLoaded() || m_Position >= m_Length)
        return false;
    const char* start = m_pText + m_Position;
    size_t rest = m_Length - m_Position;
    // Only \n ends a line, and the last line needs no terminator.
    const char* feed = static_cast<const char*>(memchr(start, '\n', rest));
    size_t line = feed ? static_cast<size_t>(feed - start) : rest;
    // The position moves past the \n before the line is trimmed, so the next call starts on the
    // following line.
    m_Position += feed ? line + 1 : line;
    // A \r right before \n is dropped, so CRLF text reads like LF text; a lone \r stays in the
    // line.
    if (feed && line > 0 && start[line - 1] == '\r')
        --line;
    if (line > size - 1)
        line = size - 1; // an overlong line is cut; its rest is skipped with it
    memcpy(buffer, start, line);
    // buffer must hold size bytes, and the line is always terminated.
    buffer[line] = '\0';
    *length = line;
    return true;
}

long CTextReader::Tell()
{
    // Positions are byte offsets into the converted UTF-8 text, not into the stream.
    return EnsureLoaded() ? static_cast<long>(m_Position) : 0;
}

bool CTextReader::Seek(int offset, int origin)
{
    if (!EnsureLoaded())
        return false;
    // An unknown origin gives base -1 and is refused, and the target must lie within 0..m_Length.
    long base = origin == SEEK_SET   ? 0
                : origin == SEEK_CUR ? static_cast<long>(m_Position)
                : origin == SEEK_END ? static_cast<long>(m_Length)
                                     : -1;
    long target = base + offset;
    if (base < 0 || target < 0 || target > static_cast<long>(m_Length))
        return false;
    m_Position = static_cast<size_t>(target);
    return true;
}

long CTextReader::GetLength()
{
    // This is the length of the UTF-8 text, which for UTF-16 or UTF-32 input differs from the
    // stream's byte count.
    return EnsureLoaded() ? static_cast<long>(m_Length) : 0;
}

} // namespace Tarnwell3D
