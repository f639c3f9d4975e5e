// Context: the one engine context of the process. The entry builds it first and destroys it
// last; it owns the virtual file system, the log file (CFileLog) and the user-agent text. Its
// constructor publishes it as the process-wide context that every log call uses, and its
// destructor withdraws it.
// Log calls print to the console even while no Context exists. They take no lock: the main thread
// logs, and a line logged by another thread meanwhile may interleave with it in the file.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Engine/FileLog.h"
#include "Engine/FileSystem.h"
#include "Engine/LogType.h"

namespace Tarnwell3D
{

class Context
{
public:
    // Sets up the log (timestamp format "%d/%m/%Y - %X", no file yet), the user agent and the file
    // system (the executable's folder, then the built-in archive).
    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    // Writes the end banner, closes the log and withdraws the process-wide pointer.
    ~Context();

    // The process-wide context, or null when none exists.
    static Context* Get();

    // Each formats into 4096 bytes (cut beyond), drops one trailing line feed, writes the log
    // line and prints the text to the console after the level's colour sequence.
    // Text from outside (network, scripts, files) goes through "%s", never as the format: the
    // format's own line breaks stay, while control characters in the arguments are escaped.
    static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogMessage(eLogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void LogMessageV(eLogType type, const char* format, va_list args);

    CFileSystem& GetFileSystem() { return m_FileSystem; }
    CFileLog& GetFileLog() { return m_FileLog; }

    // Appends the part, preceded by one blank when the text is not empty.
    void AddUserAgent(const char* part);
    const char* GetUserAgent() const { return m_UserAgent.c_str(); }

    // Where console output goes (standard output by default); the file is borrowed.
    void SetConsole(FILE* console) { m_pConsole = console; }

private:
    void WriteLine(eLogType type, const char* text);

    bool m_bInitialised = false;
    std::string m_UserAgent;
    CFileSystem m_FileSystem;
    CFileLog m_FileLog;
    FILE* m_pConsole;
};

} // namespace Tarnwell3D
