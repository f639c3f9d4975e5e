// The engine's object model: reference-counted objects (CBaseObject), owning references
// (Strong<T>) and weak references that read null once their object is destroyed (Weak<T>).
// Counts are atomic, so any thread may add or drop a reference; the last Release runs the
// destructor on the releasing thread. Weak slots, user-data slots and the reflected class take no
// lock: one thread at a time works on those of one object.
#pragma once

#include <atomic>
#include <cstddef>
#include <unordered_set>

#include "Engine/Diagnostics.h"

namespace Tarnwell3D
{

class CArgument;
class ReflectedClass;
class IBaseObject;
class CScopedWeak;

class CBase
{
public:
    virtual ~CBase() = default;
};

// A new object starts with a count of 1, owned by its creator.
class CRefCounted : public CBase
{
public:
    CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

    virtual int GetRefCount() const;
    // Returns the new count.
    virtual int AddRef();
    // Returns the new count, or 0 once the count has dropped to zero (the object is then gone).
    virtual int Release();

protected:
    std::atomic<int> m_RefCount{1};
};

// Something hung on one of a CBaseObject's slots; the object owns and deletes it.
class IUserData
{
public:
    virtual ~IUserData() = default;
    // Called when the object's count reaches zero; returning true takes over the end of the
    // object's life (the object is then not destroyed by that Release).
    virtual bool Destruct();
};

class CBaseObject : public CRefCounted
{
public:
    CBaseObject() = default;
    ~CBaseObject() override;

    // Drops a reference. At zero the object is destroyed unless it is already being destroyed or
    // its JavaScript wrapper's Destruct() takes it over.
    int Release() override;
    virtual ReflectedClass* GetReflectedClass();
    // A new script value (count 1, owned by the caller) holding a counted reference to this object.
    virtual CArgument* CreateArgument();

    // Registers a weak slot: the object stores null into it when it dies. Registering the same
    // slot twice keeps one entry. Returns the number of registered slots.
    size_t CreateReference(CBaseObject** slot);
    // Unregisters a weak slot; an unknown slot is ignored.
    void RemoveReference(CBaseObject** slot);
    // Registers the slot of a holder that owns a counted reference (a script wrapper's): nulled
    // only when the object is destroyed by force, never by ClearWeakReferences, so the holder can
    // still give its count back.
    void CreateHeldReference(CBaseObject** slot);
    void RemoveHeldReference(CBaseObject** slot);
    // Nulls and forgets every weak slot and scoped weak reference, not the held ones: the object
    // leaves the world (its readers see it gone) while its holders keep it alive.
    void ClearWeakReferences();
    // Destroys the object now, whatever its count.
    void Obliterate();
    bool IsObliterating() const { return m_bObliterating; }

    // Each slot takes ownership of the data; a slot already filled keeps its old data, the new
    // pointer is not stored (nor deleted) and false is returned.
    bool AddUserData(IUserData* data);
    bool AddScriptReference(IUserData* data);
    bool AddJSScriptReference(IUserData* data);
    bool AddSqScriptReference(IUserData* data);
    IUserData* GetUserData() const { return m_pUser; }
    IUserData* GetScriptReference() const { return m_pScriptReference; }
    IUserData* GetJSScriptReference() const { return m_pJSScriptReference; }
    IUserData* GetSqScriptReference() const { return m_pSqScriptReference; }

