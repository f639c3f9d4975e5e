// State shared by a VM and all its threads: interned strings, the list of collectable objects,
// registry, constant table, references held from C (sq_addref), default delegates and the host
// callbacks. Created by sq_open, destroyed by sq_close of the root VM; owner thread only.
#pragma once

#include "SqClass.h"

#include <string>

struct SQSharedState
{
    SQSharedState();
    ~SQSharedState();
    void Init(SQVM* rootVM); // builds the delegates and metamethod names

    SQStringTable m_strings;
    SQCollectable* m_gcHead = nullptr;
    SQVM* m_rootVM = nullptr;
    SQObjectPtr m_registry;
    SQObjectPtr m_consts;
    SQObjectPtr m_refs; // table: object -> reference count from C
    SQObjectPtr m_metaNames[MT_LAST];
    SQObjectPtr m_constructorName;
    SQObjectPtr m_tableDelegate, m_arrayDelegate, m_stringDelegate, m_numberDelegate, m_closureDelegate,
        m_generatorDelegate, m_threadDelegate, m_classDelegate, m_instanceDelegate, m_weakrefDelegate;
    SQPRINTFUNCTION m_printFunc = nullptr;
    SQPRINTFUNCTION m_errorFunc = nullptr;
    SQCOMPILERERROR m_compilerErrorHandler = nullptr;
    SQUserPointer m_foreignPtr = nullptr;
    SQRELEASEHOOK m_releaseHook = nullptr;
    bool m_debugInfo = true;
    bool m_notifyAllExceptions = false;
    bool m_closing = false;
    std::vector<char> m_scratch;
    SQInteger m_budget = 0; // instructions left when m_budgetOn
    bool m_budgetOn = false;
    SQBUDGETHOOK m_budgetHook = nullptr; // asked when the budget runs out, if set
    SQInteger m_budgetInterval = 0;      // the budget the hook's SQ_OK grants
    SQInteger m_hookedVMs = 0;           // threads with a debug hook set
    // The interpreter's only per-instruction test: budget or debug hooks need looking at.
    bool m_slowDispatch = false;
    void UpdateSlowDispatch() { m_slowDispatch = m_budgetOn || m_hookedVMs > 0; }
    SQInteger m_cDepth = 0;                            // nested Execute and native calls over all threads (C stack use)
    SQMemoryCounter* m_memory = new SQMemoryCounter(); // closed by the destructor

    SQString* NewString(const char* s, SQInteger len = -1) { return SQString::Create(this, s, len); }
    // Runs the cycle collector; returns the number of objects freed. With `resurrected` given,
    // the unreachable objects are put into it instead of being freed.
    SQInteger Collect(std::vector<SQObjectPtr>* resurrected);
    // Looks up the metamethod index of a member name, or -1.
    SQInteger GetMetaMethodIndex(const SQObject& name) const;
};

// Builds the table of native functions `funcs` into `t` (name, function, params check, typemask).
struct SQRegEntry
{
    const char* m_name;
    SQFUNCTION m_function;
    SQInteger m_nparamscheck;
    const char* m_typemask;
};
SQObjectPtr CreateFunctionTable(SQSharedState* ss, const SQRegEntry* funcs);
bool CompileTypemask(std::vector<SQInteger>& res, const char* typemask);
// The types one compiled mask accepts, as "integer|float", for type-mismatch messages.
std::string TypemaskText(SQInteger mask);

// Registers the base library functions into the root table of `v`.
void RegisterBaseLib(SQVM* v);
// Creates the default delegate tables in `ss`.
void InitDefaultDelegates(SQSharedState* ss);
