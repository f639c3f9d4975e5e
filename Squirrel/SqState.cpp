// Shared state, the cycle collector and typemask parsing.
#include "SqVM.h"

namespace
{
// Holds `MT_LAST` names. Position `i` is the metamethod slot that `GetMetaMethodIndex` returns and
// `m_metamethods` uses, so the order must follow the `MT_` enumeration.
const char* const kMetaNames[MT_LAST] = {"_add",    "_sub",     "_mul",     "_div",      "_unm",       "_modulo",
                                         "_set",    "_get",     "_typeof",  "_nexti",    "_cmp",       "_call",
                                         "_cloned", "_newslot", "_delslot", "_tostring", "_newmember", "_inherited"};
}

SQSharedState::SQSharedState() = default;

SQSharedState::~SQSharedState()
{
    m_memory->Close(); // values released after this (the members below) still find it
}

// Must run before `GetMetaMethodIndex` or `SQClass::NewSlot` can find any metamethod or
// constructor name.
void SQSharedState::Init(SQVM* rootVM)
{
    m_rootVM = rootVM;
    for (int i = 0; i < MT_LAST; ++i)
        m_metaNames[i] = MakeString(NewString(kMetaNames[i]));
    m_constructorName = MakeString(NewString("constructor"));
    m_registry = SQObjectPtr(OT_TABLE, SQTable::Create(this, 0));
    m_consts = SQObjectPtr(OT_TABLE, SQTable::Create(this, 0));
    m_refs = SQObjectPtr(OT_TABLE, SQTable::Create(this, 0));
    InitDefaultDelegates(this);
}

// Compares string object identity, not contents. The name matches only when it is the same string
// object stored in `m_metaNames`. Returns -1 when nothing matches.
SQInteger SQSharedState::GetMetaMethodIndex(const SQObject& name) const
{
    for (int i = 0; i < MT_LAST; ++i)
        if (m_metaNames[i]._unVal.pString == name._unVal.pString)
            return i;
    return -1;
}

SQInteger SQSharedState::Collect(std::vector<SQObjectPtr>* resurrected)
{
    for (SQCollectable* c = m_gcHead; c; c = c->m_gcnext)
        c->m_marked = false;
    std::vector<SQCollectable*> gray;
    // While closing, the root VM is not traced, so whatever only it reaches counts as dead. The VM
    // itself is never put on the dead list.
    if (m_rootVM && !m_closing)
    {
        m_rootVM->m_marked = true;
        gray.push_back(m_rootVM);
    }
    for (const SQObjectPtr* root : {&m_registry, &m_consts, &m_refs, &m_tableDelegate, &m_arrayDelegate,
                                    &m_stringDelegate, &m_numberDelegate, &m_closureDelegate, &m_generatorDelegate,
                                    &m_threadDelegate, &m_classDelegate, &m_instanceDelegate, &m_weakrefDelegate})
        MarkObject(*root, gray);
    // Threads in the middle of a call are alive whoever references them.
    for (SQCollectable* c = m_gcHead; c; c = c->m_gcnext)
    {
        if (c->GetType() == OT_THREAD && static_cast<SQVM*>(c)->m_nesting > 0 && !c->m_marked)
        {
            c->m_marked = true;
            gray.push_back(c);
        }
    }
    // Depth-first drain of the gray stack. Each object is pushed at most once, because it is
    // marked before it is pushed.
    while (!gray.empty())
    {
        SQCollectable* c = gray.back();
        gray.pop_back();
        c->Mark(gray);
    }
    // Dead objects are gathered first because destroying them unlinks them from the list being
    // walked.
    std::vector<SQCollectable*> dead;
    for (SQCollectable* c = m_gcHead; c; c = c->m_gcnext)
        if (!c->m_marked && c != m_rootVM)
            dead.push_back(c);
    // In this mode nothing is freed. Each dead object gets a new counted handle and the count is
    // returned.
    if (resurrected)
    {
        for (SQCollectable* c : dead)
            if (c->GetType() != OT_OUTER) // outer cells are no script values
                resurrected->push_back(SQObjectPtr(c->GetType(), c));
        return SQInteger(dead.size());
    }
    // Finalizing one object can drop the last reference to another on the list. The extra count
    // stops that object being freed while the loop still has to visit it.
    for (SQCollectable* c : dead)
        ++c->m_ref; // keep every member alive until all are finalized
    for (SQCollectable* c : dead)
        c->Finalize();
    for (SQCollectable* c : dead)
        if (--c->m_ref == 0)
            DestroyObject(c);
    return SQInteger(dead.size());
}

