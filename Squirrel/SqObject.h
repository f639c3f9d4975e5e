// Internal value model of the Squirrel VM: reference-counted heap objects and SQObjectPtr, the
// counted handle every container, frame and stack slot holds. Collectable objects (those that can
// form cycles) are also linked into their shared state's list for the cycle collector.
// Single-threaded: only the thread that owns the VM touches these objects.
#pragma once

#include "Squirrel/squirrel.h"
#include "SqMemory.h"

#include <cstring>
#include <vector>

struct SQSharedState;
struct SQCollectable;

// Base of every heap value. `m_weakref` is the one weak reference object naming this value, if any.
struct SQRefCounted
{
    SQUnsignedInteger m_ref = 0;
    SQWeakRef* m_weakref = nullptr;
    SQRefCounted() = default;
    SQRefCounted(const SQRefCounted&) = delete;
    SQRefCounted& operator=(const SQRefCounted&) = delete;
    virtual ~SQRefCounted();
    SQ_COUNTED_ALLOCATION
    virtual void Destroy() { delete this; } // runs when the last reference goes
};

// Pushes `o` onto `gray` when it is a collectable object not marked yet.
inline void MarkObject(const SQObject& o, std::vector<SQCollectable*>& gray);

inline void AddRefObject(const SQObject& o)
{
    if (ISREFCOUNTED(o._type))
        ++o._unVal.pRefCounted->m_ref;
}

// Frees an object whose last reference went. Nested frees beyond a small depth are queued and
// run by the outermost call, so dropping a long chain of objects never exhausts the C stack.
void DestroyObject(SQRefCounted* p);

inline void ReleaseObject(SQObjectType t, SQObjectValue v)
{
    if (ISREFCOUNTED(t) && --v.pRefCounted->m_ref == 0)
        DestroyObject(v.pRefCounted);
}

// Points the counted `slot` at `value` (either may be null): takes a reference to the new object
// before dropping the old one, so assigning an object to the slot that holds it is safe.
template <class T> void AssignCounted(T*& slot, T* value)
{
    if (value)
        ++value->m_ref;
    T* old = slot;
    slot = value;
    if (old && --old->m_ref == 0)
        DestroyObject(old);
}

// A counted handle. Copying adds a reference, destruction drops it.
struct SQObjectPtr : public SQObject
{
    SQObjectPtr()
    {
        _type = OT_NULL;
        _unVal.raw = 0;
    }
    SQObjectPtr(const SQObjectPtr& o) : SQObject(o) { AddRefObject(*this); }
    SQObjectPtr(const SQObject& o) : SQObject(o) { AddRefObject(*this); }
    SQObjectPtr(SQObjectPtr&& o) noexcept : SQObject(o)
    {
        o._type = OT_NULL;
        o._unVal.raw = 0;
    }
    explicit SQObjectPtr(SQInteger i)
    {
        _type = OT_INTEGER;
        _unVal.raw = 0;
        _unVal.nInteger = i;
    }
    explicit SQObjectPtr(SQFloat f)
    {
        _type = OT_FLOAT;
        _unVal.raw = 0;
        _unVal.fFloat = f;
    }
    explicit SQObjectPtr(bool b)
    {
        _type = OT_BOOL;
        _unVal.raw = 0;
        _unVal.nInteger = b ? 1 : 0;
    }
    explicit SQObjectPtr(SQUserPointer p)
    {
        _type = OT_USERPOINTER;
        _unVal.raw = 0;
        _unVal.pUserPointer = p;
    }
    SQObjectPtr(SQObjectType t, SQRefCounted* p)
    {
        _type = t;
        _unVal.raw = 0;
        _unVal.pRefCounted = p;
        ++p->m_ref;
    }
    ~SQObjectPtr() { ReleaseObject(_type, _unVal); }

    SQObjectPtr& operator=(const SQObjectPtr& o) { return Assign(o); }
    SQObjectPtr& operator=(const SQObject& o) { return Assign(o); }
    SQObjectPtr& operator=(SQObjectPtr&& o) noexcept
    {
        if (this != &o)
        {
            SQObjectType t = _type;
            SQObjectValue v = _unVal;
            _type = o._type;
            _unVal = o._unVal;
            o._type = OT_NULL;
            o._unVal.raw = 0;
            ReleaseObject(t, v);
        }
        return *this;
    }
    SQObjectPtr& Assign(const SQObject& o)
    {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = o._type;
        _unVal = o._unVal;
        AddRefObject(*this);
        ReleaseObject(t, v);
        return *this;
    }
    void SetInteger(SQInteger i)
    {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = OT_INTEGER;
        _unVal.raw = 0;
        _unVal.nInteger = i;
        ReleaseObject(t, v);
    }
    void SetFloat(SQFloat f)
    {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = OT_FLOAT;
        _unVal.raw = 0;
        _unVal.fFloat = f;
        ReleaseObject(t, v);
    }
    void SetBool(bool b)
    {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = OT_BOOL;
        _unVal.raw = 0;
        _unVal.nInteger = b ? 1 : 0;
        ReleaseObject(t, v);
    }
    void Null()
    {
        SQObjectType t = _type;
        SQObjectValue v = _unVal;
        _type = OT_NULL;
        _unVal.raw = 0;
        ReleaseObject(t, v);
    }
    bool IsNull() const { return _type == OT_NULL; }
};

