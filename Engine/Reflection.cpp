// Building and searching the reflection tree.
#include "Engine/Reflection.h"

#include <algorithm>
#include <cstring>

namespace Tarnwell3D
{

ReflectedFunction::ReflectedFunction(const char* name, const char* mask, NativeFunction callback, void* user,
                                     bool obsolete)
    : m_Function(name, mask, callback), m_pUser(user), m_bObsolete(obsolete)
{
}

ReflectedFunction::ReflectedFunction(const ScriptFunction& function, void* user, bool obsolete)
    : m_Function(function), m_pUser(user), m_bObsolete(obsolete)
{
}

// Forwards the state's argument count and the stored user pointer to the wrapped function; the
// result is that call's success.
bool ReflectedFunction::Call(CNativeState* state) const
{
    return m_Function.Call(state, static_cast<int>(state->GetArgumentCount()), m_pUser);
}

// Both accessors get an empty name. On a class the mask "t" makes them take `this`; in a namespace
// the empty mask gives them none. A null name is stored as an empty string.
ReflectedProperty::ReflectedProperty(void* user, const char* name, uint8_t type, NativeFunction getter,
                                     NativeFunction setter, bool onClass)
    : m_Getter("", onClass ? "t" : "", getter), m_Setter("", onClass ? "t" : "", setter), m_Name(name ? name : ""),
      m_Type(type), m_pUser(user)
{
}

// Same as the native overload, wrapping module callbacks instead.
ReflectedProperty::ReflectedProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                                     ModuleFunction setter, bool onClass)
    : m_Getter("", onClass ? "t" : "", getter), m_Setter("", onClass ? "t" : "", setter), m_Name(name ? name : ""),
      m_Type(type), m_pUser(user)
{
}

bool ReflectedUserData::AddUserData(uint32_t key, void* data, Destructor destructor)
{
    // The duplicate-key test runs first and short-circuits, so a repeated key returns false
    // without asserting even when the table is full. The GASSERT fires only for a seventeenth
    // distinct key.
    if (GetUserData(key) || !GASSERT(m_UserDataCount < ARRAY_COUNT(m_rgUserData)))
        return false;
    // Entries fill slots in order; the count is always the next free slot.
    m_rgUserData[m_UserDataCount++] = {key, destructor, data};
    return true;
}

void* ReflectedUserData::GetUserData(uint32_t key) const
{
    // A linear search over the filled slots only, so it takes at most 16 comparisons; the first
    // matching key wins.
    for (size_t i = 0; i < m_UserDataCount; ++i)
        if (m_rgUserData[i].m_Key == key)
            return m_rgUserData[i].m_pData;
    return nullptr;
}

void ReflectedUserData::Clear()
{
    // Entries are released from the last added to the first. The count drops before the destructor
    // runs, so each entry is already out of the table when its data is destroyed.
    while (m_UserDataCount > 0)
    {
        tEntry entry = m_rgUserData[--m_UserDataCount];
        // A null destructor leaves the data to whoever added it.
        if (entry.m_pDestructor)
            entry.m_pDestructor(entry.m_pData);
    }
}

ReflectedFunction* ReflectedMembers::RegisterFunction(const char* name, const char* mask, NativeFunction callback,
                                                      void* user, bool obsolete)
{
    // Each entry sits behind a unique_ptr, so the returned pointer stays valid as more entries are
    // appended, until this entry is removed or the members are cleared.
    m_Functions.push_back(std::make_unique<ReflectedFunction>(name, mask, callback, user, obsolete));
    return m_Functions.back().get();
}

ReflectedFunction* ReflectedMembers::RegisterFunction(const ScriptFunction& function, void* user, bool obsolete)
{
    m_Functions.push_back(std::make_unique<ReflectedFunction>(function, user, obsolete));
    return m_Functions.back().get();
}

