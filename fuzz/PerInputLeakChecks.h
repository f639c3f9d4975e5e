// For fuzz targets that run the JavaScript engine: libFuzzer's leak check after single inputs
// sees the engine's own malloc'd memory as leaked, because the engine keeps the only pointers to
// it in the garbage-collected heap it maps itself, which LeakSanitizer does not scan. Such a
// target turns that check off from LLVMFuzzerInitialize; leaks are still looked for at exit.
#pragma once

#include <vector>

// Puts "-detect_leaks=0" first among the flags, so that one given on the command line still wins.
inline void TurnOffPerInputLeakChecks(int* argc, char*** argv)
{
    static char s_szNoInputLeakChecks[] = "-detect_leaks=0";
    static std::vector<char*> s_Arguments;
    s_Arguments.assign(*argv, *argv + *argc);
    s_Arguments.insert(s_Arguments.begin() + 1, s_szNoInputLeakChecks);
    s_Arguments.push_back(nullptr);
    *argc += 1;
    *argv = s_Arguments.data();
}
