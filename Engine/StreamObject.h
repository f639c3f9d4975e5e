// CStreamObject: what a script holds as a "Stream": a stream until the script closes it, after
// which every use reports the closed stream. Made by CNativeState::ReturnStream; the script's
// wrapper owns it. Main thread only.
#pragma once

#include <memory>

#include "Engine/Stream.h"
#include "Engine/TextReader.h"

namespace Tarnwell3D
{

class CStreamObject : public CBaseObject
{
public:
    explicit CStreamObject(Stream* stream) : m_pStream(stream) {}

    // Null once closed.
    Stream* GetStream() const { return m_pStream.Get(); }
    // Lets the stream go (a file is closed when nothing else holds it).
    void Close()
    {
        m_pLineReader.reset();
        m_pStream = nullptr;
    }
    // The text reader behind readLine, made on first use: it loads the rest of the stream once,
    // so later lines come from what it loaded. Null once closed.
    CTextReader* GetLineReader()
    {
        if (!m_pLineReader && m_pStream.Get() != nullptr)
            m_pLineReader = std::make_unique<CTextReader>(m_pStream.Get());
        return m_pLineReader.get();
    }

private:
    Strong<Stream> m_pStream;
    std::unique_ptr<CTextReader> m_pLineReader;
};

} // namespace Tarnwell3D
