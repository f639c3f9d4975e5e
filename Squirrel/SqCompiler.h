// Single-pass compiler from Squirrel source to stack-machine bytecode. One SQFuncState per
// function being compiled tracks locals (stack slots), outer variables, literals and loop exits.
// Constants and enums are looked up and recorded in the VM's constant table while compiling.
// Used only through CompileScript (SqVM.h); errors are thrown as SQCompileError.
#pragma once

#include "SqLexer.h"
#include "SqVM.h"

#include <map>
#include <memory>

struct SQFuncState
{
    struct Local
    {
        SQObjectPtr m_name;
        SQInteger m_startPc;
    };
    struct Loop
    {
        std::vector<SQInteger> m_breaks;
        std::vector<SQInteger> m_continues;
        SQInteger m_locals; // locals alive at the loop's start
        SQInteger m_traps;  // try blocks open at the loop's start
        bool m_isSwitch;
    };

    SQFuncState(SQSharedState* ss, SQFuncState* parent);
    SQInteger Emit(SQOpcode op, SQInteger b = 0, SQInteger a = 0, SQInteger c = 0);
    SQInteger Literal(const SQObject& o);
    SQInteger StringLiteral(const std::string& s);
    void Push(SQInteger n = 1);
    void Pop(SQInteger n = 1) { m_depth -= n; }
    SQInteger DeclareLocal(const SQObjectPtr& name); // the slot is the current stack top - 1
    SQInteger FindLocal(const SQObject& name) const;
    SQInteger FindOuter(const SQObject& name); // -1 when not an outer variable
    SQInteger Pc() const { return SQInteger(m_proto->m_code.size()); }
    void Patch(SQInteger at, SQInteger target)
    {
        m_proto->m_code[size_t(at)].b = int32_t(target);
        NoteTarget(target);
    }
    void NoteTarget(SQInteger target)
    {
        if (target > m_lastTarget)
            m_lastTarget = target;
    }
    // Pops the statement value, folding the pop into the store or increment just emitted.
    void EmitPop();
    // Emits a binary operator, folding `+ k` and `- k` with a small integer k.
    void EmitBinary(SQOpcode op);
    // Emits a jump taken when the value on top is false (fused with a comparison before it).
    SQInteger EmitJumpIfFalse();
    // Ends a loop body: jumps back to the test at `testPc`, whose jump-if-false is `jz`. A test
    // fused into one instruction is repeated here instead, jumping to the body while it holds; an
    // increment of the tested local that is the whole step of a for loop (from `stepStart`) folds into it.
    void EmitLoopBack(SQInteger testPc, SQInteger jz, SQInteger stepStart);
    // Notes that a statement at m_line starts with the next instruction, for line hooks, unless
    // the previous statement began on the same line.
    void MarkStatement();
    // Ends locals above `count`: emits the pop and forgets their names.
    void CloseLocals(SQInteger count, bool emit);

    SQSharedState* m_ss;
    SQFuncState* m_parent;
    SQObjectPtr m_protoObj;
    SQFunctionProto* m_proto;
    std::vector<Local> m_locals;
    std::map<std::pair<int, SQRawObjectVal>, SQInteger> m_literalIndex;
    std::vector<Loop> m_loops;
    SQInteger m_depth = 0;
    SQInteger m_traps = 0;
    SQInteger m_line = 0;
    SQInteger m_lastStatementLine = -1;
    SQInteger m_lastTarget = -1; // highest instruction index any jump lands on
};

class SQCompiler
{
public:
    SQCompiler(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const char* sourceName);
    // Compiles the whole script into the prototype of its main function.
    SQObjectPtr Compile();

private:
    enum class EKind
    {
        Value,
        Local,
        Outer,
        Global,
        Field,
        FieldK
    };
    struct Exp
    {
        EKind m_kind = EKind::Value;
        SQInteger m_index = 0; // slot, outer index or literal index
        bool m_base = false;   // the object is `base` (calls keep the current `this`)
    };

    // Statements (SqCompiler.cpp)
    void Statement();
    void Statements();
    void Block();
    // The '}' closing a block or function body.
    void ExpectBlockEnd();
    void OptionalSemicolon();
    void LocalDeclaration();
    void IfStatement();
    void WhileStatement();
    void DoWhileStatement();
    void ForStatement();
    void ForeachStatement();
    void SwitchStatement();
    void TryStatement();
    void FunctionStatement();
    void ClassStatement();
    void ConstStatement();
    void EnumStatement();
    void ReturnStatement();
    void BreakContinue(bool isBreak);
    void BeginLoop(bool isSwitch);
    void EndLoop(SQInteger continueTarget, SQInteger breakTarget);
    SQObjectPtr ConstantValue(); // a literal for const/enum

    // Expressions (SqCompilerExpr.cpp)
    void Expression();
    // Expressions joined by the comma operator; the value is the last one's.
    void CommaExpression();
    Exp AssignExp();
    Exp TernaryExp();
    Exp LogicalOr();
    Exp LogicalAnd();
    Exp BitOr();
    Exp BitXor();
    Exp BitAnd();
    Exp Equality();
    Exp Comparison();
    Exp Shift();
    Exp Additive();
    Exp Multiplicative();
    Exp Unary();
    Exp Prefixed();
    Exp Prefixed2(Exp e);
    Exp Primary();
    Exp Identifier(const std::string& name);
    void Resolve(Exp& e);
    void EmitStore(Exp& e);
    void EmitIncDec(Exp& e, bool decrement, bool postfix);
    void CompoundAssign(Exp& e, SQOpcode op);
    // Completes the container and key of the slot `e` names on the stack, to create or delete it;
    // raises `error` unless `e` is a field or a global.
    void PushSlotKey(const Exp& e, const char* error);
    SQInteger CallArguments(SQInteger closing);
    void PostCallInitializer();
    void TableLiteral(SQInteger closing, bool isClass);
    void ArrayLiteral();
    void FunctionLiteral(const std::string& name, bool lambda);
    void ClassBody();
    void LoadConstant(const SQObject& value);
    void LoadInteger(SQInteger i);
    void LoadString(const std::string& s);
    // Parses `[key] = value` of a table or class body, the current token being '[', and pushes both.
    void ComputedMember();
    bool LookupConstant(const std::string& name, SQObjectPtr& value);

    // Lexer helpers
    void Lex()
    {
        m_lex.Lex();
        if (m_fs)
            m_fs->m_line = m_lex.m_prevLine; // code emitted next belongs to the token just read
    }
    SQInteger Token() const { return m_lex.m_token; }
    void Expect(SQInteger token);
    std::string ExpectIdentifier();
    // An identifier or `constructor`, which names a member after `.` and `::`.
    std::string ExpectMemberName();
    [[noreturn]] void Error(const std::string& msg) const { m_lex.Error(msg); }

    SQVM* m_vm;
    SQSharedState* m_ss;
    SQLexer m_lex;
    std::string m_sourceName;
    SQFuncState* m_fs = nullptr;
    std::vector<std::unique_ptr<SQFuncState>> m_states;
    SQInteger m_nesting = 0;      // expression nesting guard against C stack exhaustion
    bool m_noInitializer = false; // a '{' after a call opens a class body, not an initializer
};
