// Compiler: statements, blocks and loops.
#include "SqCompiler.h"

#include <cstring>

namespace
{
// This caps statement recursion at 250 levels, so deeply nested source fails with a compile error
// instead of recursing without limit.
constexpr SQInteger kMaxNesting = 250;
constexpr size_t kMaxLocals = 256;
} // namespace

SQCompiler::SQCompiler(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const char* sourceName)
    : m_vm(v), m_ss(v->m_ss), m_lex(read, up), m_sourceName(sourceName ? sourceName : "unnamedbuffer")
{
}

// On success the expected token is consumed. Error never returns, so the generic message is
// reached only for tokens other than identifiers.
void SQCompiler::Expect(SQInteger token)
{
    if (Token() != token)
    {
        if (token == TK_IDENTIFIER)
            Error("expected 'IDENTIFIER'");
        Error(std::string("expected '") + SQLexer::TokenText(token) + "'");
    }
    Lex();
}

std::string SQCompiler::ExpectIdentifier()
{
    if (Token() != TK_IDENTIFIER)
        Error("expected 'IDENTIFIER'");
    std::string s = m_lex.m_string;
    Lex();
    return s;
}

std::string SQCompiler::ExpectMemberName()
{
    // `constructor` is lexed as a keyword, so after `.` or `::` it is turned back into its plain
    // name.
    if (Token() != TK_CONSTRUCTOR)
        return ExpectIdentifier();
    Lex();
    return "constructor";
}

// The main function is varargs. Slot 0 is `this`, which is also its one parameter name, and slot 1
// is `vargv`. Each Push comes before DeclareLocal because DeclareLocal names the slot at the top
// of the stack.
SQObjectPtr SQCompiler::Compile()
{
    m_states.emplace_back(new SQFuncState(m_ss, nullptr));
    m_fs = m_states.back().get();
    SQFunctionProto* p = m_fs->m_proto;
    p->m_sourceName = MakeString(m_ss->NewString(m_sourceName.c_str()));
    p->m_name = MakeString(m_ss->NewString("main"));
    p->m_varargs = true;
    m_fs->Push();
    m_fs->DeclareLocal(MakeString(m_ss->NewString("this")));
    p->m_paramNames.push_back(m_fs->m_locals[0].m_name);
    m_fs->Push();
    m_fs->DeclareLocal(MakeString(m_ss->NewString("vargv")));
    Lex();
    while (Token() != TK_EOF)
        Statement();
    m_fs->m_line = m_lex.m_line;
    // No pops are emitted for the remaining locals because OP_RETURNNULL follows and ends the
    // frame anyway.
    m_fs->CloseLocals(0, false);
    m_fs->Emit(OP_RETURNNULL);
    return m_fs->m_protoObj;
}

void SQCompiler::Statements()
{
    // The loop stops at the tokens that end a block or a switch case, leaving them to the caller:
    // Block, SwitchStatement, or Compile for EOF.
    while (Token() != '}' && Token() != TK_EOF && Token() != TK_CASE && Token() != TK_DEFAULT)
        Statement();
}

void SQCompiler::Block()
{
    Expect('{');
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    Statements();
    ExpectBlockEnd();
    // Locals declared inside the braces end at '}', and pops are emitted so the stack matches the
    // depth before the block.
    m_fs->CloseLocals(saved, true);
}

void SQCompiler::ExpectBlockEnd()
{
    if (Token() == TK_EOF) // the script ended where a statement was due
        Error("expression expected");
    Expect('}');
}

// There are three outcomes. `x = 1;` consumes the ';'. `x = {}` followed by ';' leaves the ';' to
// be parsed as an empty statement. `a = 1 b = 2` on one line is an error. A newline, '}' or EOF
// ends a statement without ';'.
void SQCompiler::OptionalSemicolon()
{
    // After a statement ending in `}` (`x = {}`) a `;` is left to be an empty statement of its
    // own, as the reference does: `if (c) x = {}; else ...` is then an error there too.
    if (Token() == ';' && m_lex.m_prevToken != '}')
    {
        Lex();
        return;
    }
    if (Token() == ';')
        return;
    if (Token() != '}' && Token() != TK_EOF && !m_lex.m_newlineBefore && m_lex.m_prevToken != '}')
        Error("end of statement expected (; or lf)");
}

