// CCommandLineOptions::Parse: one pass over the arguments, options compared without regard to
// case; numbers are only collected here and checked when the server applies them.
#include "Server/App/CommandLineOptions.h"

#include <algorithm>
#include <iterator>
#include <strings.h>

namespace
{
// A longer bind address keeps only its first 63 characters.
constexpr size_t kMaxBindIPLength = 63;
}

void CCommandLineOptions::Parse(int argc, const char* const* argv)
{
    // Options that consume the next argument as their value.
    static const char* const kValueOptions[] = {"-config", "-port", "-httpport", "-rconport", "-maxplayers", "-bindip"};
    // Position 0, the program path, is compared too and only matters if it reads like an option.
    for (int i = 0; i < argc; ++i)
    {
        const char* pszArgument = argv[i];
        // strcasecmp ignores ASCII case, so "-PORT" and "-port" are the same option.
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
            // The next argument is taken as the value without being checked, so "-port -noinput"
            // sets the port text to "-noinput". A value option given last is skipped by the test
            // above and leaves its field unset.
            const char* pszValue = argv[++i];
            // Set overwrites, so a repeated option keeps its last value.
            if (Is("-config"))
                m_ConfigPath = pszValue;
            else if (Is("-port"))
                m_Port.Set(pszValue);
            else if (Is("-httpport"))
                m_HttpPort.Set(pszValue);
            else if (Is("-rconport"))
                m_RConPort.Set(pszValue);
            else if (Is("-maxplayers"))
                m_MaxPlayers.Set(pszValue);
            else
                m_BindIP.Set(std::string(pszValue).substr(0, kMaxBindIPLength));
        }
    }
}
