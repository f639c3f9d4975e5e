// Text output with a byte-order mark at the start of the stream.
#include "Engine/TextWriter.h"

#include <cstdarg>
#include <cstdio>

namespace Tarnwell3D
{

// Writes text to a stream, putting the byte-order mark of the chosen encoding in front whenever a
// write starts at stream position 0; Print and WriteCharacter both end in Write, which calls
// WriteBOM, and the one-argument constructor picks UTF-8.
CTextWriter::CTextWriter(Stream* stream) : CTextWriter(stream, ENCODING_UTF8, false) {}

CTextWriter::CTextWriter(Stream* stream, eEncoding encoding, bool bigEndian)
    : m_Encoding(encoding), m_bBigEndian(bigEndian), m_pStream(stream)
{
}

bool CTextWriter::WriteBOM()
{
    static const unsigned char kUTF8[] = {0xEF, 0xBB, 0xBF};
    static const unsigned char kUTF16LE[] = {0xFF, 0xFE};
    static const unsigned char kUTF16BE[] = {0xFE, 0xFF};
    static const unsigned char kUTF32LE[] = {0xFF, 0xFE, 0x00, 0x00};
    static const unsigned char kUTF32BE[] = {0x00, 0x00, 0xFE, 0xFF};
    const unsigned char* mark;
    size_t size;
    switch (m_Encoding)
    {
    case ENCODING_UTF8:
        mark = kUTF8, size = sizeof(kUTF8);
        break;
    case ENCODING_UTF16:
        mark = m_bBigEndian ? kUTF16BE : kUTF16LE, size = 2;
        break;
    case ENCODING_UTF32:
        mark = m_bBigEndian ? kUTF32BE : kUTF32LE, size = 4;
        break;
    default:
        return false;
    }
    // True only when all size bytes of the mark were written.
    return m_pStream->Write(mark, size) == size;
}

bool CTextWriter::Write(const char* text, size_t length)
{
    // The check runs on every call, so a stream moved back to position 0 gets another mark, and an
    // empty write at 0 still writes the mark.
    if (m_pStream->Tell() == 0 && !WriteBOM())
        return false;
    if (m_Encoding != ENCODING_UTF8)
        return false; // only UTF-8 text is written; the other encodings get just their mark
    return length == 0 || m_pStream->Write(text, length) == length;
}

bool CTextWriter::Print(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        return false;
    // vsnprintf returns the full length it wanted; a result of 4096 bytes or more was cut to 4095
    // plus the terminator, so a 5000-byte result writes 4095 bytes.
    return Write(text, static_cast<size_t>(length) < sizeof(text) ? length : sizeof(text) - 1);
}

bool CTextWriter::WriteCharacter(char32_t character)
{
    char bytes[4];
    size_t size = EncodeUTF8(character, bytes);
    // A size of 0 means the value could not be encoded; then nothing is written, not even the
    // mark.
    return size != 0 && Write(bytes, size);
}

} // namespace Tarnwell3D
