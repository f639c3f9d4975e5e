// Construction, destruction, marking and finalization of the heap object types.
#include "SqVM.h"

// The shared state keeps every collectable in a doubly linked list. The constructor pushes the
// object on the front in constant time, so the newest object is always `m_gcHead`.
SQCollectable::SQCollectable(SQSharedState* ss) : m_ss(ss)
{
    m_gcnext = ss->m_gcHead;
    if (m_gcnext)
        m_gcnext->m_gcprev = this;
    ss->m_gcHead = this;
}

// Unlinks in constant time from any position. A null `m_gcprev` means this object is the head, so
// the head pointer moves on to the next object instead.
SQCollectable::~SQCollectable()
{
    if (m_gcprev)
        m_gcprev->m_gcnext = m_gcnext;
    else
        m_ss->m_gcHead = m_gcnext;
    if (m_gcnext)
        m_gcnext->m_gcprev = m_gcprev;
}

SQOuter::~SQOuter() = default;

namespace
{
// Drops one count and always nulls the slot, so a second call on the same slot does nothing.
void ReleaseWeak(SQWeakRef*& w)
{
    if (w && --w->m_ref == 0)
        DestroyObject(w);
    w = nullptr;
}

// Counts the new weak reference before releasing the old one, so setting a slot to the weak
// reference it already holds never frees it.
void SetWeak(SQWeakRef*& slot, SQWeakRef* w)
{
    if (w)
        ++w->m_ref;
    ReleaseWeak(slot);
    slot = w;
}

// Typed counterpart of `MarkObject` for fields that hold a raw pointer rather than an `SQObject`.
// A null pointer is skipped.
template <class T> void MarkPtr(T* p, std::vector<SQCollectable*>& gray)
{
    if (p && !p->m_marked)
    {
        p->m_marked = true;
        gray.push_back(p);
    }
}
} // namespace

// The closure owns one count on its prototype, dropped only in the destructor.
SQClosure::SQClosure(SQSharedState* ss, SQFunctionProto* proto) : SQCollectable(ss), m_proto(proto)
{
    ++proto->m_ref;
}

// `Finalize` releases outers, defaults and both weak references first; the prototype goes last, so
// it outlives everything that might still use it.
SQClosure::~SQClosure()
{
    Finalize();
    if (--m_proto->m_ref == 0)
        DestroyObject(m_proto);
}

// The clone shares the same outer cells, each given one more count, so both closures see the same
// captured variables. Defaults are copied as handles, and root and env are counted weak
// references.
SQClosure* SQClosure::Clone() const
{
    SQClosure* c = new SQClosure(m_ss, m_proto);
    for (SQOuter* o : m_outers)
    {
        ++o->m_ref;
        c->m_outers.push_back(o);
    }
    c->m_defaults = m_defaults;
    c->SetRoot(m_root);
    c->SetEnv(m_env);
    c->m_base = m_base;
    return c;
}

void SQClosure::SetRoot(SQWeakRef* root)
{
    SetWeak(m_root, root);
}

void SQClosure::SetEnv(SQWeakRef* env)
{
    SetWeak(m_env, env);
}

// Root and env are weak and not collectable, so they are not traversed. The prototype is not
// collectable either, so its literals are marked here or nothing would reach them.
void SQClosure::Mark(std::vector<SQCollectable*>& gray)
{
    for (SQOuter* o : m_outers)
        MarkPtr(o, gray);
    for (const SQObjectPtr& d : m_defaults)
        MarkObject(d, gray);
    for (const SQObjectPtr& l : m_proto->m_literals)
        MarkObject(l, gray); // enum tables folded in as literals
}

// Outers are moved into a local before release. If a destroy reaches back into this closure,
// `m_outers` is already empty and no cell is released twice.
void SQClosure::Finalize()
{
    std::vector<SQOuter*> outers;
    outers.swap(m_outers);
    for (SQOuter* o : outers)
        if (--o->m_ref == 0)
            DestroyObject(o);
    m_defaults.clear();
    ReleaseWeak(m_root);
    ReleaseWeak(m_env);
}

SQNativeClosure::~SQNativeClosure()
{
    Finalize();
}