ReflectedProperty* ReflectedMembers::AddProperty(void* user, const char* name, uint8_t type, NativeFunction getter,
                                                 NativeFunction setter, bool obsolete)
{
    // m_bOnClass chooses the accessor mask; the property constructor takes that flag, so the
    // obsolete flag is set on the next line.
    m_Properties.push_back(std::make_unique<ReflectedProperty>(user, name, type, getter, setter, m_bOnClass));
    m_Properties.back()->m_bObsolete = obsolete;
    return m_Properties.back().get();
}

ReflectedProperty* ReflectedMembers::AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                                                 ModuleFunction setter)
{
    // No obsolete flag is taken here; the property keeps its default.
    m_Properties.push_back(std::make_unique<ReflectedProperty>(user, name, type, getter, setter, m_bOnClass));
    return m_Properties.back().get();
}

// Destroys the owned entry and every alias naming it.
template <typename TEntry>
static void RemoveEntry(std::vector<std::unique_ptr<TEntry>>& entries,
                        std::vector<std::pair<std::string, TEntry*>>& aliases, const TEntry* entry)
{
    // Every alias pointing at the entry is dropped, so none is left referring to it after the
    // owning unique_ptr is erased. A pointer not found in the list changes nothing.
    aliases.erase(std::remove_if(aliases.begin(), aliases.end(),
                                 [entry](const std::pair<std::string, TEntry*>& alias)
                                 { return alias.second == entry; }),
                  aliases.end());
    // Erasing the unique_ptr destroys the entry, and any pointer returned for it earlier becomes
    // invalid.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [entry](const std::unique_ptr<TEntry>& owned) { return owned.get() == entry; }),
                  entries.end());
}

void ReflectedMembers::RemoveFunction(const ReflectedFunction* function)
{
    RemoveEntry(m_Functions, m_FunctionAliases, function);
}

void ReflectedMembers::RemoveProperty(const ReflectedProperty* property)
{
    RemoveEntry(m_Properties, m_PropertyAliases, property);
}

void ReflectedMembers::RegisterAlias(const char* alias, ReflectedFunction* function)
{
    // A null alias or target asserts and is not stored. Names are not checked for repeats, so a
    // lookup returns the first match.
    if (GASSERT(alias && function))
        m_FunctionAliases.emplace_back(alias, function);
}

void ReflectedMembers::RegisterAlias(const char* alias, ReflectedProperty* property)
{
    // As for functions: a null alias or property asserts and is ignored.
    if (GASSERT(alias && property))
        m_PropertyAliases.emplace_back(alias, property);
}

// The entry of that name in the list, or in the alias pairs; null when neither has it.
template <typename TEntry>
static TEntry* FindByName(const std::vector<std::unique_ptr<TEntry>>& entries,
                          const std::vector<std::pair<std::string, TEntry*>>& aliases, const char* name)
{
    if (!name)
        return nullptr;
    // Own names are searched before aliases, so an alias spelled like an entry's real name never
    // wins. Among equal names the earliest registered wins.
    for (const std::unique_ptr<TEntry>& entry : entries)
        if (strcmp(entry->GetName(), name) == 0)
            return entry.get();
    for (const std::pair<std::string, TEntry*>& alias : aliases)
        if (alias.first == name)
            return alias.second;
    return nullptr;
}

ReflectedFunction* ReflectedMembers::GetFunction(const char* name) const
{
    return FindByName(m_Functions, m_FunctionAliases, name);
}

ReflectedProperty* ReflectedMembers::FindOwnProperty(const char* name) const
{
    return FindByName(m_Properties, m_PropertyAliases, name);
}

void ReflectedMembers::ClearMembers()
{
    // Aliases are cleared before the entries they point into.
    m_FunctionAliases.clear();
    m_PropertyAliases.clear();
    m_Functions.clear();
    m_Properties.clear();
}

ReflectedClass::ReflectedClass(const char* name, ReflectedClass* parent)
    : ReflectedMembers(true), m_Name(name ? name : ""), m_pParent(parent)
{
}

