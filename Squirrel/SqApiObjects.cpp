// C API: creating and manipulating tables, arrays, closures, classes, instances and userdata.
#include "SqApiCommon.h"

namespace
{
// The result is the stack slot itself. Several functions below copy it into a local SQObjectPtr so
// that the object stays referenced while they pop and push.
SQObjectPtr& Slot(SQVM* v, SQInteger idx)
{
    return v->StackAt(idx);
}
} // namespace

// The new userdata is pushed before its buffer is returned. The returned pointer is the start of
// the userdata's own `size`-byte buffer, so it is only usable while that userdata is alive.
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size)
{
    SQUserData* ud = new SQUserData(v->m_ss, size);
    v->Push(SQObjectPtr(OT_USERDATA, ud));
    return ud->m_data.data();
}

void sq_newtable(HSQUIRRELVM v)
{
    v->Push(SQObjectPtr(OT_TABLE, SQTable::Create(v->m_ss, 0)));
}

void sq_newtableex(HSQUIRRELVM v, SQInteger initialcapacity)
{
    // Negative capacities are clamped, so -5 creates the same table as 0.
    v->Push(SQObjectPtr(OT_TABLE, SQTable::Create(v->m_ss, initialcapacity > 0 ? initialcapacity : 0)));
}

void sq_newarray(HSQUIRRELVM v, SQInteger size)
{
    // A negative size is clamped to 0 rather than rejected.
    v->Push(SQObjectPtr(OT_ARRAY, new SQArray(v->m_ss, size > 0 ? size : 0)));
}

void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars)
{
    SQNativeClosure* nc = new SQNativeClosure(v->m_ss, func);
    SQObjectPtr obj(OT_NATIVECLOSURE, nc);
    // Only values above the current frame's base can be captured. A request for 3 free variables
    // with 2 values in the frame captures 2.
    SQInteger avail = v->m_top - v->m_stackBase;
    SQInteger n = SQInteger(nfreevars) < avail ? SQInteger(nfreevars) : avail;
    // Values are taken in stack order, so the deepest of the n captured values becomes outer 0 and
    // the top value becomes the last outer.
    for (SQInteger i = 0; i < n; ++i)
        nc->m_outers.push_back(v->m_stack[v->m_top - n + i]);
    // The captured values are popped and replaced by the closure, whose reference `obj` has held
    // since creation.
    v->Pop(n);
    v->Push(obj);
}

SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask)
{
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr& o = v->Top();
    if (o._type != OT_NATIVECLOSURE)
        return ApiError(v, "native closure expected");
    SQNativeClosure* nc = _nativeclosure(o);
    // The old mask is dropped before compiling, and dropped again on failure. A rejected mask
    // therefore leaves no type checks at all rather than a partial or stale set.
    nc->m_typecheck.clear();
    if (typemask && !CompileTypemask(nc->m_typecheck, typemask))
    {
        nc->m_typecheck.clear();
        return ApiError(v, "invalid typemask");
    }
    // SQ_MATCHTYPEMASKSTRING takes the parameter count from the number of compiled mask entries. A
    // null typemask gives 0.
    nc->m_nparamscheck = nparamscheck == SQ_MATCHTYPEMASKSTRING ? SQInteger(nc->m_typecheck.size()) : nparamscheck;
    return SQ_OK;
}

SQRESULT sq_bindenv(HSQUIRRELVM v, SQInteger idx)
{
    // The function is at `idx` and the environment is on top of the stack. The top is replaced by
    // a bound copy and the original closure is left unchanged.
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr fn = Slot(v, idx);
    SQObjectPtr env = v->Top();
    // Strings are refcounted but not accepted as an environment. Integers, floats, null and other
    // unrefcounted values fail the first test.
    if (!ISREFCOUNTED(env._type) || env._type == OT_STRING)
        return ApiError(v, "invalid environment");
    // The environment is held through a weak reference, so binding does not keep it alive.
    SQWeakRef* w = GetWeakRef(env._type, _refcounted(env));
    SQObjectPtr res;
    if (fn._type == OT_CLOSURE)
    {
        // The closure is cloned, so every other holder of the original closure keeps its previous
        // environment.
        SQClosure* c = _closure(fn)->Clone();
        res = SQObjectPtr(OT_CLOSURE, c);
        c->SetEnv(w);
    }
    else if (fn._type == OT_NATIVECLOSURE)
    {
        SQNativeClosure* c = _nativeclosure(fn)->Clone();
        res = SQObjectPtr(OT_NATIVECLOSURE, c);
        c->SetEnv(w);
    }
    else
    {
        return ApiError(v, "the target is not a closure");
    }
    // The environment is popped and the bound clone pushed in its place, so the stack height is
    // unchanged. On any error the environment stays on the stack.
    v->Pop();
    v->Push(res);
    return SQ_OK;
}