void SQCompiler::Statement()
{
    // m_nesting is decremented on every normal exit. When Error throws, the whole compiler is
    // discarded, so the count is not restored.
    if (++m_nesting > kMaxNesting)
        Error("statements nested too deeply");
    m_fs->m_line = m_lex.m_line;
    m_fs->MarkStatement();
    // Locals that a statement's parts declare are closed at its end, with the exception of
    // `local`.
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    switch (Token())
    {
    case ';':
        Lex();
        break;
    case '{':
        Block();
        break;
    // This returns early so that CloseLocals is skipped and the new locals stay in scope for the
    // rest of the enclosing block.
    case TK_LOCAL:
        LocalDeclaration();
        OptionalSemicolon();
        --m_nesting;
        return; // locals outlive the statement
    case TK_IF:
        IfStatement();
        break;
    case TK_WHILE:
        WhileStatement();
        break;
    case TK_DO:
        DoWhileStatement();
        break;
    case TK_FOR:
        ForStatement();
        break;
    case TK_FOREACH:
        ForeachStatement();
        break;
    case TK_SWITCH:
        SwitchStatement();
        break;
    case TK_TRY:
        TryStatement();
        break;
    case TK_FUNCTION:
        FunctionStatement();
        break;
    case TK_CLASS:
        ClassStatement();
        break;
    case TK_CONST:
        ConstStatement();
        break;
    case TK_ENUM:
        EnumStatement();
        break;
    case TK_RETURN:
        ReturnStatement();
        break;
    case TK_BREAK:
        BreakContinue(true);
        break;
    case TK_CONTINUE:
        BreakContinue(false);
        break;
    case TK_YIELD:
        Lex();
        // A yield anywhere marks the function as a generator. A bare `yield` yields null, and the
        // value the yield produces when resumed is dropped because the statement has no use for
        // it.
        m_fs->m_proto->m_generator = true;
        if (Token() == ';' || Token() == '}' || Token() == TK_EOF || m_lex.m_newlineBefore)
        {
            m_fs->Emit(OP_LOADNULL);
            m_fs->Push();
        }
        else
        {
            Expression();
        }
        m_fs->Emit(OP_YIELD);
        m_fs->Emit(OP_POP);
        m_fs->Pop();
        OptionalSemicolon();
        break;
    case TK_THROW:
        Lex();
        CommaExpression();
        m_fs->Emit(OP_THROW);
        m_fs->Pop();
        OptionalSemicolon();
        break;
    // For an expression statement the value is discarded. EmitPop may fold the pop into the store
    // or increment that was just emitted.
    default:
        CommaExpression();
        m_fs->EmitPop();
        m_fs->Pop();
        OptionalSemicolon();
        break;
    }
    m_fs->CloseLocals(saved, true);
    --m_nesting;
}

void SQCompiler::LocalDeclaration()
{
    Lex();
    // FunctionLiteral leaves the closure on the stack, and DeclareLocal then names that slot.
    if (Token() == TK_FUNCTION)
    {
        Lex();
        std::string name = ExpectIdentifier();
        // The local comes into scope after its body: inside, the name still means a global.
        FunctionLiteral(name, false);
        m_fs->DeclareLocal(MakeString(m_ss->NewString(name.data(), SQInteger(name.size()))));
        return;
    }
    for (;;)
    {
        std::string name = ExpectIdentifier();
        // In `local a, b = 2`, `a` gets null and `b` gets 2. Each name is declared only after its
        // value is on the stack, so `local x = x` reads the outer `x`.
        const bool initialised = Token() == '=';
        if (initialised)
            Lex();
        // the stock compiler's limit: a function holds at most 256 locals, `this` included
        if (m_fs->m_locals.size() >= kMaxLocals)
            Error("internal compiler error: too many locals");
        if (initialised)
        {
            Exp e = AssignExp();
            Resolve(e);
        }
        else
        {
            m_fs->Emit(OP_LOADNULL);
            m_fs->Push();
        }
        m_fs->DeclareLocal(MakeString(m_ss->NewString(name.data(), SQInteger(name.size()))));
        if (Token() != ',')
            break;
        Lex();
    }
}