// Unlike `SQClosure::Clone`, the outers here are value handles copied one by one, each adding a
// reference.
SQNativeClosure* SQNativeClosure::Clone() const
{
    SQNativeClosure* c = new SQNativeClosure(m_ss, m_function);
    c->m_outers = m_outers;
    c->m_nparamscheck = m_nparamscheck;
    c->m_typecheck = m_typecheck;
    c->m_name = m_name;
    c->SetEnv(m_env);
    return c;
}

void SQNativeClosure::SetEnv(SQWeakRef* env)
{
    SetWeak(m_env, env);
}

void SQNativeClosure::Mark(std::vector<SQCollectable*>& gray)
{
    for (const SQObjectPtr& o : m_outers)
        MarkObject(o, gray);
}

void SQNativeClosure::Finalize()
{
    m_outers.clear();
    ReleaseWeak(m_env);
}

// `m_closure` is built from `(type, pointer)`, which takes one count on the closure.
SQGenerator::SQGenerator(SQSharedState* ss, SQClosure* closure) : SQCollectable(ss), m_closure(OT_CLOSURE, closure) {}

SQGenerator::~SQGenerator()
{
    Kill();
}

// Also called by the destructor. The state goes to Dead first; outers are swapped out before
// release for the same reason as in `SQClosure::Finalize`.
void SQGenerator::Kill()
{
    m_state = SQGeneratorState::Dead;
    m_stack.clear();
    m_traps.clear();
    std::vector<SavedOuter> outers;
    outers.swap(m_outers);
    for (const SavedOuter& o : outers)
        if (--o.m_outer->m_ref == 0)
            DestroyObject(o.m_outer);
}

void SQGenerator::Mark(std::vector<SQCollectable*>& gray)
{
    for (const SavedOuter& o : m_outers)
        MarkPtr(o.m_outer, gray);
    MarkObject(m_closure, gray);
    for (const SQObjectPtr& o : m_stack)
        MarkObject(o, gray);
}

// Unlike `Kill`, this also drops the closure, breaking a cycle through it.
void SQGenerator::Finalize()
{
    Kill();
    m_closure.Null();
}

// A derived class starts as a copy of its base. The member table's values are indices into
// `m_defaultValues` and `m_methods`, so copying both vectors in full keeps every inherited index
// valid. `m_locked` is not inherited.
SQClass::SQClass(SQSharedState* ss, SQClass* base) : SQCollectable(ss), m_base(base)
{
    m_members = base ? base->m_members->Clone() : SQTable::Create(ss, 0);
    ++m_members->m_ref;
    if (base)
    {
        ++base->m_ref;
        m_defaultValues = base->m_defaultValues;
        m_methods = base->m_methods;
        for (int i = 0; i < MT_LAST; ++i)
            m_metamethods[i] = base->m_metamethods[i];
        m_constructor = base->m_constructor;
        m_typetag = base->m_typetag;
        m_hook = base->m_hook;
        m_udsize = base->m_udsize;
    }
}

SQClass::~SQClass()
{
    Finalize();
    if (--m_members->m_ref == 0)
        DestroyObject(m_members);
}

