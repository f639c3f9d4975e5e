// The script functions of databases: openDatabase and the class "Database" (query, execute,
// their asynchronous forms, transaction, close, lastInsertId). Each receives the registry as its
// user pointer. Parameters are checked here, on the main thread, so that nothing but plain values
// ever reaches a worker thread.
#include <string>

#include "Engine/ArgumentMap.h"
#include "Engine/Diagnostics.h"
#include "Engine/Native.h"
#include "Engine/Reflection.h"
#include "Scripting/DatabaseHandle.h"
#include "Scripting/Databases.h"
#include "Scripting/Scripting.h"
#include "Scripting/ScriptingVM.h"

namespace Tarnwell3D
{

namespace
{
CDatabases* Registry(void* pUser)
{
    return static_cast<CDatabases*>(pUser);
}

// An asynchronous statement: its callback gets (result, nil) or (nil, error) on the main loop,
// unless the resource that started it has stopped meanwhile.
class CScriptDatabaseJob : public CDatabaseJob
{
public:
    CScriptDatabaseJob(std::string Sql, Strong<CArgument> pParameters, bool bQuery, CFunction* pCallback,
                       CDatabaseHandle* pHandle)
        : CDatabaseJob(std::move(Sql), std::move(pParameters), bQuery), m_bQuery(bQuery), m_pCallback(pCallback),
          m_pHandle(pHandle), m_pDeliver(pHandle->GetDeliveryFlag()), m_pKeepOpen(pHandle->GetConnection())
    {
    }