bool ReflectedClass::IsA(const ReflectedClass* other) const
{
    // The walk starts at this class, so IsA(this) is true. For a class B whose parent is A,
    // B->IsA(A) is true and A->IsA(B) is false.
    for (const ReflectedClass* current = this; current; current = current->m_pParent)
        if (current == other)
            return true;
    return false;
}

void ReflectedClass::RegisterConstructor(const char* mask, NativeFunction callback, void* user)
{
    // The constructor function carries the class's name. Each Register* call replaces any earlier
    // handler of the same kind.
    m_Constructor = ReflectedFunction(m_Name.c_str(), mask, callback, user, false);
}

void ReflectedClass::RegisterClone(NativeFunction callback, void* user)
{
    // The mask "t" means the clone handler receives only `this`.
    m_Clone = ReflectedFunction("", "t", callback, user, false);
}

void ReflectedClass::RegisterMove(NativeFunction callback, void* user)
{
    // The mask "tx" has one more letter than the other handlers, matching Move in ReflectionCalls,
    // which passes the source object as the single argument after `this`.
    m_Move = ReflectedFunction("", "tx", callback, user, false);
}

void ReflectedClass::RegisterToString(NativeFunction callback, void* user)
{
    // Like clone, to-string receives only `this`.
    m_ToString = ReflectedFunction("", "t", callback, user, false);
}

void ReflectedClass::RegisterConstructor(const char* mask, ModuleFunction callback, void* user)
{
    m_Constructor = ReflectedFunction(ScriptFunction(m_Name.c_str(), mask, callback), user, false);
}

void ReflectedClass::RegisterClone(ModuleFunction callback, void* user)
{
    m_Clone = ReflectedFunction(ScriptFunction("", "t", callback), user, false);
}

void ReflectedClass::RegisterMove(ModuleFunction callback, void* user)
{
    m_Move = ReflectedFunction(ScriptFunction("", "tx", callback), user, false);
}

void ReflectedClass::RegisterToString(ModuleFunction callback, void* user)
{
    m_ToString = ReflectedFunction(ScriptFunction("", "t", callback), user, false);
}

ReflectedProperty* ReflectedClass::GetProperty(const char* name) const
{
    // The nearest class in the chain that has the name wins, so own properties shadow inherited
    // ones. The error text is set only when no class up to the root has it.
    for (const ReflectedClass* current = this; current; current = current->m_pParent)
        if (ReflectedProperty* property = current->FindOwnProperty(name))
            return property;
    SetError("Property %s not found.", name ? name : "");
    return nullptr;
}

void ReflectedClass::Clear()
{
    // A default ReflectedFunction is empty, so IsEmpty reports each handler as unregistered
    // afterwards.
    m_Constructor = ReflectedFunction();
    m_Clone = ReflectedFunction();
    m_Move = ReflectedFunction();
    m_ToString = ReflectedFunction();
    ClearMembers();
    // User data goes last, running each binding's destructor for its record.
    m_UserData.Clear();
}

ReflectedNamespace::ReflectedNamespace(const char* name) : ReflectedMembers(false), m_Name(name ? name : "") {}

ReflectedNamespace* ReflectedNamespace::AddNamespace(const char* name)
{
    // An existing child of that name is returned, so adding the same name twice yields one node.
    for (const std::unique_ptr<ReflectedNamespace>& child : m_Namespaces)
        if (child->m_Name == name)
            return child.get();
    m_Namespaces.push_back(std::make_unique<ReflectedNamespace>(name));
    return m_Namespaces.back().get();
}

ReflectedNamespace* ReflectedNamespace::GetNamespace(const char* name) const
{
    // A null name matches nothing and still sets the error text.
    for (const std::unique_ptr<ReflectedNamespace>& child : m_Namespaces)
        if (name && child->m_Name == name)
            return child.get();
    SetError("Namespace %s not found.", name ? name : "");
    return nullptr;
}