// Returns false only when a field is added to a locked class or the key resolves to no member.
// Otherwise an existing key of either kind is overwritten in place, and a new key is appended.
bool SQClass::NewSlot(SQSharedState* ss, const SQObject& key, const SQObject& val, bool isStatic)
{
    // Functions and statics live in the class itself, so they may still be added once instances
    // exist; fields are copied into every instance and may not.
    bool isFunction = val._type == OT_CLOSURE || val._type == OT_NATIVECLOSURE;
    bool belongsToClass = isFunction || isStatic;
    if (m_locked && !belongsToClass)
        return false;
    SQObjectPtr encoded;
    bool exists = m_members->Get(key, encoded);
    SQClassMember* member = exists ? FindMember(key) : nullptr;
    if (exists && !member)
        return false; // emptied by the collector
    // Changes only the default, which later instances copy. This is reached only while unlocked,
    // because the check above returns first once the class is locked.
    if (exists && (_integer(encoded) & kField) && !isStatic)
    {
        member->m_val = val;
        return true;
    }
    if (!belongsToClass)
    {
        // Example: with two fields already present, the new field gets index 2. It is stored as `2
        // << 2` with the `kField` bit set, and `m_defaultValues` grows to three.
        m_members->NewSlot(key, SQObjectPtr(SQInteger(SQInteger(m_defaultValues.size()) << 2 | kField)));
        m_defaultValues.push_back(SQClassMember{SQObjectPtr(val), SQObjectPtr()});
        return true;
    }
    // A function named like a metamethod is only that metamethod, never a member; any other value
    // of such a name is an ordinary member.
    SQInteger mm = isFunction && key._type == OT_STRING ? ss->GetMetaMethodIndex(key) : -1;
    if (mm >= 0)
    {
        m_metamethods[mm] = val;
        return true;
    }
    if (exists)
    {
        member->m_val = val;
    }
    else
    {
        m_members->NewSlot(key, SQObjectPtr(SQInteger(SQInteger(m_methods.size()) << 2 | kMethod)));
        m_methods.push_back(SQClassMember{SQObjectPtr(val), SQObjectPtr()});
    }
    // A constructor stays an ordinary method too; `m_constructor` just caches it.
    if (RawEqual(key, ss->m_constructorName))
        m_constructor = val;
    return true;
}

// The index sits above the two low bits, and `kField` picks the vector. An index past the vector's
// end yields null.
SQClassMember* SQClass::FindMember(const SQObject& key)
{
    const SQTable::Node* n = m_members->Find(key);
    if (!n)
        return nullptr;
    SQInteger enc = _integer(n->val);
    std::vector<SQClassMember>& list = (enc & kField) ? m_defaultValues : m_methods;
    size_t idx = size_t(enc >> 2);
    return idx < list.size() ? &list[idx] : nullptr; // a class emptied by the collector has none
}

// `SlotValue` makes a stored weak reference read as its target. The `const_cast` exists only
// because `FindMember` is non-const.
bool SQClass::Get(const SQObject& key, SQObjectPtr& val) const
{
    const SQClassMember* m = const_cast<SQClass*>(this)->FindMember(key);
    if (!m)
        return false;
    val = SlotValue(m->m_val);
    return true;
}

bool SQClass::SetAttributes(const SQObject& key, const SQObject& attrs)
{
    SQClassMember* m = FindMember(key);
    if (!m)
        return false;
    m->m_attrs = attrs;
    return true;
}

bool SQClass::GetAttributes(const SQObject& key, SQObjectPtr& attrs) const
{
    const SQClassMember* m = const_cast<SQClass*>(this)->FindMember(key);
    if (!m)
        return false;
    attrs = m->m_attrs;
    return true;
}

// Locking the class makes `NewSlot` refuse new fields from now on, since existing instances'
// `m_values` would have no slot for them.
SQInstance* SQClass::CreateInstance()
{
    m_locked = true;
    return new SQInstance(m_ss, this);
}

void SQClass::Mark(std::vector<SQCollectable*>& gray)
{
    MarkPtr(m_base, gray);
    MarkPtr(m_members, gray);
    for (const SQClassMember& m : m_defaultValues)
    {
        MarkObject(m.m_val, gray);
        MarkObject(m.m_attrs, gray);
    }
    for (const SQClassMember& m : m_methods)
    {
        MarkObject(m.m_val, gray);
        MarkObject(m.m_attrs, gray);
    }
    for (const SQObjectPtr& m : m_metamethods)
        MarkObject(m, gray);
    MarkObject(m_attributes, gray);
    MarkObject(m_constructor, gray);
}

// The member table survives until the destructor. Lookups on a finalized class still find keys,
// but their indices then fail the bounds checks in `FindMember` and `SQInstance::Get`. `m_base` is
// nulled before its count drops.
void SQClass::Finalize()
{
    m_defaultValues.clear();
    m_methods.clear();
    for (SQObjectPtr& m : m_metamethods)
        m.Null();
    m_attributes.Null();
    m_constructor.Null();
    if (m_base)
    {
        SQClass* b = m_base;
        m_base = nullptr;
        if (--b->m_ref == 0)
            DestroyObject(b);
    }
}