SQRESULT sq_setclosureroot(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    // The root table on top is popped only on success. A wrong type leaves it in place.
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr fn = Slot(v, idx);
    SQObjectPtr root = v->Top();
    if (fn._type != OT_CLOSURE || root._type != OT_TABLE)
        return ApiError(v, "invalid type");
    _closure(fn)->SetRoot(GetWeakRef(OT_TABLE, _refcounted(root)));
    v->Pop();
    return SQ_OK;
}

SQRESULT sq_getclosureroot(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr fn = Slot(v, idx);
    if (fn._type != OT_CLOSURE)
        return ApiError(v, "closure expected");
    SQClosure* c = _closure(fn);
    // A closure without a root, or whose weakly held root now reads as null, reports the VM's own
    // root instead.
    v->Push(c->m_root && c->m_root->m_obj._type != OT_NULL ? SQObjectPtr(c->m_root->m_obj) : v->m_root);
    return SQ_OK;
}

// For native closures `nparams` is m_nparamscheck as set by sq_setparamscheck, not a count taken
// from a prototype. The output pointers are not written on error.
SQRESULT sq_getclosureinfo(HSQUIRRELVM v, SQInteger idx, SQInteger* nparams, SQInteger* nfreevars)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& fn = Slot(v, idx);
    if (fn._type == OT_CLOSURE)
    {
        *nparams = _closure(fn)->m_proto->m_nparams;
        *nfreevars = SQInteger(_closure(fn)->m_outers.size());
        return SQ_OK;
    }
    if (fn._type == OT_NATIVECLOSURE)
    {
        *nparams = _nativeclosure(fn)->m_nparamscheck;
        *nfreevars = SQInteger(_nativeclosure(fn)->m_outers.size());
        return SQ_OK;
    }
    return ApiError(v, "closure expected");
}

SQRESULT sq_getclosurevarargs(HSQUIRRELVM v, SQInteger idx, SQBool* varargs)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& fn = Slot(v, idx);
    // Native closures are always reported as not taking varargs. Only script prototypes carry that
    // flag.
    if (fn._type == OT_CLOSURE)
        *varargs = _closure(fn)->m_proto->m_varargs ? SQTrue : SQFalse;
    else if (fn._type == OT_NATIVECLOSURE)
        *varargs = SQFalse;
    else
        return ApiError(v, "closure expected");
    return SQ_OK;
}

SQRESULT sq_getclosurename(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr fn = Slot(v, idx);
    if (fn._type == OT_CLOSURE)
        v->Push(_closure(fn)->m_proto->m_name);
    else if (fn._type == OT_NATIVECLOSURE)
        v->Push(_nativeclosure(fn)->m_name);
    else
        return ApiError(v, "closure expected");
    return SQ_OK;
}

SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& fn = Slot(v, idx);
    if (fn._type != OT_NATIVECLOSURE)
        return ApiError(v, "the object is not a nativeclosure");
    // A null name is stored as an empty string.
    _nativeclosure(fn)->m_name = MakeString(v->m_ss->NewString(name ? name : ""));
    return SQ_OK;
}