void SQCompiler::IfStatement()
{
    Lex();
    Expect('(');
    CommaExpression();
    Expect(')');
    // EmitJumpIfFalse consumes the condition, which is why Pop is called right after it.
    SQInteger jz = m_fs->EmitJumpIfFalse();
    m_fs->Pop();
    Statement();
    // `else` may follow on a later line after a statement that ended with its own terminator
    if (Token() == TK_ELSE)
    {
        // The then-branch ends with a jump over the else-branch, and jz is retargeted to the start
        // of the else-branch.
        SQInteger jmp = m_fs->Emit(OP_JMP);
        m_fs->Patch(jz, m_fs->Pc());
        Lex();
        Statement();
        m_fs->Patch(jmp, m_fs->Pc());
    }
    else
    {
        m_fs->Patch(jz, m_fs->Pc());
    }
}

void SQCompiler::BeginLoop(bool isSwitch)
{
    // The local and trap counts recorded here are what BreakContinue unwinds to. The isSwitch flag
    // lets `continue` skip over switch entries.
    m_fs->m_loops.push_back(SQFuncState::Loop{{}, {}, SQInteger(m_fs->m_locals.size()), m_fs->m_traps, isSwitch});
}

void SQCompiler::EndLoop(SQInteger continueTarget, SQInteger breakTarget)
{
    SQFuncState::Loop& loop = m_fs->m_loops.back();
    for (SQInteger at : loop.m_breaks)
        m_fs->Patch(at, breakTarget);
    for (SQInteger at : loop.m_continues)
        m_fs->Patch(at, continueTarget);
    m_fs->m_loops.pop_back();
}

void SQCompiler::BreakContinue(bool isBreak)
{
    SQFuncState::Loop* loop = nullptr;
    // The search runs from the innermost entry outward. `break` takes the nearest loop or switch,
    // while `continue` takes the nearest real loop, because a switch has no continue target.
    for (SQInteger i = SQInteger(m_fs->m_loops.size()) - 1; i >= 0; --i)
    {
        if (isBreak || !m_fs->m_loops[size_t(i)].m_isSwitch)
        {
            loop = &m_fs->m_loops[size_t(i)];
            break;
        }
    }
    if (!loop)
        Error(isBreak ? "'break' has to be in a loop block" : "'continue' has to be in a loop block");
    Lex();
    // Before jumping out, the code pops the try traps and stack slots opened since the loop began.
    // For example, a loop entered with 2 locals and broken from a block holding 4 gets POPN 2. The
    // JMP target is filled in by EndLoop.
    if (m_fs->m_traps > loop->m_traps)
        m_fs->Emit(OP_POPTRAP, m_fs->m_traps - loop->m_traps);
    SQInteger extra = SQInteger(m_fs->m_locals.size()) - loop->m_locals;
    if (extra > 0)
        m_fs->Emit(OP_POPN, extra);
    SQInteger jmp = m_fs->Emit(OP_JMP);
    (isBreak ? loop->m_breaks : loop->m_continues).push_back(jmp);
    OptionalSemicolon();
}

void SQCompiler::WhileStatement()
{
    Lex();
    // The loop start is taken before the condition, so both `continue` and the loop-back re-test
    // the condition.
    SQInteger start = m_fs->Pc();
    Expect('(');
    CommaExpression();
    Expect(')');
    SQInteger jz = m_fs->EmitJumpIfFalse();
    m_fs->Pop();
    BeginLoop(false);
    Statement();
    m_fs->EmitLoopBack(start, jz, m_fs->Pc());
    m_fs->Patch(jz, m_fs->Pc());
    EndLoop(start, m_fs->Pc());
}

void SQCompiler::DoWhileStatement()
{
    Lex();
    SQInteger start = m_fs->Pc();
    BeginLoop(false);
    Statement();
    // `continue` jumps to the condition rather than to the start of the body.
    SQInteger cond = m_fs->Pc();
    Expect(TK_WHILE);
    Expect('(');
    CommaExpression();
    Expect(')');
    m_fs->Emit(OP_JNZ, start);
    // The jump to `start` is emitted directly rather than through Patch, so NoteTarget must record
    // it by hand.
    m_fs->NoteTarget(start);
    m_fs->Pop();
    EndLoop(cond, m_fs->Pc());
    OptionalSemicolon();
}

