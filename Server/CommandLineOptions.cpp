/*
 * Parses the server's argv into optional overrides: flag options set members directly, and each
 * value option consumes the argument after it. Port values go through ParsePort, which keeps only
 * the first error message. -maxplayers is clamped into int32_t range and -bindip is cut to 63
 * characters. After a bad port, Parse keeps reading and reports the failure only through its
 * return value and GetError.
 */
#include "Server/CommandLineOptions.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "Server/ServerConfiguration.h"

namespace
{
constexpr size_t kMaxBindIPLength = 63;
}

bool CCommandLineOptions::ParsePort(const char* pszOption, const char* pszValue, tOptional<uint16_t>& Port)
{
    uint16_t Value = 0;
    if (ParsePortNumber(pszValue, &Value))
    {
        Port.Set(Value);
        return true;
    }
    // Keeping the low 16 bits would listen on a port nobody asked for.
    if (m_Error.empty())
        m_Error = std::string("The ") + pszOption + " value \"" + pszValue + "\" is not a number from 0 to 65535!";
    return false;
}

bool CCommandLineOptions::Parse(int argc, const char* const* argv)
{
    static const char* const kValueOptions[] = {"-config", "-port", "-httpport", "-rconport", "-maxplayers", "-bindip"};
    bool bValid = true;
    for (int i = 0; i < argc; ++i)
    {
        const char* pszArgument = argv[i];
        auto Is = [pszArgument](const char* pszOption) { return strcasecmp(pszArgument, pszOption) == 0; };
        if (Is("-multithreaded"))
            m_Multithreaded.Set(true);
        else if (Is("-disablemultithreaded"))
            m_Multithreaded.Set(false);
        else if (Is("-noinput"))
            m_bNoInput = true;
        else if (Is("-dumpdoc"))
            m_bDumpDoc = true;
        else if (std::any_of(std::begin(kValueOptions), std::end(kValueOptions), Is) && i + 1 < argc)
        {
            const char* pszValue = argv[++i];
            if (Is("-config"))
                m_ConfigPath = pszValue;
            else if (Is("-port"))
                bValid &= ParsePort(pszArgument, pszValue, m_Port);
            else if (Is("-httpport"))
                bValid &= ParsePort(pszArgument, pszValue, m_HttpPort);
            else if (Is("-rconport"))
                bValid &= ParsePort(pszArgument, pszValue, m_RConPort);
            else if (Is("-maxplayers"))
                m_MaxPlayers.Set(int32_t(std::clamp<long>(strtol(pszValue, nullptr, 10), INT32_MIN, INT32_MAX)));
            else
                m_BindIP.Set(std::string(pszValue).substr(0, kMaxBindIPLength));
        }
    }
    return bValid;
}
