// httpGet and the script request.
#include "Server/ScriptApi/HttpFunctions.h"

#include "Engine/ArgumentArray.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Scripting/ScriptingVM.h"

using namespace Tarnwell3D;

namespace
{
// Each argument is checked only if the one before it succeeded, so the first bad argument raises
// its error and the rest are skipped. A missing completion function at the end of the chain means
// failure.
bool FunctionHttpGet(CNativeState* pState, int, void* pUser)
{
    size_t UrlLength = 0, PostLength = 0;
    const char* pszUrl = pState->CheckString(0, &UrlLength);
    const char* pszPost = pszUrl ? pState->CheckString(1, &PostLength) : nullptr;
    CFunction* pOnData = pszPost ? pState->CheckFunction(2) : nullptr;
    CFunction* pOnCompleted = pOnData ? pState->CheckFunction(3) : nullptr;
    if (pOnCompleted == nullptr)
        return false;
    // The user pointer is the manager passed at registration. The explicit lengths keep URL and
    // post data intact even if they contain zero bytes, and the script gets back the boolean that
    // Start returns.
    CHTTPMgr* pMgr = static_cast<CHTTPMgr*>(pUser);
    pState->ReturnBoolean(pMgr->Start(new CHTTPRequestScript(pOnData, pOnCompleted), std::string(pszUrl, UrlLength),
                                      std::string(pszPost, PostLength)));
    return true;
}
} // namespace

CHTTPRequestScript::CHTTPRequestScript(CFunction* pOnData, CFunction* pOnCompleted)
    : m_pOnData(pOnData), m_pOnCompleted(pOnCompleted)
{
}

// Each body piece is handed to the data function as bytes. If the call fails or returns no number,
// the whole piece is reported as consumed. Otherwise the number is passed back as is, so returning
// 0 for a 512-byte piece reports 0 bytes written.
size_t CHTTPRequestScript::Write(const void* pData, size_t Size)
{
    CArguments Arguments;
    Arguments.AddBytes(static_cast<const uint8_t*>(pData), Size);
    CReturnValue Result;
    if (!m_pOnData->Call(Arguments, &Result))
        return Size;
    const CArgument* pReturned = Result.GetReturnArgument();
    int64_t Written = 0;
    if (pReturned == nullptr || !pReturned->IsNumber() || !pReturned->ToNumber(Written))
        return Size;
    return static_cast<size_t>(Written);
}

// Both codes are narrowed to 32-bit numbers for the script, and the completion function's return
// value is ignored.
void CHTTPRequestScript::OnCompleted(CURLcode Result, long ResponseCode)
{
    CArguments Arguments;
    Arguments.AddNumber(static_cast<int32_t>(Result));
    Arguments.AddNumber(static_cast<int32_t>(ResponseCode));
    m_pOnCompleted->Call(Arguments, nullptr);
}

void RegisterHttpFunctions(ReflectedNamespace* pNamespace, CHTTPMgr* pMgr)
{
    pNamespace->RegisterFunction("httpGet", "sscc", FunctionHttpGet, pMgr);
}