// Field `i` of the class lands in `m_values[i]`, matching the indices in the member table. When
// `m_udsize` is positive, `m_userpointer` points into the instance's own buffer.
SQInstance::SQInstance(SQSharedState* ss, SQClass* cls) : SQCollectable(ss), m_class(cls)
{
    ++cls->m_ref;
    m_values.reserve(cls->m_defaultValues.size());
    for (const SQClassMember& m : cls->m_defaultValues)
        m_values.push_back(m.m_val);
    if (cls->m_udsize > 0)
    {
        m_userdata.resize(size_t(cls->m_udsize));
        m_userpointer = m_userdata.data();
    }
    m_hook = cls->m_hook;
}

SQInstance::~SQInstance()
{
    // The release hook runs exactly once, when the instance memory goes.
    if (m_hook)
    {
        // The hook is cleared before the call, so it cannot run a second time.
        SQRELEASEHOOK hook = m_hook;
        m_hook = nullptr;
        hook(m_userpointer, SQInteger(m_userdata.size()));
    }
    m_values.clear();
    if (--m_class->m_ref == 0)
        DestroyObject(m_class);
}

// Methods are read from the class and fields from this instance. The bounds checks turn lookups on
// a finalized class or instance into a miss.
bool SQInstance::Get(const SQObject& key, SQObjectPtr& val) const
{
    const SQTable::Node* n = m_class->m_members->Find(key);
    if (!n)
        return false;
    SQInteger enc = _integer(n->val);
    size_t idx = size_t(enc >> 2);
    if (!(enc & SQClass::kField))
    {
        if (idx >= m_class->m_methods.size())
            return false;
        val = SlotValue(m_class->m_methods[idx].m_val);
    }
    else
    {
        if (idx >= m_values.size()) // emptied by the collector
            return false;
        val = SlotValue(m_values[idx]);
    }
    return true;
}

// Only existing fields can be written. Methods and unknown keys return false, and no key is ever
// added.
bool SQInstance::Set(const SQObject& key, const SQObject& val)
{
    const SQTable::Node* n = m_class->m_members->Find(key);
    if (!n)
        return false;
    SQInteger enc = _integer(n->val);
    if (!(enc & SQClass::kField) || size_t(enc >> 2) >= m_values.size())
        return false;
    m_values[size_t(enc >> 2)] = val;
    return true;
}

// The walk includes the instance's own class and every base up the chain.
bool SQInstance::InstanceOf(const SQClass* cls) const
{
    for (const SQClass* c = m_class; c; c = c->m_base)
        if (c == cls)
            return true;
    return false;
}

// The constructor copies the class defaults, which are then replaced by this instance's current
// values. An owned buffer is copied, and the pointer is re-aimed at the copy; otherwise the user
// pointer value itself is shared.
SQInstance* SQInstance::Clone() const
{
    SQInstance* i = new SQInstance(m_ss, m_class);
    i->m_values = m_values;
    if (!m_userdata.empty())
    {
        i->m_userdata = m_userdata;
        i->m_userpointer = i->m_userdata.data();
    }
    else
    {
        i->m_userpointer = m_userpointer;
    }
    return i;
}

void SQInstance::Mark(std::vector<SQCollectable*>& gray)
{
    MarkPtr(m_class, gray);
    for (const SQObjectPtr& v : m_values)
        MarkObject(v, gray);
}

// Only the values are dropped. The class count is kept until the destructor.
void SQInstance::Finalize()
{
    m_values.clear();
}

SQUserData::SQUserData(SQSharedState* ss, SQUnsignedInteger size) : SQCollectable(ss), m_data(size_t(size)) {}

// The hook is cleared before it runs, and it runs before the delegate is released.
SQUserData::~SQUserData()
{
    if (m_hook)
    {
        SQRELEASEHOOK hook = m_hook;
        m_hook = nullptr;
        hook(m_data.data(), SQInteger(m_data.size()));
    }
    SetDelegate(nullptr);
}

void SQUserData::SetDelegate(SQTable* d)
{
    AssignCounted(m_delegate, d);
}

void SQUserData::Mark(std::vector<SQCollectable*>& gray)
{
    MarkPtr(m_delegate, gray);
}