    // The class is borrowed: it must outlive the object (reflected classes live as long as the
    // scripting facade that owns them).
    void SetReflectedClass(ReflectedClass* reflectedClass) { m_pReflectedClass = reflectedClass; }
    // The wrapper a native module sees for this object, cached while it lives (the wrapper holds a
    // reference to the object and clears the cache when it is deleted).
    IBaseObject* GetInterfaceCache() const { return m_pInterface; }
    void SetInterfaceCache(IBaseObject* wrapper) { m_pInterface = wrapper; }

protected:
    bool m_bObliterating = false;
    IUserData* m_pUser = nullptr;
    IUserData* m_pScriptReference = nullptr;
    IUserData* m_pJSScriptReference = nullptr;
    IUserData* m_pSqScriptReference = nullptr;
    std::unordered_set<CBaseObject**> m_WeakReferences;
    std::unordered_set<CBaseObject**> m_HeldReferences;
    ReflectedClass* m_pReflectedClass = nullptr;
    IBaseObject* m_pInterface = nullptr;

private:
    friend class CScopedWeak;
    CScopedWeak* m_pScopedWeaks = nullptr; // the newest first
};

// A weak reference that lives in one scope on the stack (the receiver of a native call): it reads
// null once its object begins to be destroyed or leaves the world, as Weak does, but it is linked
// into the object instead of registered in its weak-slot set, so taking one allocates nothing.
// Scopes end in the reverse order they began, so the one ending is almost always the newest.
class CScopedWeak
{
public:
    explicit CScopedWeak(CBaseObject* object) : m_pObject(object)
    {
        if (m_pObject)
        {
            m_pNext = m_pObject->m_pScopedWeaks;
            m_pObject->m_pScopedWeaks = this;
        }
    }
    ~CScopedWeak()
    {
        if (!m_pObject)
            return; // never set, or already cleared by the object
        CScopedWeak** link = &m_pObject->m_pScopedWeaks;
        while (*link != this)
            link = &(*link)->m_pNext;
        *link = m_pNext;
    }
    CScopedWeak(const CScopedWeak&) = delete;
    CScopedWeak& operator=(const CScopedWeak&) = delete;

    CBaseObject* Get() const { return m_pObject; }

private:
    friend class CBaseObject;
    CBaseObject* m_pObject;
    CScopedWeak* m_pNext = nullptr;
};

// Base of graphics resources; adds nothing.
class Identifiable : public CBaseObject
{
};

// An owning reference. Construction from a plain pointer adds a reference; Adopt() takes over a
// reference the caller already holds (the first reference of a newly created object).
template <typename T> class Strong
{
public:
    Strong() = default;
    Strong(T* object) : m_pRef(object)
    {
        if (m_pRef)
            m_pRef->AddRef();
    }
    Strong(const Strong& other) : Strong(other.m_pRef) {}
    Strong(Strong&& other) noexcept : m_pRef(other.m_pRef) { other.m_pRef = nullptr; }
    ~Strong() { Reset(); }

    static Strong Adopt(T* object)
    {
        Strong result;
        result.m_pRef = object;
        return result;
    }

    Strong& operator=(T* object)
    {
        if (object)
            object->AddRef();
        T* previous = m_pRef;
        m_pRef = object;
        if (previous)
            previous->Release();
        return *this;
    }
    Strong& operator=(const Strong& other) { return *this = other.m_pRef; }
    Strong& operator=(Strong&& other) noexcept
    {
        if (this != &other)
        {
            T* previous = m_pRef;
            m_pRef = other.m_pRef;
            other.m_pRef = nullptr;
            if (previous)
                previous->Release();
        }
        return *this;
    }

    void Reset() { *this = nullptr; }
    // Hands the reference to the caller, who must release it.
    T* Detach()
    {
        T* object = m_pRef;
        m_pRef = nullptr;
        return object;
    }

    T* Get() const { return m_pRef; }
    operator T*() const { return m_pRef; }
    // REQUIRES: not null (reported through GShowAssert; the null pointer is still returned).
    T* operator->() const
    {
        GASSERT(m_pRef);
        return m_pRef;
    }

private:
    T* m_pRef = nullptr;
};

// A non-owning reference that reads null from the moment its object begins to be destroyed.
// The referent's type must derive from CBaseObject non-virtually.
template <typename T> class Weak
{
public:
    Weak() = default;
    Weak(T* object) { Set(object); }
    Weak(const Weak& other) { Set(other.Get()); }
    ~Weak() { Set(nullptr); }

    Weak& operator=(T* object)
    {
        Set(object);
        return *this;
    }
    Weak& operator=(const Weak& other)
    {
        Set(other.Get());
        return *this;
    }

    T* Get() const { return static_cast<T*>(m_pRef); }
    operator T*() const { return Get(); }
    // REQUIRES: not null (reported through GShowAssert; the null pointer is still returned).
    T* operator->() const
    {
        GASSERT(m_pRef);
        return Get();
    }

private:
    void Set(T* object)
    {
        CBaseObject* target = object;
        if (target == m_pRef)
            return;
        if (m_pRef)
            m_pRef->RemoveReference(&m_pRef);
        m_pRef = target;
        if (m_pRef)
            m_pRef->CreateReference(&m_pRef);
    }

    CBaseObject* m_pRef = nullptr;
};

} // namespace Tarnwell3D
