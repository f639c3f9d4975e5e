// C API: slot access, arrays, delegates, cloning and iteration.
#include "SqApiCommon.h"

void sq_pushroottable(HSQUIRRELVM v)
{
    v->Push(v->m_root);
}
void sq_pushregistrytable(HSQUIRRELVM v)
{
    v->Push(v->m_ss->m_registry);
}
void sq_pushconsttable(HSQUIRRELVM v)
{
    v->Push(v->m_ss->m_consts);
}

// Accepts a table or null. On a type error the value stays on the stack.
SQRESULT sq_setroottable(HSQUIRRELVM v)
{
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr& o = v->Top();
    if (o._type != OT_TABLE && o._type != OT_NULL)
        return ApiError(v, "invalid type");
    v->m_root = o;
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_setconsttable(HSQUIRRELVM v)
{
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr& o = v->Top();
    if (o._type != OT_TABLE)
        return ApiError(v, "invalid type, expected table");
    v->m_ss->m_consts = o;
    v->Pop();
    return SQ_OK;
}

// self is at idx, the key at -2 and the value at -1. self is copied before Pop(2) because popping
// would shift what a negative idx names. Key and value are removed even if NewSlot then raises.
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 3);
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE && self._type != OT_CLASS)
        return ApiError(v, "invalid type");
    SQObjectPtr key = v->StackAt(-2), val = v->StackAt(-1);
    v->Pop(2);
    return Guard(v,
                 [&]
                 {
                     v->NewSlot(self, key, val, bstatic != 0);
                     return SQRESULT(SQ_OK);
                 });
}

// The key on top is popped, and self must be a table. The wrappers choose raw.
static SQRESULT DeleteSlotImpl(HSQUIRRELVM v, SQInteger idx, SQBool pushval, bool raw)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 2);
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE)
        return ApiError(v, "delete on a non table");
    SQObjectPtr key = v->Top();
    v->Pop();
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr removed;
                     v->DeleteSlot(self, key, removed, raw);
                     if (pushval)
                         v->Push(removed);
                     return SQRESULT(SQ_OK);
                 });
}

SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    return DeleteSlotImpl(v, idx, pushval, false);
}
SQRESULT sq_rawdeleteslot(HSQUIRRELVM v, SQInteger idx, SQBool pushval)
{
    return DeleteSlotImpl(v, idx, pushval, true);
}

static SQRESULT SetImpl(HSQUIRRELVM v, SQInteger idx, bool raw)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 3);
    SQObjectPtr self = v->StackAt(idx);
    SQObjectPtr key = v->StackAt(-2), val = v->StackAt(-1);
    v->Pop(2);
    return Guard(v,
                 [&]
                 {
                     // A raw set on a table goes through NewSlot, so sq_rawset creates a missing
                     // key; a null key raises. Every other case goes through Set.
                     if (raw && self._type == OT_TABLE)
                     {
                         if (key._type == OT_NULL)
                             v->Raise("null key");
                         _table(self)->NewSlot(key, val);
                     }
                     else
                     {
                         v->Set(self, key, val, raw);
                     }
                     return SQRESULT(SQ_OK);
                 });
}

SQRESULT sq_set(HSQUIRRELVM v, SQInteger idx)
{
    return SetImpl(v, idx, false);
}
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger idx)
{
    return SetImpl(v, idx, true);
}

// Pops the key and pushes the found value. A missing key raises with the key's printed text.
static SQRESULT GetImpl(HSQUIRRELVM v, SQInteger idx, bool raw)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 2);
    SQObjectPtr self = v->StackAt(idx);
    SQObjectPtr key = v->Top();
    v->Pop();
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr val;
                     if (!v->Get(self, key, val, raw, false))
                         v->Raise("the index '%s' does not exist", v->PrintObject(key).c_str());
                     v->Push(val);
                     return SQRESULT(SQ_OK);
                 });
}

SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx)
{
    return GetImpl(v, idx, false);
}
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger idx)
{
    return GetImpl(v, idx, true);
}

// The class is at idx, the key at -3, the value at -2 and the attributes at -1. Null attributes
// leave the member's attributes untouched.
static SQRESULT NewMemberImpl(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 4);
    SQObjectPtr cls = v->StackAt(idx);
    if (cls._type != OT_CLASS)
        return ApiError(v, "new member only works with classes");
    SQObjectPtr key = v->StackAt(-3), val = v->StackAt(-2), attrs = v->StackAt(-1);
    v->Pop(3);
    return Guard(v,
                 [&]
                 {
                     v->NewSlot(cls, key, val, bstatic != 0);
                     if (attrs._type != OT_NULL)
                         _class(cls)->SetAttributes(key, attrs);
                     return SQRESULT(SQ_OK);
                 });
}

SQRESULT sq_newmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    return NewMemberImpl(v, idx, bstatic);
}
SQRESULT sq_rawnewmember(HSQUIRRELVM v, SQInteger idx, SQBool bstatic)
{
    return NewMemberImpl(v, idx, bstatic);
}

// Returns null for an invalid index or a non-array, so each caller raises one error for both
// cases.
static SQValueVector* ArrayAt(SQVM* v, SQInteger idx)
{
    if (!ValidIndex(v, idx) || v->StackAt(idx)._type != OT_ARRAY)
        return nullptr;
    return &_array(v->StackAt(idx))->m_values;
}

SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger idx)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    SQ_CHECK_TOP(v, 2);
    a->push_back(v->Top());
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_arraypop(HSQUIRRELVM v, SQInteger idx)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    if (a->empty())
        return ApiError(v, "empty array");
    SQObjectPtr val = std::move(a->back());
    a->pop_back();
    v->Push(val);
    return SQ_OK;
}

// Growing fills the new entries with null values.
SQRESULT sq_arrayresize(HSQUIRRELVM v, SQInteger idx, SQInteger newsize)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    if (newsize < 0)
        return ApiError(v, "negative size");
    a->resize(size_t(newsize));
    return SQ_OK;
}

SQRESULT sq_arrayreverse(HSQUIRRELVM v, SQInteger idx)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    // Swaps pairs from both ends inward. For size 5 it swaps (0,4) and (1,3), then stops at i=2,
    // j=3. An empty or one-element array is left unchanged.
    for (size_t i = 0, j = a->size(); i + 1 < j; ++i, --j)
        std::swap((*a)[i], (*a)[j - 1]);
    return SQ_OK;
}

SQRESULT sq_arrayremove(HSQUIRRELVM v, SQInteger idx, SQInteger itemidx)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    // Valid item indices are 0..size-1.
    if (itemidx < 0 || itemidx >= SQInteger(a->size()))
        return ApiError(v, "index out of range");
    a->erase(a->begin() + itemidx);
    return SQ_OK;
}

SQRESULT sq_arrayinsert(HSQUIRRELVM v, SQInteger idx, SQInteger destpos)
{
    SQValueVector* a = ArrayAt(v, idx);
    if (!a)
        return ApiError(v, "the object is not an array");
    SQ_CHECK_TOP(v, 2);
    // destpos may equal size, which appends.
    if (destpos < 0 || destpos > SQInteger(a->size()))
        return ApiError(v, "index out of range");
    a->insert(a->begin() + destpos, v->Top());
    v->Pop();
    return SQ_OK;
}