// The size is the return value itself and nothing is pushed. For instances it is the byte size of
// the per-instance user data; for classes it is the configured user data size.
SQRESULT sq_getsize(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    switch (o._type)
    {
    case OT_STRING:
        return _string(o)->m_len;
    case OT_TABLE:
        return _table(o)->Len();
    case OT_ARRAY:
        return SQInteger(_array(o)->m_values.size());
    case OT_USERDATA:
        return SQInteger(_userdata(o)->m_data.size());
    case OT_INSTANCE:
        return SQInteger(_instance(o)->m_userdata.size());
    case OT_CLASS:
        return _class(o)->m_udsize;
    default:
        return ApiError(v, "type not supported");
    }
}

SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer* typetag)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    if (o._type != OT_USERDATA)
        return ApiError(v, "the object is not a userdata");
    *p = _userdata(o)->m_data.data();
    if (typetag)
        *typetag = _userdata(o)->m_typetag;
    return SQ_OK;
}

SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer typetag)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    // Only classes and userdata carry a settable type tag. Instances are matched through their
    // class in sq_getinstanceup.
    if (o._type == OT_CLASS)
        _class(o)->m_typetag = typetag;
    else if (o._type == OT_USERDATA)
        _userdata(o)->m_typetag = typetag;
    else
        return ApiError(v, "invalid object type");
    return SQ_OK;
}

SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger idx, SQUserPointer* typetag)
{
    SQ_CHECK_INDEX(v, idx);
    // Any type rejected by sq_getobjtypetag becomes an API error here.
    if (SQ_FAILED(sq_getobjtypetag(&Slot(v, idx), typetag)))
        return ApiError(v, "invalid object type");
    return SQ_OK;
}

void sq_setreleasehook(HSQUIRRELVM v, SQInteger idx, SQRELEASEHOOK hook)
{
    // An invalid index or an unsupported type is ignored silently. No error is raised and nothing
    // changes.
    if (!ValidIndex(v, idx))
        return;
    SQObjectPtr& o = Slot(v, idx);
    if (o._type == OT_INSTANCE)
        _instance(o)->m_hook = hook;
    else if (o._type == OT_CLASS)
        _class(o)->m_hook = hook;
    else if (o._type == OT_USERDATA)
        _userdata(o)->m_hook = hook;
}

SQRELEASEHOOK sq_getreleasehook(HSQUIRRELVM v, SQInteger idx)
{
    // Returns null both for an invalid index or another type and for a supported object with no
    // hook set.
    if (!ValidIndex(v, idx))
        return nullptr;
    SQObjectPtr& o = Slot(v, idx);
    if (o._type == OT_INSTANCE)
        return _instance(o)->m_hook;
    if (o._type == OT_CLASS)
        return _class(o)->m_hook;
    if (o._type == OT_USERDATA)
        return _userdata(o)->m_hook;
    return nullptr;
}

SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer p)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    if (o._type != OT_INSTANCE)
        return ApiError(v, "the object is not a class instance");
    _instance(o)->m_userpointer = p;
    return SQ_OK;
}

SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p, SQUserPointer typetag, SQBool throwerror)
{
    if (!ValidIndex(v, idx) || Slot(v, idx)._type != OT_INSTANCE)
        return throwerror ? ApiError(v, "the object is not a class instance") : SQRESULT(SQ_ERROR);
    SQInstance* inst = _instance(Slot(v, idx));
    if (typetag)
    {
        bool found = false;
        // The loop checks the instance's class first, then each base in turn, and stops at the
        // first tag match. An instance of D derived from tagged B passes a check for B's tag.
        for (SQClass* c = inst->m_class; c && !found; c = c->m_base)
            found = c->m_typetag == typetag;
        if (!found)
            return throwerror ? ApiError(v, "invalid type tag") : SQRESULT(SQ_ERROR);
    }
    *p = inst->m_userpointer;
    return SQ_OK;
}

SQRESULT sq_setclassudsize(HSQUIRRELVM v, SQInteger idx, SQInteger udsize)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    if (o._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    // A locked class keeps its size; negative sizes are clamped to 0.
    if (_class(o)->m_locked)
        return ApiError(v, "the class is locked");
    _class(o)->m_udsize = udsize > 0 ? udsize : 0;
    return SQ_OK;
}

SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasbase)
{
    SQClass* base = nullptr;
    SQObjectPtr baseObj;
    if (hasbase)
    {
        SQ_CHECK_TOP(v, 1);
        // `baseObj` keeps its own reference to the base class across the Pop until the new class
        // has been created from it. A non-class on top is left on the stack.
        baseObj = v->Top();
        if (baseObj._type != OT_CLASS)
            return ApiError(v, "invalid base type");
        base = _class(baseObj);
        v->Pop();
    }
    v->Push(SQObjectPtr(OT_CLASS, new SQClass(v->m_ss, base)));
    return SQ_OK;
}

SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    // The class is copied because the Push below may alter the stack that `idx` refers to.
    SQObjectPtr cls = Slot(v, idx);
    if (cls._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    v->Push(SQObjectPtr(OT_INSTANCE, _class(cls)->CreateInstance()));
    return SQ_OK;
}

SQRESULT sq_setattributes(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 2);
    SQObjectPtr cls = Slot(v, idx);
    if (cls._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    // The key is below the value on the stack. A null key addresses the class's own attributes;
    // any other key addresses that member's attributes.
    SQObjectPtr key = v->StackAt(-2), val = v->StackAt(-1), old;
    if (key._type == OT_NULL)
    {
        old = _class(cls)->m_attributes;
        _class(cls)->m_attributes = val;
    }
    else if (!_class(cls)->GetAttributes(key, old) || !_class(cls)->SetAttributes(key, val))
    {
        return ApiError(v, "wrong index");
    }
    // The key and value are replaced by the previous attributes, so the stack shrinks by one.
    v->Pop(2);
    v->Push(old);
    return SQ_OK;
}

SQRESULT sq_getattributes(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr cls = Slot(v, idx);
    if (cls._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    // The key is consumed and replaced by the attributes; a null key yields the class-level
    // attributes.
    SQObjectPtr key = v->Top(), attrs;
    if (key._type == OT_NULL)
        attrs = _class(cls)->m_attributes;
    else if (!_class(cls)->GetAttributes(key, attrs))
        return ApiError(v, "wrong index");
    v->Pop();
    v->Push(attrs);
    return SQ_OK;
}

SQRESULT sq_getclass(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    if (o._type != OT_INSTANCE)
        return ApiError(v, "the object is not a class instance");
    v->Push(SQObjectPtr(OT_CLASS, _instance(o)->m_class));
    return SQ_OK;
}

SQRESULT sq_getbase(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr& o = Slot(v, idx);
    if (o._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    SQClass* base = _class(o)->m_base;
    // A class without a base pushes null rather than failing.
    v->Push(base ? SQObjectPtr(OT_CLASS, base) : SQObjectPtr());
    return SQ_OK;
}

SQBool sq_instanceof(HSQUIRRELVM v)
{
    // Neither operand is popped, and fewer than two values in the frame gives false. The result is
    // also false when either value has the wrong type.
    if (v->m_top - v->m_stackBase < 2)
        return SQFalse;
    SQObjectPtr& inst = v->StackAt(-2);
    SQObjectPtr& cls = v->StackAt(-1);
    return inst._type == OT_INSTANCE && cls._type == OT_CLASS && _instance(inst)->InstanceOf(_class(cls));
}

void sq_weakref(HSQUIRRELVM v, SQInteger idx)
{
    // An invalid index behaves like a null value, so a null is pushed rather than an error raised.
    SQObjectPtr o = ValidIndex(v, idx) ? Slot(v, idx) : SQObjectPtr();
    // A weak reference is an object too: its own weak reference names it, not its target.
    if (ISREFCOUNTED(o._type))
        v->Push(SQObjectPtr(OT_WEAKREF, GetWeakRef(o._type, _refcounted(o))));
    else
        v->Push(o);
}

SQRESULT sq_getweakrefval(HSQUIRRELVM v, SQInteger idx)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr o = Slot(v, idx);
    if (o._type != OT_WEAKREF)
        return ApiError(v, "the object must be a weakref");
    // The current target of the weak reference is pushed, whatever that target now holds.
    v->Push(_weakref(o)->m_obj);
    return SQ_OK;
}

SQRESULT sq_getdefaultdelegate(HSQUIRRELVM v, SQObjectType t)
{
    SQSharedState* ss = v->m_ss;
    switch (t)
    {
    case OT_TABLE:
        v->Push(ss->m_tableDelegate);
        break;
    case OT_ARRAY:
        v->Push(ss->m_arrayDelegate);
        break;
    case OT_STRING:
        v->Push(ss->m_stringDelegate);
        break;
    // Integers, floats and bools share one delegate, and both closure kinds share another.
    case OT_INTEGER:
    case OT_FLOAT:
    case OT_BOOL:
        v->Push(ss->m_numberDelegate);
        break;
    case OT_CLOSURE:
    case OT_NATIVECLOSURE:
        v->Push(ss->m_closureDelegate);
        break;
    case OT_GENERATOR:
        v->Push(ss->m_generatorDelegate);
        break;
    case OT_THREAD:
        v->Push(ss->m_threadDelegate);
        break;
    case OT_CLASS:
        v->Push(ss->m_classDelegate);
        break;
    case OT_INSTANCE:
        v->Push(ss->m_instanceDelegate);
        break;
    case OT_WEAKREF:
        v->Push(ss->m_weakrefDelegate);
        break;
    default:
        return ApiError(v, "the type doesn't have a default delegate");
    }
    return SQ_OK;
}

SQRESULT sq_getmemberhandle(HSQUIRRELVM v, SQInteger idx, HSQMEMBERHANDLE* handle)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr cls = Slot(v, idx);
    if (cls._type != OT_CLASS)
        return ApiError(v, "the object is not a class");
    // The member name on top is looked up in the class's member table and popped only on success.
    const SQTable::Node* n = _class(cls)->m_members->Find(v->Top());
    if (!n)
        return ApiError(v, "wrong index");
    // Each member entry packs its slot index above two flag bits. An encoding of 12 yields index 3
    // whatever the low bits hold, and the kField bit marks a non-static member.
    SQInteger enc = _integer(n->val);
    handle->_static = (enc & SQClass::kField) ? SQFalse : SQTrue;
    handle->_index = enc >> 2;
    v->Pop();
    return SQ_OK;
}

