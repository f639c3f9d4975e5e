// CTextWriter: writes text to a stream (referenced for the writer's life), putting the byte-order
// mark of its encoding in front when it writes at position 0. Only UTF-8 text is written; the
// other encodings get their mark and refuse the text. One thread at a time.
#pragma once

#include "Engine/Stream.h"
#include "Engine/TextEncoding.h"

namespace Tarnwell3D
{

class CTextWriter
{
public:
    explicit CTextWriter(Stream* stream);
    CTextWriter(Stream* stream, eEncoding encoding, bool bigEndian);

    // Writes the mark first when the stream is at position 0. True only when every byte went out.
    bool Write(const char* text, size_t length);
    // Formats into 4096 bytes (cut beyond) and writes the result.
    bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Encodes one character as UTF-8 (mark first at position 0); false for values above 0x10FFFF.
    bool WriteCharacter(char32_t character);
    bool WriteBOM();

private:
    eEncoding m_Encoding;
    bool m_bBigEndian;
    Strong<Stream> m_pStream;
};

} // namespace Tarnwell3D
