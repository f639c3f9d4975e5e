// Random SQL text and parameters against a fresh in-memory SQLite database, through the script
// functions openDatabase, Database.execute and Database.query as a resource's script calls them.
// Input: one byte giving the parameter count (0-7, or a map of named values when the high bit is
// set), each parameter as a kind byte and its payload, then the SQL text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "Engine/ArgumentMap.h"
#include "Engine/Native.h"
#include "Engine/ReflectionCalls.h"
#include "Scripting/ResourceMgr.h"
#include "Scripting/Scripting.h"
#include "fuzz/QuietContext.h"

using namespace Tarnwell3D;

namespace
{
// The facade with the whole script library and one resource to call from, built once.
struct tLibrary
{
    tLibrary()
    {
        UseQuietContext();
        m_Mgr.RegisterFunctions();
        m_Scripting.GetBudget().SetTimeout(50); // a runaway statement ends quickly
    }
    CFileSystem m_FileSystem;
    CScripting m_Scripting{nullptr};
    CResourceMgr m_Mgr{&m_FileSystem, &m_Scripting};
    Strong<CResource> m_pResource = Strong<CResource>::Adopt(new CResource(&m_Mgr, "fuzz"));
};

CArgument* MakeValue(FuzzedDataProvider& Input)
{
    switch (Input.ConsumeIntegralInRange<int>(0, 7))
    {
    case 0:
        return new CArgument(ARGUMENT_NIL);
    case 1:
        return new CArgumentLongInteger(Input.ConsumeIntegral<int64_t>());
    case 2:
        return new CArgumentDouble(Input.ConsumeFloatingPoint<double>());
    case 3:
    {
        const std::string Text = Input.ConsumeRandomLengthString(64);
        return new CArgumentString(Text.data(), Text.size());
    }
    case 4:
        return new CArgumentBoolean(Input.ConsumeBool());
    case 5:
    {
        const std::vector<uint8_t> Bytes = Input.ConsumeBytes<uint8_t>(Input.ConsumeIntegralInRange<size_t>(0, 32));
        return new CArgumentBytes(Bytes.data(), Bytes.size());
    }
    case 6:
        return new CArgumentArray(); // cannot be bound
    default:
        return new CArgumentInteger(Input.ConsumeIntegral<int32_t>());
    }
}

// Calls a global function or a method as the resource's script would.
void CallNative(tLibrary& Library, const ReflectedFunction* pFunction, CBaseObject* pThis,
                const CArgumentArray& Arguments, CReturnValue& Result)
{
    CNativeState State(&Library.m_Scripting, Library.m_pResource.Get(), &Arguments, pThis, &Result);
    pFunction->Call(&State);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static tLibrary Library;
    FuzzedDataProvider Input(pData, Size);
    ReflectedNamespace* pGlobal = Library.m_Scripting.GetGlobal();

    CArgumentArray OpenArguments;
    OpenArguments.AddString(":memory:");
    CReturnValue Opened;
    CallNative(Library, pGlobal->GetFunction("openDatabase"), nullptr, OpenArguments, Opened);
    CBaseObject* pDatabase = Opened.GetReturnArgument() ? Opened.GetReturnArgument()->ToObject() : nullptr;
    if (pDatabase == nullptr)
        return 0;

    const uint8_t Shape = Input.ConsumeIntegral<uint8_t>();
    CArgumentArray Arguments;
    Arguments.AddString("");
    if (Shape & 0x80)
    {
        CArgumentMap* pNamed = new CArgumentMap();
        for (int i = 0; i < (Shape & 7); ++i)
            pNamed->Set(Input.ConsumeRandomLengthString(8), MakeValue(Input));
        Arguments.Append(pNamed);
    }
    else
        for (int i = 0; i < (Shape & 7); ++i)
            Arguments.Append(MakeValue(Input));
    const std::string Sql = Input.ConsumeRemainingBytesAsString();
    static_cast<CArgumentString*>(Arguments.GetAt(0))->SetString(Sql.data(), Sql.size());

    ReflectedClass* pClass = pDatabase->GetReflectedClass();
    for (const char* pszMethod : {"execute", "query", "query"})
    {
        CReturnValue Result;
        CallNative(Library, pClass->GetFunction(pszMethod), pDatabase, Arguments, Result);
    }
    CReturnValue Closed;
    CallNative(Library, pClass->GetFunction("close"), pDatabase, CArgumentArray(), Closed);
    return 0;
}
