// CLogCapture: a test helper that owns an engine Context whose console output goes to a temporary
// file, so a test can read back what was logged. One at a time, on the test's thread.
#pragma once

#include <cstdio>
#include <string>

#include "Engine/Context.h"

class CLogCapture
{
public:
    CLogCapture() : m_pConsole(tmpfile()) { m_Context.SetConsole(m_pConsole); }
    ~CLogCapture()
    {
        m_Context.SetConsole(stdout);
        fclose(m_pConsole);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Everything printed to the console so far, colour sequences included.
    std::string Text()
    {
        fflush(m_pConsole);
        std::string text;
        rewind(m_pConsole);
        char chunk[4096];
        for (size_t read; (read = fread(chunk, 1, sizeof(chunk), m_pConsole)) > 0;)
            text.append(chunk, read);
        fseek(m_pConsole, 0, SEEK_END);
        return text;
    }

private:
    Tarnwell3D::Context m_Context;
    FILE* m_pConsole;
};
