// Functions: compiled prototypes (SQFunctionProto, immutable after compilation), script closures
// with their outer variables and default parameters, native closures, outer-variable cells and
// generators. A closure owns counted references to everything it captures.
#pragma once

#include "SqOpcodes.h"
#include "SqString.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

struct SQLocalVarInfo
{
    SQObjectPtr m_name;
    SQInteger m_slot;
    SQInteger m_startPc;
    SQInteger m_endPc;
};

struct SQOuterVarInfo
{
    SQObjectPtr m_name;
    bool m_fromLocal; // from the enclosing function's local slot, else its outer
    SQInteger m_index;
};

struct SQFunctionProto : public SQRefCounted
{
    std::vector<SQInstruction> m_code;
    std::vector<int32_t> m_lines; // source line per instruction
    std::vector<SQObjectPtr> m_literals;
    std::vector<SQObjectPtr> m_functions; // nested prototypes
    std::vector<SQOuterVarInfo> m_outers;
    std::vector<SQLocalVarInfo> m_locals;
    std::vector<SQObjectPtr> m_paramNames; // including `this`
    SQObjectPtr m_name;
    SQObjectPtr m_sourceName;
    SQInteger m_nparams = 1; // including `this`
    SQInteger m_ndefaults = 0;
    SQInteger m_stackSize = 0;
    SQInteger m_line = 0;
    bool m_varargs = false;
    bool m_generator = false;
    bool m_debugInfo = false; // compiled while debug info was enabled: line hooks fire
    // (pc, line) of each statement that starts a new source line, in pc order; empty without
    // debug info.
    std::vector<std::pair<int32_t, int32_t>> m_lineStarts;

    // The line a statement starting at `pc` begins, or -1 when none starts there.
    SQInteger StatementLineAt(SQInteger pc) const
    {
        auto it = std::lower_bound(m_lineStarts.begin(), m_lineStarts.end(), std::make_pair(int32_t(pc), INT32_MIN));
        return it != m_lineStarts.end() && it->first == pc ? it->second : -1;
    }

    SQInteger GetLine(SQInteger pc) const
    {
        if (m_lines.empty())
            return m_line;
        if (pc < 0)
            pc = 0;
        if (size_t(pc) >= m_lines.size())
            pc = SQInteger(m_lines.size()) - 1;
        return m_lines[size_t(pc)];
    }
};

// A captured variable: open while it points at a live stack slot of `m_vm`, closed once it
// holds its own copy.
struct SQOuter : public SQCollectable
{
    explicit SQOuter(SQSharedState* ss) : SQCollectable(ss) {}
    ~SQOuter() override;
    SQVM* m_vm = nullptr; // null once closed
    SQInteger m_slot = 0;
    SQObjectPtr m_value;
    SQOuter* m_nextOpen = nullptr; // the VM's list of open outers
    SQObjectPtr& Ref();
    void Mark(std::vector<SQCollectable*>& gray) override { MarkObject(m_value, gray); }
    void Finalize() override { m_value.Null(); }
    SQObjectType GetType() const override { return OT_OUTER; }
};

struct SQClosure : public SQCollectable
{
    SQClosure(SQSharedState* ss, SQFunctionProto* proto);
    ~SQClosure() override;
    SQFunctionProto* m_proto;
    std::vector<SQOuter*> m_outers;
    std::vector<SQObjectPtr> m_defaults;
    SQWeakRef* m_root = nullptr; // root table at creation
    SQWeakRef* m_env = nullptr;  // bound `this`, when bound
    SQClass* m_base = nullptr;   // class whose method this is (for `base`), not counted

    SQClosure* Clone() const;
    void SetRoot(SQWeakRef* root);
    void SetEnv(SQWeakRef* env);
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_CLOSURE; }
};

struct SQNativeClosure : public SQCollectable
{
    explicit SQNativeClosure(SQSharedState* ss, SQFUNCTION f) : SQCollectable(ss), m_function(f) {}
    ~SQNativeClosure() override;
    SQFUNCTION m_function;
    std::vector<SQObjectPtr> m_outers; // free variables
    SQInteger m_nparamscheck = 0;
    std::vector<SQInteger> m_typecheck; // one raw-type mask per parameter
    SQObjectPtr m_name;
    SQWeakRef* m_env = nullptr;

    SQNativeClosure* Clone() const;
    void SetEnv(SQWeakRef* env);
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_NATIVECLOSURE; }
};

enum class SQGeneratorState
{
    Running,
    Suspended,
    Dead
};

// A suspended script frame: its slots and resume point are saved here between yields.
struct SQGenerator : public SQCollectable
{
    SQGenerator(SQSharedState* ss, SQClosure* closure);
    ~SQGenerator() override;
    SQObjectPtr m_closure;
    std::vector<SQObjectPtr> m_stack;
    struct Trap
    {
        SQInteger m_stackDepth; // relative to the frame base
        SQInteger m_target;
    };
    std::vector<Trap> m_traps;
    // Outer variables of the frame's locals, closed while suspended and reopened on resume.
    struct SavedOuter
    {
        SQOuter* m_outer; // counted
        SQInteger m_slot; // relative to the frame base
    };
    std::vector<SavedOuter> m_outers;
    SQInteger m_pc = 0;
    SQGeneratorState m_state = SQGeneratorState::Suspended;

    void Kill();
    void Mark(std::vector<SQCollectable*>& gray) override;
    void Finalize() override;
    SQObjectType GetType() const override { return OT_GENERATOR; }
};