// The delegate is on top and null removes it. The chain is walked from the new delegate: if self
// appears, the chain would loop. For example, making B delegate to A fails when A already
// delegates to B. The delegate is popped only on success.
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 2);
    SQObjectPtr self = v->StackAt(idx);
    SQObjectPtr d = v->Top();
    if (d._type != OT_TABLE && d._type != OT_NULL)
        return ApiError(v, "invalid type");
    SQTable* t = d._type == OT_TABLE ? _table(d) : nullptr;
    if (self._type == OT_TABLE)
    {
        for (SQTable* p = t; p; p = p->m_delegate)
            if (p == _table(self))
                return ApiError(v, "delegate cycle");
        _table(self)->SetDelegate(t);
    }
    else if (self._type == OT_USERDATA)
    {
        _userdata(self)->SetDelegate(t);
    }
    else
    {
        return ApiError(v, "invalid type");
    }
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_getdelegate(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr self = v->StackAt(idx);
    if (self._type != OT_TABLE && self._type != OT_USERDATA)
        return ApiError(v, "wrong type");
    SQTable* d = v->GetDelegate(self);
    // A table or userdata without a delegate pushes null.
    v->Push(d ? SQObjectPtr(OT_TABLE, d) : SQObjectPtr());
    return SQ_OK;
}

SQRESULT sq_clone(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr self = v->StackAt(idx);
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr copy;
                     v->Clone(self, copy);
                     v->Push(copy);
                     return SQRESULT(SQ_OK);
                 });
}

// The new value is on top and is popped only on success. A script closure's outer is written
// through its cell with Ref(); a native closure's outer is replaced directly.
SQRESULT sq_setfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 2);
    SQObjectPtr fn = v->StackAt(idx);
    if (fn._type == OT_CLOSURE && nval < _closure(fn)->m_outers.size())
        _closure(fn)->m_outers[size_t(nval)]->Ref() = v->Top();
    else if (fn._type == OT_NATIVECLOSURE && nval < _nativeclosure(fn)->m_outers.size())
        _nativeclosure(fn)->m_outers[size_t(nval)] = v->Top();
    else
        return ApiError(v, "invalid free var index");
    v->Pop();
    return SQ_OK;
}

// Returns the script outer's name, or "@NATIVE" for native closures, and pushes the value. An
// out-of-range nval returns null and pushes nothing.
const SQChar* sq_getfreevariable(HSQUIRRELVM v, SQInteger idx, SQUnsignedInteger nval)
{
    if (!ValidIndex(v, idx))
        return nullptr;
    SQObjectPtr fn = v->StackAt(idx);
    if (fn._type == OT_CLOSURE && nval < _closure(fn)->m_outers.size())
    {
        v->Push(_closure(fn)->m_outers[size_t(nval)]->Ref());
        return _string(_closure(fn)->m_proto->m_outers[size_t(nval)].m_name)->m_val;
    }
    if (fn._type == OT_NATIVECLOSURE && nval < _nativeclosure(fn)->m_outers.size())
    {
        v->Push(_nativeclosure(fn)->m_outers[size_t(nval)]);
        return "@NATIVE";
    }
    return nullptr;
}

// The iterator slot is on top. Next advances it, and the new iterator is written back into that
// slot before the key and value are pushed above it. When Next reports no further entry, SQ_ERROR
// is returned and nothing is pushed.
SQRESULT sq_next(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr container = v->StackAt(idx);
    SQObjectPtr& iterSlot = v->Top();
    if (container._type == OT_GENERATOR)
        return ApiError(v, "cannot iterate a generator");
    return Guard(v,
                 [&]
                 {
                     SQObjectPtr iter = iterSlot, key, val;
                     if (!v->Next(container, iter, key, val))
                         return SQRESULT(SQ_ERROR);
                     v->Top() = iter;
                     v->Push(key);
                     v->Push(val);
                     return SQRESULT(SQ_OK);
                 });
}

// Empties the table or array in place; the object keeps its identity.
SQRESULT sq_clear(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = v->StackAt(idx);
    if (o._type == OT_TABLE)
        _table(o)->Clear();
    else if (o._type == OT_ARRAY)
        _array(o)->m_values.clear();
    else
        return ApiError(v, "clear only works on table and array");
    return SQ_OK;
}