// Static handles index the class's method slots, whether reached through a class or through an
// instance. Field handles index the instance's own values for an instance, and the class's default
// values for a class.
static SQObjectPtr* HandleSlot(SQVM* v, SQInteger idx, const HSQMEMBERHANDLE* handle)
{
    SQObjectPtr& o = v->StackAt(idx);
    SQClass* cls = o._type == OT_INSTANCE ? _instance(o)->m_class : (o._type == OT_CLASS ? _class(o) : nullptr);
    // A negative index, or an object that is neither class nor instance, yields null. This is
    // reported as a wrong handle.
    if (!cls || handle->_index < 0)
        return nullptr;
    size_t i = size_t(handle->_index);
    if (handle->_static)
        return i < cls->m_methods.size() ? &cls->m_methods[i].m_val : nullptr;
    if (o._type == OT_INSTANCE)
        return i < _instance(o)->m_values.size() ? &_instance(o)->m_values[i] : nullptr;
    return i < cls->m_defaultValues.size() ? &cls->m_defaultValues[i].m_val : nullptr;
}

SQRESULT sq_getbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE* handle)
{
    SQ_CHECK_INDEX(v, idx);
    SQObjectPtr* slot = HandleSlot(v, idx, handle);
    if (!slot)
        return ApiError(v, "wrong handle");
    // The slot is copied before the Push, because the returned pointer refers into one of the
    // class's or instance's value vectors.
    v->Push(SQObjectPtr(*slot));
    return SQ_OK;
}

SQRESULT sq_setbyhandle(HSQUIRRELVM v, SQInteger idx, const HSQMEMBERHANDLE* handle)
{
    SQ_CHECK_INDEX(v, idx);
    SQ_CHECK_TOP(v, 1);
    SQObjectPtr* slot = HandleSlot(v, idx, handle);
    if (!slot)
        return ApiError(v, "wrong handle");
    *slot = v->Top();
    v->Pop();
    return SQ_OK;
}
