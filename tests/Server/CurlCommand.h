// Test helper: runs the curl program against a loopback server and returns the status code and the
// body, so end-to-end tests use a real HTTP client. One call at a time per thread.
#pragma once

#include <cstdio>
#include <string>

#include "tests/Server/ServerProcessTools.h"

struct tCurlReply
{
    int m_Status = 0; // 0 when curl could not talk to the server
    std::string m_Body;
};

// Arguments go to curl as written (quote them for the shell); the URL is used as given, with
// --path-as-is so curl itself folds no dot segments. The body lands in BodyFile.
inline tCurlReply RunCurl(const std::string& Arguments, const std::string& Url, const std::string& BodyFile)
{
    const std::string Command = "curl -s --path-as-is --max-time 20 -o '" + BodyFile + "' -w '%{http_code}' " +
                                Arguments + " '" + Url + "' 2>/dev/null";
    tCurlReply Reply;
    if (FILE* pPipe = popen(Command.c_str(), "r"))
    {
        char szStatus[16] = {};
        if (fgets(szStatus, sizeof(szStatus), pPipe) != nullptr)
            Reply.m_Status = std::atoi(szStatus);
        pclose(pPipe);
    }
    Reply.m_Body = ReadFile(BodyFile);
    return Reply;
}