// Storage of array elements and instance fields, counted against the VM's memory limit.
using SQValueVector = std::vector<SQObjectPtr, SQAllocator<SQObjectPtr>>;

// Collectable objects can hold references to other objects and so take part in cycles.
struct SQCollectable : public SQRefCounted
{
    SQSharedState* m_ss;
    SQCollectable* m_gcnext = nullptr;
    SQCollectable* m_gcprev = nullptr;
    bool m_marked = false;
    explicit SQCollectable(SQSharedState* ss);
    ~SQCollectable() override;
    // Pushes every collectable this object references onto `gray`.
    virtual void Mark(std::vector<SQCollectable*>& gray) = 0;
    // Drops every reference this object holds (breaks cycles before freeing).
    virtual void Finalize() = 0;
    virtual SQObjectType GetType() const = 0;
};

// Weak reference: never keeps its target alive; the target clears it when it dies.
struct SQWeakRef : public SQRefCounted
{
    SQObject m_obj; // not counted
    ~SQWeakRef() override
    {
        if (ISREFCOUNTED(m_obj._type))
            m_obj._unVal.pRefCounted->m_weakref = nullptr;
    }
};

inline SQWeakRef* GetWeakRef(SQObjectType t, SQRefCounted* p)
{
    if (!p->m_weakref)
    {
        p->m_weakref = new SQWeakRef();
        p->m_weakref->m_obj._type = t;
        p->m_weakref->m_obj._unVal.raw = 0;
        p->m_weakref->m_obj._unVal.pRefCounted = p;
    }
    return p->m_weakref;
}

// Object accessors.
#define sq_raw(o) ((o)._unVal)
#define _integer(o) ((o)._unVal.nInteger)
#define _float(o) ((o)._unVal.fFloat)
#define _string(o) ((o)._unVal.pString)
#define _table(o) ((o)._unVal.pTable)
#define _array(o) ((o)._unVal.pArray)
#define _closure(o) ((o)._unVal.pClosure)
#define _nativeclosure(o) ((o)._unVal.pNativeClosure)
#define _generator(o) ((o)._unVal.pGenerator)
#define _userdata(o) ((o)._unVal.pUserData)
#define _userpointer(o) ((o)._unVal.pUserPointer)
#define _thread(o) ((o)._unVal.pThread)
#define _class(o) ((o)._unVal.pClass)
#define _instance(o) ((o)._unVal.pInstance)
#define _weakref(o) ((o)._unVal.pWeakRef)

// A weak reference stored in a table, array, class or instance slot reads as its target (null
// once the target is gone), so a container can hold objects without keeping them alive.
inline const SQObject& SlotValue(const SQObject& stored)
{
    return stored._type == OT_WEAKREF ? stored._unVal.pWeakRef->m_obj : stored;
}
#define _outer(o) ((o)._unVal.pOuter)
#define _funcproto(o) ((o)._unVal.pFunctionProto)
#define _refcounted(o) ((o)._unVal.pRefCounted)

inline SQFloat ToFloat(const SQObject& o)
{
    return o._type == OT_INTEGER ? SQFloat(o._unVal.nInteger) : o._unVal.fFloat;
}
inline SQInteger ToInteger(const SQObject& o)
{
    return o._type == OT_INTEGER ? o._unVal.nInteger : SQInteger(o._unVal.fFloat);
}

inline bool IsFalse(const SQObject& o)
{
    if (!(o._type & SQOBJECT_CANBEFALSE))
        return false;
    if (o._type == OT_FLOAT)
        return o._unVal.fFloat == 0.0f;
    return o._unVal.nInteger == 0; // null, false, 0
}

inline bool RawEqual(const SQObject& a, const SQObject& b)
{
    if (a._type != b._type)
        return false;
    if (a._type == OT_FLOAT)
        return a._unVal.fFloat == b._unVal.fFloat;
    return a._unVal.raw == b._unVal.raw;
}

// Name of a raw type as `typeof` reports it.
const char* GetTypeName(SQObjectType t);

inline bool IsCollectableType(SQObjectType t)
{
    return ISREFCOUNTED(t) && t != OT_STRING && t != OT_WEAKREF && t != OT_FUNCPROTO;
}

inline void MarkObject(const SQObject& o, std::vector<SQCollectable*>& gray)
{
    if (IsCollectableType(o._type))
    {
        SQCollectable* c = static_cast<SQCollectable*>(o._unVal.pRefCounted);
        if (!c->m_marked)
        {
            c->m_marked = true;
            gray.push_back(c);
        }
    }
}
