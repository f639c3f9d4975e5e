// CCommandLineOptions: the server's command line, collected before server.xml is read and applied
// after it (CBaseServer::ApplyCommandLine, which checks the numbers as server.xml's are checked).
// Options are compared without regard to case; one that takes a value consumes the next argument;
// unknown arguments are ignored; the last of a repeated option wins. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// An override that may or may not have been given.
template <typename T> struct tOptional
{
    bool m_bPresent = false;
    T m_Value{};

    void Set(const T& Value)
    {
        m_bPresent = true;
        m_Value = Value;
    }
};

class CCommandLineOptions
{
public:
    // Reads every argument (position 0 too).
    void Parse(int argc, const char* const* argv);

    std::string m_ConfigPath = "server.xml";
    // The numbers as given, so that a bad one is reported as written.
    tOptional<std::string> m_Port;
    tOptional<std::string> m_HttpPort;
    tOptional<std::string> m_RConPort;
    tOptional<std::string> m_MaxPlayers;
    tOptional<std::string> m_BindIP; // at most 63 characters
    tOptional<bool> m_Multithreaded;
    bool m_bDumpDoc = false;
    bool m_bNoInput = false;
};
