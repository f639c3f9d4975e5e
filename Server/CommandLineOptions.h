// CCommandLineOptions: the server's command line, collected before server.xml is read and applied
// after it. Options are compared without regard to case; one that takes a value consumes the next
// argument; unknown arguments are ignored; the last of a repeated option wins. Main thread only.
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
    // Reads every argument (position 0 too). False, with the reason in GetError(), when a port
    // option is not a number from 0 to 65535; the other options are read all the same.
    bool Parse(int argc, const char* const* argv);
    const std::string& GetError() const { return m_Error; }

    std::string m_ConfigPath = "server.xml";
    tOptional<uint16_t> m_Port;
    tOptional<uint16_t> m_HttpPort;
    tOptional<uint16_t> m_RConPort;
    tOptional<int32_t> m_MaxPlayers;
    tOptional<std::string> m_BindIP; // at most 63 characters
    tOptional<bool> m_Multithreaded;
    bool m_bDumpDoc = false;
    bool m_bNoInput = false;

private:
    bool ParsePort(const char* pszOption, const char* pszValue, tOptional<uint16_t>& Port);

    std::string m_Error;
};