void SQCompiler::ForStatement()
{
    Lex();
    // Locals declared in the init part end when the whole loop ends, at the final CloseLocals.
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    Expect('(');
    if (Token() == TK_LOCAL)
    {
        LocalDeclaration();
    }
    else if (Token() != ';')
    {
        CommaExpression();
        m_fs->Emit(OP_POP);
        m_fs->Pop();
    }
    Expect(';');
    SQInteger condPc = m_fs->Pc();
    // A jz of -1 marks a missing condition, which makes the loop infinite until a break.
    SQInteger jz = -1;
    if (Token() != ';')
    {
        CommaExpression();
        jz = m_fs->EmitJumpIfFalse();
        m_fs->Pop();
    }
    Expect(';');
    // The increment is compiled now and moved behind the body.
    SQInteger incStart = m_fs->Pc();
    if (Token() != ')')
    {
        CommaExpression();
        m_fs->EmitPop();
        m_fs->Pop();
    }
    Expect(')');
    // The increment's code and its line entries are cut out together, keeping the line table
    // aligned with the code.
    std::vector<SQInstruction> inc(m_fs->m_proto->m_code.begin() + incStart, m_fs->m_proto->m_code.end());
    std::vector<int32_t> incLines(m_fs->m_proto->m_lines.begin() + incStart, m_fs->m_proto->m_lines.end());
    m_fs->m_proto->m_code.resize(size_t(incStart));
    m_fs->m_proto->m_lines.resize(size_t(incStart));
    BeginLoop(false);
    Statement();
    SQInteger continuePc = m_fs->Pc();
    for (size_t i = 0; i < inc.size(); ++i)
    {
        SQInstruction ins = inc[i];
        // Jump targets inside the increment are moved by the distance it was shifted. For example,
        // an increment compiled at 20 and re-emitted at 35 turns a jump to 22 into a jump to 37.
        if (IsJump(ins.op))
            ins.b += int32_t(continuePc - incStart);
        m_fs->m_proto->m_code.push_back(ins);
        m_fs->m_proto->m_lines.push_back(incLines[i]);
    }
    m_fs->EmitLoopBack(condPc, jz, continuePc);
    if (jz >= 0)
        m_fs->Patch(jz, m_fs->Pc());
    EndLoop(continuePc, m_fs->Pc());
    m_fs->CloseLocals(saved, true);
}

void SQCompiler::ForeachStatement()
{
    Lex();
    Expect('(');
    std::string keyName = ExpectIdentifier();
    std::string valName;
    if (Token() == ',')
    {
        Lex();
        valName = ExpectIdentifier();
    }
    else
    {
        // With a single name, that name receives the value and the key goes into a hidden local.
        valName = keyName;
        keyName = "@key";
    }
    Expect(TK_IN);
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    Expression();
    // The container expression's slot becomes a hidden local. The iterator, key and value follow
    // in the next three slots, all starting as null.
    SQInteger container = m_fs->m_depth - 1;
    m_fs->DeclareLocal(MakeString(m_ss->NewString("@container")));
    Expect(')');
    for (const char* name : {"@iterator", keyName.c_str(), valName.c_str()})
    {
        m_fs->Emit(OP_LOADNULL);
        m_fs->Push();
        m_fs->DeclareLocal(MakeString(m_ss->NewString(name)));
    }
    // OP_FOREACH gets the container slot in c. Its b operand is patched to the loop exit, and the
    // body and every `continue` jump back to it.
    SQInteger loopPc = m_fs->Emit(OP_FOREACH, 0, 0, container);
    BeginLoop(false);
    Statement();
    m_fs->Emit(OP_JMP, loopPc);
    m_fs->NoteTarget(loopPc);
    m_fs->Patch(loopPc, m_fs->Pc());
    EndLoop(loopPc, m_fs->Pc());
    m_fs->CloseLocals(saved, true);
}

