// Compiler: array, table, class and function literals.
#include "SqCompiler.h"

// Parses `[key] = value` after the '[' token, leaving key and value on the stack.
void SQCompiler::ComputedMember()
{
    Lex();
    Expression();
    Expect(']');
    Expect('=');
    Expression();
}

// Each item is appended and its slot popped, so only the array remains. Commas are optional.
void SQCompiler::ArrayLiteral()
{
    Lex();
    m_fs->Emit(OP_NEWARRAY);
    m_fs->Push();
    while (Token() != ']')
    {
        Expression();
        m_fs->Emit(OP_APPEND);
        m_fs->Pop();
        if (Token() == ',') // optional between items
            Lex();
    }
    Lex();
}

// Each entry pushes a key and a value, which TABLESLOT adds to the table beneath them, leaving the
// table alone on the stack. Entries may be `function name(...)`, `[key] = value`, `"key": value`
// or `name = value`.
void SQCompiler::TableLiteral(SQInteger closing, bool isClass)
{
    (void)isClass;
    SQInteger newTable = m_fs->Emit(OP_NEWTABLE);
    m_fs->Push();
    int32_t keys = 0; // the table is created sized for them, which decides its iteration order
    while (Token() != closing)
    {
        ++keys;
        if (Token() == TK_FUNCTION)
        {
            Lex();
            std::string name = ExpectIdentifier();
            LoadString(name);
            FunctionLiteral(name, false);
        }
        else if (Token() == '[')
        {
            ComputedMember();
        }
        else if (Token() == TK_STRING_LITERAL)
        { // JSON-style "key": value
            LoadString(m_lex.m_string);
            Lex();
            Expect(':');
            Expression();
        }
        else
        {
            std::string name = ExpectIdentifier();
            LoadString(name);
            Expect('=');
            Expression();
        }
        m_fs->Emit(OP_TABLESLOT);
        m_fs->Pop(2);
        if (Token() == ',')
            Lex();
    }
    // The entry count is only known after parsing, so it is patched into operand b of the NEWTABLE
    // instruction emitted earlier.
    m_fs->m_proto->m_code[size_t(newTable)].b = keys;
    Lex();
}

