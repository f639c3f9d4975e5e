// CFileLog: the log file. Owned by the Context; the server's configuration hands it the opened
// stream through StartLogging. Each line is "<timestamp> " + a ten-character level tag + the
// text + CR LF, written by one text-writer call. Warnings and worse reach the file at once; the
// rest when Flush is called (the main loop does, every pass). Takes no lock: log from the main thread.
#pragma once

#include <cstdio>

#include "Engine/LogType.h"
#include "Engine/Stream.h"

namespace Tarnwell3D
{

class Context;

class CFileLog
{
public:
    explicit CFileLog(Context* context);
    CFileLog(const CFileLog&) = delete;
    CFileLog& operator=(const CFileLog&) = delete;
    // Writes the end banner if a log stream is open.
    ~CFileLog();

    // Makes the stream (referenced) the log stream and writes the start banner. A stream at
    // position 0 gets the UTF-8 mark in front of its first line.
    void StartLogging(Stream* stream);
    // Writes the end banner (when a stream is open) and releases the stream.
    void StopLogging();
    bool IsLogging() const { return m_pLogStream != nullptr; }

    // strftime format of the line's timestamp; empty leaves the timestamp out. Cut at 63 chars.
    void SetTimestampFormat(const char* format);
    const char* GetTimestampFormat() const { return m_szTimestampFormat; }

    // Formats (cut at 4095 bytes) and writes a line without level tag.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes one line; nothing happens while no log stream is open. A warning, error or critical
    // line is flushed with everything before it, so a crash right after it cannot lose it.
    void WriteToLog(eLogType type, const char* text);
    // Hands the lines written so far to the system.
    void Flush();

private:
    void WriteBanner(const char* title);

    Context* m_pContext;
    char m_szTimestampFormat[64];
    Strong<Stream> m_pLogStream;
};

} // namespace Tarnwell3D
