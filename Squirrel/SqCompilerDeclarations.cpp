// Compiler: declarations (function, class, const and enum statements).
#include "SqCompiler.h"

// Compiles `function a::b::c(...) {}`. It starts from `this` (local 0), and each `::` step fetches
// the previous name from the object on top. The last name becomes the new slot's key. At the end
// the stack holds container, key and closure, which NEWSLOT stores; the following POP drops the
// result, and Pop(3) balances the three tracked pushes.
void SQCompiler::FunctionStatement()
{
    Lex();
    std::string name = ExpectIdentifier();
    m_fs->Emit(OP_GETLOCAL, 0);
    m_fs->Push();
    // GETK replaces the container with its member, so the stack depth is unchanged and no Push is
    // recorded.
    while (Token() == TK_DOUBLE_COLON)
    {
        Lex();
        m_fs->Emit(OP_GETK, m_fs->StringLiteral(name));
        name = ExpectMemberName();
    }
    LoadString(name);
    FunctionLiteral(name, false);
    m_fs->Emit(OP_NEWSLOT);
    m_fs->Emit(OP_POP);
    m_fs->Pop(3);
}

// Compiles `class a.b.c {}`. With a dot, the first name is resolved like any identifier and each
// middle name is fetched with GETK. The last name becomes the slot key, so in this example `a` is
// resolved, `b` is fetched and `c` is created in it. Without a dot, the class is created in
// `this`.
void SQCompiler::ClassStatement()
{
    Lex();
    std::string name = ExpectIdentifier();
    if (Token() == '.')
    {
        Exp e = Identifier(name);
        Resolve(e);
        while (Token() == '.')
        {
            Lex();
            std::string member = ExpectIdentifier();
            if (Token() == '.')
                m_fs->Emit(OP_GETK, m_fs->StringLiteral(member));
            else
                name = member;
        }
    }
    else
    {
        m_fs->Emit(OP_GETLOCAL, 0);
        m_fs->Push();
    }
    // The stack now holds container and name; ClassBody pushes the class as the third value that
    // NEWSLOT takes.
    LoadString(name);
    ClassBody();
    m_fs->Emit(OP_NEWSLOT);
    m_fs->Emit(OP_POP);
    m_fs->Pop(3);
}

// Reads exactly one literal token and advances past it. A leading minus is accepted only before
// numbers, so `-3` gives integer -3 while `-"x"` and `-true` are errors.
SQObjectPtr SQCompiler::ConstantValue()
{
    SQObjectPtr v;
    bool negate = false;
    if (Token() == '-')
    {
        negate = true;
        Lex();
    }
    switch (Token())
    {
    case TK_INTEGER:
        v = SQObjectPtr(negate ? -m_lex.m_integer : m_lex.m_integer);
        break;
    case TK_FLOAT:
        v = SQObjectPtr(negate ? -m_lex.m_float : m_lex.m_float);
        break;
    case TK_STRING_LITERAL:
        if (negate)
            Error("scalar expected : integer, float");
        v = MakeString(m_ss->NewString(m_lex.m_string.data(), SQInteger(m_lex.m_string.size())));
        break;
    case TK_TRUE:
    case TK_FALSE:
        if (negate)
            Error("scalar expected : integer, float");
        v = SQObjectPtr(Token() == TK_TRUE);
        break;
    default:
        Error("scalar expected : integer, float, or string");
    }
    Lex();
    return v;
}

// Compiles `const name = literal;` without emitting code. The value goes straight into the shared
// constants table, where Identifier later finds it and folds every use of the name into a load of
// the value.
void SQCompiler::ConstStatement()
{
    Lex();
    std::string name = ExpectIdentifier();
    Expect('=');
    SQObjectPtr value = ConstantValue();
    OptionalSemicolon();
    SQObjectPtr key = MakeString(m_ss->NewString(name.data(), SQInteger(name.size())));
    _table(m_ss->m_consts)->NewSlot(key, value);
}

// Builds the enum as a table of member values at compile time and files it under the enum name in
// the constants table, so `E.A` is folded by Identifier. Members without `=` take 0, 1, 2 and so
// on.
void SQCompiler::EnumStatement()
{
    Lex();
    std::string name = ExpectIdentifier();
    Expect('{');
    SQObjectPtr table(OT_TABLE, SQTable::Create(m_ss, 0));
    SQInteger next = 0;
    while (Token() != '}')
    {
        std::string member = ExpectIdentifier();
        SQObjectPtr value;
        if (Token() == '=')
        {
            Lex();
            value = ConstantValue();
        }
        else
        { // the counter numbers the implicit members only: `enum E { A, B = 5, C }` makes C 1
            value = SQObjectPtr(next++);
        }
        _table(table)->NewSlot(MakeString(m_ss->NewString(member.data(), SQInteger(member.size()))), value);
        // Commas between members are optional.
        if (Token() == ',')
            Lex();
    }
    // Skips the closing '}'.
    Lex();
    SQObjectPtr key = MakeString(m_ss->NewString(name.data(), SQInteger(name.size())));
    _table(m_ss->m_consts)->NewSlot(key, table);
}