void ReflectedNamespace::RememberValueClass(ReflectedClass* reflectedClass)
{
    struct tValueClass
    {
        const char* m_Name;
        ReflectedClass* ReflectedNamespace::*m_Slot;
    };
    // Each row pairs a class name with the pointer-to-member slot it fills.
    static const tValueClass kValueClasses[] = {
        {"Stream", &ReflectedNamespace::m_pStreamClass},
        {"Matrix4x4", &ReflectedNamespace::m_pMatrixClass},
        {"Vec2", &ReflectedNamespace::m_pVector2DClass},
        {"Vec3", &ReflectedNamespace::m_pVector3DClass},
    };
    for (const tValueClass& valueClass : kValueClasses)
        if (!(this->*valueClass.m_Slot) && strcmp(reflectedClass->GetName(), valueClass.m_Name) == 0)
            this->*valueClass.m_Slot = reflectedClass;
}

ReflectedClass* ReflectedNamespace::NewClass(const char* name, ReflectedClass* parent)
{
    // The new class is owned by this namespace from here on; the parent pointer is stored as
    // given.
    return RegisterClassPtr(new ReflectedClass(name, parent));
}

ReflectedClass* ReflectedNamespace::RegisterClassPtr(ReflectedClass* reflectedClass)
{
    // A null pointer asserts and returns null without appending anything.
    if (!GASSERT(reflectedClass))
        return nullptr;
    // Ownership moves into a unique_ptr, so the caller must not delete the class.
    m_Classes.emplace_back(reflectedClass);
    RememberValueClass(reflectedClass);
    return reflectedClass;
}

ReflectedClass* ReflectedNamespace::GetClass(const char* name) const
{
    // The first class with the exact name wins. A null name returns null and sets no error text.
    for (const std::unique_ptr<ReflectedClass>& reflectedClass : m_Classes)
        if (name && strcmp(reflectedClass->GetName(), name) == 0)
            return reflectedClass.get();
    return nullptr;
}

void ReflectedNamespace::RemoveClass(const ReflectedClass* reflectedClass)
{
    // The value-class slots are cleared before the class is destroyed, so none is left pointing at
    // freed memory.
    for (ReflectedClass** slot : {&m_pStreamClass, &m_pMatrixClass, &m_pVector2DClass, &m_pVector3DClass})
        if (*slot == reflectedClass)
            *slot = nullptr;
    m_Classes.erase(std::remove_if(m_Classes.begin(), m_Classes.end(),
                                   [reflectedClass](const std::unique_ptr<ReflectedClass>& owned)
                                   { return owned.get() == reflectedClass; }),
                    m_Classes.end());
}

void ReflectedNamespace::RemoveNamespace(const ReflectedNamespace* child)
{
    // Destroying the child's unique_ptr destroys its whole subtree.
    m_Namespaces.erase(std::remove_if(m_Namespaces.begin(), m_Namespaces.end(),
                                      [child](const std::unique_ptr<ReflectedNamespace>& owned)
                                      { return owned.get() == child; }),
                       m_Namespaces.end());
}

ReflectedProperty* ReflectedNamespace::GetProperty(const char* name) const
{
    // Unlike ReflectedClass::GetProperty, only this namespace's own properties and aliases are
    // searched.
    ReflectedProperty* property = FindOwnProperty(name);
    if (!property)
        SetError("Property %s not found.", name ? name : "");
    return property;
}

void ReflectedNamespace::Clear()
{
    // Child namespaces are cleared depth-first and then destroyed. Classes are emptied before
    // being released, running their bindings' destructors, and the value-class slots are reset
    // last because their classes are gone.
    for (const std::unique_ptr<ReflectedNamespace>& child : m_Namespaces)
        child->Clear();
    m_Namespaces.clear();
    for (const std::unique_ptr<ReflectedClass>& reflectedClass : m_Classes)
        reflectedClass->Clear();
    m_Classes.clear();
    ClearMembers();
    m_pStreamClass = m_pMatrixClass = m_pVector2DClass = m_pVector3DClass = nullptr;
}

} // namespace Tarnwell3D