// Names appear in the order of `kTypes`, joined by '|'. A mask of 0 gives an empty string, and -1
// names every listed type.
std::string TypemaskText(SQInteger mask)
{
    static const SQObjectType kTypes[] = {OT_NULL,      OT_INTEGER,     OT_FLOAT,    OT_BOOL,      OT_STRING,
                                          OT_TABLE,     OT_ARRAY,       OT_USERDATA, OT_CLOSURE,   OT_NATIVECLOSURE,
                                          OT_GENERATOR, OT_USERPOINTER, OT_THREAD,   OT_FUNCPROTO, OT_CLASS,
                                          OT_INSTANCE,  OT_WEAKREF,     OT_OUTER};
    std::string text;
    for (SQObjectType type : kTypes)
    {
        if (!(mask & _RAW_TYPE(type)))
            continue;
        if (!text.empty())
            text += '|';
        text += GetTypeName(type);
    }
    return text;
}

// Builds one mask per parameter, and '|' merges the next letter into the same mask. For example,
// "i|f s" yields [integer|float, string]. Spaces are skipped except between a letter and its '|':
// "i |f" fails at the '|'. Unknown letters and a trailing '|' return false, leaving any masks
// already pushed in `res`.
bool CompileTypemask(std::vector<SQInteger>& res, const char* typemask)
{
    SQInteger mask = 0;
    for (const char* p = typemask; *p; ++p)
    {
        switch (*p)
        {
        case ' ':
            continue;
        case 'o':
            mask |= _RT_NULL;
            break;
        case 'i':
            mask |= _RT_INTEGER;
            break;
        case 'f':
            mask |= _RT_FLOAT;
            break;
        case 'n':
            mask |= _RT_INTEGER | _RT_FLOAT;
            break;
        case 's':
            mask |= _RT_STRING;
            break;
        case 't':
            mask |= _RT_TABLE;
            break;
        case 'a':
            mask |= _RT_ARRAY;
            break;
        case 'u':
            mask |= _RT_USERDATA;
            break;
        case 'c':
            mask |= _RT_CLOSURE | _RT_NATIVECLOSURE;
            break;
        case 'g':
            mask |= _RT_GENERATOR;
            break;
        case 'p':
            mask |= _RT_USERPOINTER;
            break;
        case 'v':
            mask |= _RT_THREAD;
            break;
        case 'x':
            mask |= _RT_INSTANCE;
            break;
        case 'y':
            mask |= _RT_CLASS;
            break;
        case 'b':
            mask |= _RT_BOOL;
            break;
        case 'r':
            mask |= _RT_WEAKREF;
            break;
        // '.' accepts any type, replacing whatever was collected for this parameter.
        case '.':
            mask = -1;
            break;
        default:
            return false;
        }
        if (p[1] == '|')
        {
            ++p;
            if (!p[1])
                return false;
            continue;
        }
        res.push_back(mask);
        mask = 0;
    }
    return true;
}

SQObjectPtr CreateFunctionTable(SQSharedState* ss, const SQRegEntry* funcs)
{
    SQObjectPtr t(OT_TABLE, SQTable::Create(ss, 0));
    // Entries are read until one with a null name.
    for (const SQRegEntry* f = funcs; f->m_name; ++f)
    {
        SQNativeClosure* nc = new SQNativeClosure(ss, f->m_function);
        // `ncObj` owns the closure from here on. The table slot adds its own reference, and
        // `ncObj` drops its reference at the end of the iteration.
        SQObjectPtr ncObj(OT_NATIVECLOSURE, nc);
        nc->m_name = MakeString(ss->NewString(f->m_name));
        nc->m_nparamscheck = f->m_nparamscheck;
        if (f->m_typemask)
            CompileTypemask(nc->m_typecheck, f->m_typemask);
        _table(t)->NewSlot(nc->m_name, ncObj);
    }
    return t;
}