    void Complete() override
    {
        m_pKeepOpen.reset(); // a closed handle's private connection may end now
        if (!*m_pDeliver)
            return;
        CArguments Arguments;
        if (!IsOk())
        {
            Arguments.AddNull();
            Arguments.AddString(GetError().c_str(), GetError().size());
        }
        else if (m_bQuery)
            Arguments.Append(GetResult().m_pRows.Detach());
        else
            Arguments.AddNumber(static_cast<int64_t>(GetResult().m_Changes));
        if (IsOk())
            Arguments.AddNull(); // the error's place: Squirrel wants every declared parameter
        if (IsOk() && m_pHandle.Get() != nullptr)
            static_cast<CDatabaseHandle*>(m_pHandle.Get())->SetLastInsertId(GetResult().m_LastInsertId);
        m_pCallback->Call(Arguments, nullptr); // a throwing callback was reported by its engine
    }

private:
    bool m_bQuery;
    Strong<CFunction> m_pCallback;
    Weak<CBaseObject> m_pHandle;
    std::shared_ptr<bool> m_pDeliver;
    std::shared_ptr<CDatabaseConnection> m_pKeepOpen;
};

bool IsBindable(const CArgument* pValue)
{
    switch (pValue->GetType())
    {
    case ARGUMENT_NIL:
    case ARGUMENT_UNDEFINED:
    case ARGUMENT_BOOLEAN:
    case ARGUMENT_INTEGER:
    case ARGUMENT_LONGINTEGER:
    case ARGUMENT_FLOAT:
    case ARGUMENT_DOUBLE:
    case ARGUMENT_STRING:
    case ARGUMENT_BYTES:
        return true;
    default:
        return false;
    }
}

// The handle a method is called on, open; false after the script error.
bool GetOpenHandle(CNativeState* pState, void* pUser, CDatabaseHandle** ppHandle)
{
    if (!pState->GetThisAs(Registry(pUser)->GetDatabaseClass(), ppHandle))
        return false;
    return (*ppHandle)->GetConnection() != nullptr || pState->Error("The database is closed");
}

// The statement's values from the arguments [First, End): one map binds ":name" placeholders,
// anything else binds in order. Null parameters for none; false after the script error.
bool CollectParameters(CNativeState* pState, size_t First, size_t End, Strong<CArgument>& pParameters)
{
    if (End == First + 1 && pState->GetArgument(First)->IsDictionary())
    {
        const CArgumentMap* pNamed = static_cast<const CArgumentMap*>(pState->GetArgument(First));
        for (const auto& Entry : *pNamed)
            if (!IsBindable(Entry.second))
                return pState->Error("%s", DescribeUnbindable(Entry.second, ":" + Entry.first).c_str());
        pParameters = Strong<CArgument>::Adopt(pNamed->Clone());
        return true;
    }
    CArgumentArray* pList = new CArgumentArray(End > First ? End - First : 0);
    pParameters = Strong<CArgument>::Adopt(pList);
    for (size_t i = First; i < End; ++i)
    {
        const CArgument* pValue = pState->GetArgument(i);
        if (!IsBindable(pValue))
            return pState->Error("%s", DescribeUnbindable(pValue, std::to_string(i - First + 1)).c_str());
        pList->Add(pValue);
    }
    return true;
}

// Runs one statement now on the handle's connection; false after the script error.
bool RunNow(CNativeState* pState, CDatabases* pDatabases, CDatabaseHandle* pHandle, const char* pszSql,
            size_t SqlLength, Strong<CArgument> pParameters, bool bQuery, DatabaseJobPtr& pJob)
{
    pJob = std::make_shared<CDatabaseJob>(std::string(pszSql, SqlLength), std::move(pParameters), bQuery);
    std::shared_ptr<CDatabaseConnection> pConnection = pHandle->GetConnection();
    pConnection->RunNow(pJob, pDatabases->GetWaitTimeout());
    if (!pJob->IsOk())
        return pState->Error("%s", pJob->GetError().c_str());
    pHandle->SetLastInsertId(pJob->GetResult().m_LastInsertId);
    return true;
}

// query and execute: the SQL text, then the values.
bool RunStatement(CNativeState* pState, void* pUser, bool bQuery)
{
    CDatabaseHandle* pHandle = nullptr;
    size_t SqlLength = 0;
    const char* pszSql = pState->CheckString(0, &SqlLength);
    Strong<CArgument> pParameters;
    if (pszSql == nullptr || !GetOpenHandle(pState, pUser, &pHandle) ||
        !CollectParameters(pState, 1, pState->GetArgumentCount(), pParameters))
        return false;
    DatabaseJobPtr pJob;
    if (!RunNow(pState, Registry(pUser), pHandle, pszSql, SqlLength, std::move(pParameters), bQuery, pJob))
        return false;
    if (bQuery)
        pState->ReturnAndOwn(pJob->GetResult().m_pRows.Detach());
    else
        pState->ReturnNumber(static_cast<int64_t>(pJob->GetResult().m_Changes));
    return true;
}

// queryAsync and executeAsync: the SQL text, the values, and last the callback.
bool StartStatement(CNativeState* pState, void* pUser, bool bQuery)
{
    CDatabaseHandle* pHandle = nullptr;
    size_t SqlLength = 0;
    const char* pszSql = pState->CheckString(0, &SqlLength);
    const size_t Count = pState->GetArgumentCount();
    if (pszSql == nullptr || !GetOpenHandle(pState, pUser, &pHandle))
        return false;
    if (Count < 2)
        return pState->TypeError("Function", 1);
    CFunction* pCallback = pState->CheckFunction(Count - 1);
    if (pCallback == nullptr)
        return false;
    Strong<CArgument> pParameters;
    if (!CollectParameters(pState, 1, Count - 1, pParameters))
        return false;
    Registry(pUser)->Submit(pHandle->GetConnection(),
                            std::make_shared<CScriptDatabaseJob>(std::string(pszSql, SqlLength), std::move(pParameters),
                                                                 bQuery, pCallback, pHandle));
    pState->ReturnBoolean(true);
    return true;
}

bool FunctionOpenDatabase(CNativeState* pState, int, void* pUser)
{
    size_t Length = 0;
    const char* pszTarget = pState->CheckString(0, &Length);
    if (pszTarget == nullptr)
        return false;
    if (pState->GetResource() == nullptr)
        return pState->Error("Only a resource's script can do this");
    std::string Error;
    Strong<CDatabaseHandle> pHandle = Strong<CDatabaseHandle>::Adopt(
        Registry(pUser)->Open(pState->GetResource(), std::string(pszTarget, Length), Error));
    if (pHandle.Get() == nullptr)
        return pState->Error("%s", Error.c_str());
    pState->ReturnObject(pHandle.Get());
    return true;
}

bool FunctionDatabaseQuery(CNativeState* pState, int, void* pUser)
{
    return RunStatement(pState, pUser, true);
}

bool FunctionDatabaseExecute(CNativeState* pState, int, void* pUser)
{
    return RunStatement(pState, pUser, false);
}

bool FunctionDatabaseQueryAsync(CNativeState* pState, int, void* pUser)
{
    return StartStatement(pState, pUser, true);
}

bool FunctionDatabaseExecuteAsync(CNativeState* pState, int, void* pUser)
{
    return StartStatement(pState, pUser, false);
}

// Runs the function between BEGIN and COMMIT; a nested call uses a savepoint. When the function
// raises, everything it did is rolled back and its error is raised again.
bool FunctionDatabaseTransaction(CNativeState* pState, int, void* pUser)
{
    CDatabaseHandle* pHandle = nullptr;
    CFunction* pFunction = pState->CheckFunction(0);
    if (pFunction == nullptr || !GetOpenHandle(pState, pUser, &pHandle))
        return false;
    CDatabases* pDatabases = Registry(pUser);
    Strong<CDatabaseHandle> pKeep(pHandle); // the function may close or drop it
    std::shared_ptr<CDatabaseConnection> pConnection = pHandle->GetConnection();
    // On a local file the worker waits until the transaction ends instead of slipping in.
    std::unique_lock<std::recursive_mutex> Lock(pConnection->GetBackendLock(), std::defer_lock);
    if (pConnection->IsLocal())
        Lock.lock();
    int& Depth = pConnection->GetTransactionDepth();
    const std::string Savepoint = "brindle_" + std::to_string(Depth);
    auto Run = [&](const std::string& Sql)
    {
        auto pJob = std::make_shared<CDatabaseJob>(Sql, Strong<CArgument>(), false);
        pConnection->RunNow(pJob, pDatabases->GetWaitTimeout());
        return pJob;
    };
    DatabaseJobPtr pBegin = Run(Depth == 0 ? "BEGIN" : "SAVEPOINT " + Savepoint);
    if (!pBegin->IsOk())
        return pState->Error("%s", pBegin->GetError().c_str());
    ++Depth;
    CReturnValue Result;
    const bool bCompleted = pFunction->Call(CArguments(), &Result);
    const std::string FunctionError = bCompleted ? std::string() : std::string(g_szError);
    --Depth;
    if (bCompleted)
    {
        DatabaseJobPtr pCommit = Run(Depth == 0 ? "COMMIT" : "RELEASE SAVEPOINT " + Savepoint);
        if (pCommit->IsOk())
        {
            if (Result.GetReturnArgument() != nullptr)
                pState->Return(Result.GetReturnArgument());
            return true;
        }
        Run(Depth == 0 ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT " + Savepoint);
        return pState->Error("%s", pCommit->GetError().c_str());
    }
    if (Depth == 0)
        Run("ROLLBACK");
    else
    {
        Run("ROLLBACK TO SAVEPOINT " + Savepoint);
        Run("RELEASE SAVEPOINT " + Savepoint);
    }
    return pState->Error("%s", FunctionError.empty() ? "The transaction's function failed" : FunctionError.c_str());
}

bool FunctionDatabaseClose(CNativeState* pState, int, void* pUser)
{
    CDatabaseHandle* pHandle = nullptr;
    if (!pState->GetThisAs(Registry(pUser)->GetDatabaseClass(), &pHandle))
        return false;
    pHandle->Close(false);
    return true;
}

bool FunctionDatabaseGetLastInsertId(CNativeState* pState, int, void* pUser)
{
    CDatabaseHandle* pHandle = nullptr;
    if (!pState->GetThisAs(Registry(pUser)->GetDatabaseClass(), &pHandle))
        return false;
    pState->ReturnNumber(static_cast<int64_t>(pHandle->GetLastInsertId()));
    return true;
}
} // namespace

void CDatabases::RegisterFunctions(CScripting* pScripting)
{
    ReflectedNamespace* pGlobal = pScripting->GetGlobal();
    pGlobal->RegisterFunction("openDatabase", "s", FunctionOpenDatabase, this);
    m_pDatabaseClass = pGlobal->NewClass("Database");
    m_pDatabaseClass->RegisterFunction("query", "ts*", FunctionDatabaseQuery, this);
    m_pDatabaseClass->RegisterFunction("execute", "ts*", FunctionDatabaseExecute, this);
    m_pDatabaseClass->RegisterFunction("queryAsync", "ts*", FunctionDatabaseQueryAsync, this);
    m_pDatabaseClass->RegisterFunction("executeAsync", "ts*", FunctionDatabaseExecuteAsync, this);
    m_pDatabaseClass->RegisterFunction("transaction", "tc", FunctionDatabaseTransaction, this);
    m_pDatabaseClass->RegisterFunction("close", "t", FunctionDatabaseClose, this);
    m_pDatabaseClass->AddProperty(this, "lastInsertId", ARGUMENT_LONGINTEGER, FunctionDatabaseGetLastInsertId);
}

} // namespace Tarnwell3D