// Compiles an optional `extends` expression, an optional attribute table and the member list. In
// flags, bit 0 marks a base class and bit 1 attributes. NEWCLASS consumes whichever of them were
// pushed and pushes the class, so `class extends B </ a = 1 /> {}` pops 2 and pushes 1.
void SQCompiler::ClassBody()
{
    SQInteger flags = 0;
    if (Token() == TK_EXTENDS)
    {
        Lex();
        bool saved = m_noInitializer;
        m_noInitializer = true; // the class body follows the base expression
        Expression();
        m_noInitializer = saved;
        flags |= 1;
    }
    if (Token() == TK_ATTR_OPEN)
    {
        Lex();
        TableLiteral(TK_ATTR_CLOSE, false);
        flags |= 2;
    }
    m_fs->Emit(OP_NEWCLASS, 0, flags);
    m_fs->Pop(((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0));
    m_fs->Push();
    Expect('{');
    while (Token() != '}')
    {
        SQInteger memberFlags = 0;
        if (Token() == TK_ATTR_OPEN)
        {
            Lex();
            TableLiteral(TK_ATTR_CLOSE, false);
            memberFlags |= 2;
        }
        if (Token() == TK_STATIC)
        {
            Lex();
            memberFlags |= 1;
        }
        // `constructor` is shorthand for a member function named "constructor".
        if (Token() == TK_FUNCTION || Token() == TK_CONSTRUCTOR)
        {
            std::string name = "constructor";
            if (Token() == TK_FUNCTION)
            {
                Lex();
                name = ExpectIdentifier();
            }
            else
            {
                Lex();
            }
            LoadString(name);
            FunctionLiteral(name, false);
        }
        else if (Token() == '[')
        {
            ComputedMember();
        }
        else
        {
            std::string name = ExpectIdentifier();
            LoadString(name);
            Expect('=');
            Expression();
        }
        // Member flags: bit 0 marks static and bit 1 an attribute table. CLASSMEMBER consumes key,
        // value and the attribute table when present, leaving the class on the stack.
        m_fs->Emit(OP_CLASSMEMBER, 0, memberFlags);
        m_fs->Pop(2 + ((memberFlags & 2) ? 1 : 0));
        // Semicolons between members are optional.
        if (Token() == ';')
            Lex();
    }
    Lex();
}

// Compiles a function into a new child state linked to its parent. `this` is local 0, followed by
// the parameters and then `vargv`. m_fs stays the parent while the parameter list is parsed, so
// the optional environment and default values are pushed on the parent's stack. CLOSURE consumes
// them and pushes one closure. For `function(a, b = 1)`, the parent pushes 1, then CLOSURE pops it
// and pushes the closure.
void SQCompiler::FunctionLiteral(const std::string& name, bool lambda)
{
    SQFuncState* parent = m_fs;
    m_states.emplace_back(new SQFuncState(m_ss, parent));
    SQFuncState* child = m_states.back().get();
    SQFunctionProto* p = child->m_proto;
    p->m_sourceName = MakeString(m_ss->NewString(m_sourceName.c_str()));
    p->m_name = name.empty() ? SQObjectPtr() : MakeString(m_ss->NewString(name.data(), SQInteger(name.size())));
    p->m_line = m_lex.m_line;
    child->m_line = m_lex.m_line;
    SQInteger hasEnv = 0;
    // `function[env](...)` evaluates env in the enclosing function; lambdas take no environment.
    if (!lambda && Token() == '[')
    {
        Lex();
        Expression();
        Expect(']');
        hasEnv = 1;
    }
    Expect('(');
    child->Push();
    child->DeclareLocal(MakeString(m_ss->NewString("this")));
    p->m_paramNames.push_back(child->m_locals[0].m_name);
    while (Token() != ')')
    {
        if (Token() == TK_VARPARAMS)
        {
            // `...` must be the last parameter and cannot follow defaulted ones.
            if (p->m_ndefaults > 0)
                Error("function with default parameters cannot have variable number of parameters");
            Lex();
            p->m_varargs = true;
            if (Token() != ')')
                Error("expected ')'");
            break;
        }
        std::string param = ExpectIdentifier();
        SQObjectPtr paramName = MakeString(m_ss->NewString(param.data(), SQInteger(param.size())));
        child->Push();
        child->DeclareLocal(paramName);
        p->m_paramNames.push_back(paramName);
        ++p->m_nparams;
        if (Token() == '=')
        {
            Lex();
            Expression(); // evaluated in the enclosing function when the closure is made
            ++p->m_ndefaults;
        }
        else if (p->m_ndefaults > 0)
        {
            Error("expected '='");
        }
        if (Token() == ',')
            Lex();
        else if (Token() != ')')
            Error("expected ')' or ','");
    }
    Lex();
    // `vargv` is declared after the named parameters, so it takes the local slot just after them.
    if (p->m_varargs)
    {
        child->Push();
        child->DeclareLocal(MakeString(m_ss->NewString("vargv")));
    }
    m_fs = child;
    // A lambda such as `@(x) x * 2` has an expression body whose value is returned.
    if (lambda)
    {
        child->m_line = m_lex.m_line;
        Expression();
        m_fs->Emit(OP_RETURN);
        m_fs->Pop();
    }
    else if (Token() == '{')
    {
        Lex();
        Statements();
        child->m_line = m_lex.m_line;
        ExpectBlockEnd();
        m_fs->Emit(OP_RETURNNULL);
    }
    else
    { // any single statement is a body too: `function min(a, b) return a < b ? a : b;`
        Statement();
        child->m_line = m_lex.m_line;
        m_fs->Emit(OP_RETURNNULL);
    }
    child->CloseLocals(0, false);
    p->m_stackSize += 2;
    m_fs = parent;
    // The closure's operand is the prototype's index in the parent's function list, here the last
    // one.
    parent->m_proto->m_functions.push_back(child->m_protoObj);
    parent->Emit(OP_CLOSURE, SQInteger(parent->m_proto->m_functions.size()) - 1, hasEnv, p->m_ndefaults);
    parent->Pop(p->m_ndefaults + hasEnv);
    parent->Push();
}