void SQCompiler::SwitchStatement()
{
    Lex();
    Expect('(');
    CommaExpression();
    Expect(')');
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    // The switch value stays in a hidden local so that each case can reload it for its OP_EQ test.
    SQInteger slot = m_fs->m_depth - 1;
    m_fs->DeclareLocal(MakeString(m_ss->NewString("@switch")));
    Expect('{');
    BeginLoop(true);
    SQInteger nextTest = -1, fallThrough = -1;
    while (Token() == TK_CASE)
    {
        Lex();
        if (nextTest >= 0)
            m_fs->Patch(nextTest, m_fs->Pc());
        m_fs->Emit(OP_GETLOCAL, slot);
        m_fs->Push();
        Expression();
        m_fs->Emit(OP_EQ);
        m_fs->Pop();
        Expect(':');
        // A failed test jumps to the next case's test, or past the last case to `default` or the
        // end of the switch.
        nextTest = m_fs->EmitJumpIfFalse();
        m_fs->Pop();
        if (fallThrough >= 0)
            m_fs->Patch(fallThrough, m_fs->Pc());
        SQInteger caseLocals = SQInteger(m_fs->m_locals.size());
        Statements();
        m_fs->CloseLocals(caseLocals, true);
        // Each case body ends with a jump that the next case patches to its own body, skipping
        // that case's test. For example, in `case 1: a(); case 2: b();` the value 1 runs a() and
        // then b().
        fallThrough = m_fs->Emit(OP_JMP);
    }
    if (nextTest >= 0)
        m_fs->Patch(nextTest, m_fs->Pc());
    if (fallThrough >= 0)
        m_fs->Patch(fallThrough, m_fs->Pc());
    if (Token() == TK_DEFAULT)
    {
        Lex();
        Expect(':');
        SQInteger caseLocals = SQInteger(m_fs->m_locals.size());
        Statements();
        m_fs->CloseLocals(caseLocals, true);
    }
    Expect('}');
    // The continue target 0 is never used, because `continue` never selects a switch entry.
    EndLoop(0, m_fs->Pc());
    m_fs->CloseLocals(saved, true);
}

void SQCompiler::TryStatement()
{
    Lex();
    SQInteger trap = m_fs->Emit(OP_TRAP);
    // Raising m_traps inside the try body makes a `break` or `continue` there emit POPTRAP.
    ++m_fs->m_traps;
    Statement();
    --m_fs->m_traps;
    // When the body completes normally, the trap is removed and execution jumps over the catch
    // block. OP_TRAP's target is the catch block.
    m_fs->Emit(OP_POPTRAP, 1);
    SQInteger jmp = m_fs->Emit(OP_JMP);
    m_fs->Patch(trap, m_fs->Pc());
    Expect(TK_CATCH);
    Expect('(');
    std::string name = ExpectIdentifier();
    Expect(')');
    SQInteger saved = SQInteger(m_fs->m_locals.size());
    m_fs->Push(); // the VM pushes the error here
    m_fs->DeclareLocal(MakeString(m_ss->NewString(name.data(), SQInteger(name.size()))));
    Statement();
    m_fs->CloseLocals(saved, true);
    m_fs->Patch(jmp, m_fs->Pc());
}

void SQCompiler::ReturnStatement()
{
    Lex();
    // A bare `return` returns null. A newline right after `return` also ends it, so an expression
    // on the next line is not returned.
    if (Token() == ';' || Token() == '}' || Token() == TK_EOF || m_lex.m_newlineBefore)
    {
        m_fs->Emit(OP_RETURNNULL);
    }
    else
    {
        CommaExpression();
        m_fs->Emit(OP_RETURN);
        m_fs->Pop();
    }
    OptionalSemicolon();
}

// Compile errors arrive as exceptions. The host's error callback is called only when raiseError is
// set, while m_lastError is always set. On failure `out` is left unchanged.
bool CompileScript(SQVM* v, SQLEXREADFUNC read, SQUserPointer up, const char* sourceName, bool raiseError,
                   SQObjectPtr& out)
{
    SQSharedState* ss = v->m_ss;
    try
    {
        SQCompiler compiler(v, read, up, sourceName);
        SQObjectPtr proto = compiler.Compile();
        SQClosure* c = new SQClosure(ss, _funcproto(proto));
        SQObjectPtr closure(OT_CLOSURE, c);
        // The closure holds its root table only through a weak reference, and only when the root
        // is a table.
        if (v->m_root._type == OT_TABLE)
            c->SetRoot(GetWeakRef(OT_TABLE, _refcounted(v->m_root)));
        out = closure;
        return true;
    }
    catch (const SQCompileError& e)
    {
        if (raiseError && ss->m_compilerErrorHandler)
            ss->m_compilerErrorHandler(v, e.m_message.c_str(), sourceName ? sourceName : "unnamedbuffer", e.m_line,
                                       e.m_column);
        v->m_lastError = MakeString(ss->NewString(e.m_message.c_str()));
        return false;
    }
}
