// The reflection tree: the language-neutral description of everything scripts can call.
// Namespaces hold functions, properties, classes and child namespaces; classes hold methods,
// properties, a constructor and clone, move and to-string handlers. The scripting facade owns
// the root ("global"); each node owns its children. Built on the main thread during start-up,
// before the bindings publish it, and torn down with the facade.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Native.h"

namespace Tarnwell3D
{

class ReflectedFunction
{
public:
    ReflectedFunction() = default;
    ReflectedFunction(const char* name, const char* mask, NativeFunction callback, void* user, bool obsolete);
    ReflectedFunction(const ScriptFunction& function, void* user, bool obsolete);

    const char* GetName() const { return m_Function.GetName(); }
    bool IsEmpty() const { return !m_Function.CanCall(); }
    bool Call(CNativeState* state) const;

    ScriptFunction m_Function;
    void* m_pUser = nullptr;
    bool m_bObsolete = false;
};

// Accessors are ordinary native functions: a getter takes no argument and returns the value, a
// setter takes one. Class accessors get `this`. A setter without callback means read-only.
class ReflectedProperty
{
public:
    ReflectedProperty(void* user, const char* name, uint8_t type, NativeFunction getter, NativeFunction setter,
                      bool onClass);
    ReflectedProperty(void* user, const char* name, uint8_t type, ModuleFunction getter, ModuleFunction setter,
                      bool onClass);

    const char* GetName() const { return m_Name.c_str(); }
    bool IsReadOnly() const { return !m_Setter.CanCall(); }

    bool m_bObsolete = false;
    ScriptFunction m_Getter;
    ScriptFunction m_Setter;
    std::string m_Name;
    uint8_t m_Type; // an ARGUMENT_* tag, for the documentation only
    void* m_pUser;
};

// Each language binding keeps its own record per class here under its own key.
class ReflectedUserData
{
public:
    typedef void (*Destructor)(void* data);

    ReflectedUserData() = default;
    ReflectedUserData(const ReflectedUserData&) = delete;
    ReflectedUserData& operator=(const ReflectedUserData&) = delete;
    ~ReflectedUserData() { Clear(); }

    // Refuses (false, nothing stored) a key already present or a seventeenth entry; the caller
    // keeps ownership of the data then.
    bool AddUserData(uint32_t key, void* data, Destructor destructor);
    void* GetUserData(uint32_t key) const;
    // Runs every destructor and empties the table.
    void Clear();

private:
    struct tEntry
    {
        uint32_t m_Key;
        Destructor m_pDestructor;
        void* m_pData;
    };
    tEntry m_rgUserData[16];
    size_t m_UserDataCount = 0;
};

// The members shared by classes and namespaces: functions (or methods), properties and the
// aliases that make an entry reachable under a second name.
class ReflectedMembers
{
public:
    ReflectedFunction* RegisterFunction(const char* name, const char* mask, NativeFunction callback,
                                        void* user = nullptr, bool obsolete = false);
    ReflectedFunction* RegisterFunction(const ScriptFunction& function, void* user, bool obsolete = false);
    ReflectedProperty* AddProperty(void* user, const char* name, uint8_t type, NativeFunction getter,
                                   NativeFunction setter = nullptr, bool obsolete = false);
    ReflectedProperty* AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                                   ModuleFunction setter);
    // Destroy one entry and the aliases that name it (a module that failed to register).
    void RemoveFunction(const ReflectedFunction* function);
    void RemoveProperty(const ReflectedProperty* property);
    void RegisterAlias(const char* alias, ReflectedFunction* function);
    void RegisterAlias(const char* alias, ReflectedProperty* property);

    // By exact name, aliases included; null when absent.
    ReflectedFunction* GetFunction(const char* name) const;
    ReflectedProperty* FindOwnProperty(const char* name) const;

    const std::vector<std::unique_ptr<ReflectedFunction>>& GetFunctions() const { return m_Functions; }
    const std::vector<std::unique_ptr<ReflectedProperty>>& GetProperties() const { return m_Properties; }
    const std::vector<std::pair<std::string, ReflectedFunction*>>& GetFunctionAliases() const
    {
        return m_FunctionAliases;
    }
    const std::vector<std::pair<std::string, ReflectedProperty*>>& GetPropertyAliases() const
    {
        return m_PropertyAliases;
    }

protected:
    explicit ReflectedMembers(bool onClass) : m_bOnClass(onClass) {}
    void ClearMembers();

private:
    bool m_bOnClass; // class accessors take `this`: mask "t" instead of ""
    std::vector<std::unique_ptr<ReflectedFunction>> m_Functions;
    std::vector<std::unique_ptr<ReflectedProperty>> m_Properties;
    std::vector<std::pair<std::string, ReflectedFunction*>> m_FunctionAliases;
    std::vector<std::pair<std::string, ReflectedProperty*>> m_PropertyAliases;
};

class ReflectedClass : public ReflectedMembers
{
public:
    // The parent is borrowed: it must outlive this class (both live in the facade's tree).
    ReflectedClass(const char* name, ReflectedClass* parent);

    const char* GetName() const { return m_Name.c_str(); }
    ReflectedClass* GetParent() const { return m_pParent; }
    // True when this class is `other` or derives from it.
    bool IsA(const ReflectedClass* other) const;

    void RegisterConstructor(const char* mask, NativeFunction callback, void* user = nullptr);
    void RegisterClone(NativeFunction callback, void* user = nullptr);
    void RegisterMove(NativeFunction callback, void* user = nullptr);
    void RegisterToString(NativeFunction callback, void* user = nullptr);
    // A module's handlers.
    void RegisterConstructor(const char* mask, ModuleFunction callback, void* user);
    void RegisterClone(ModuleFunction callback, void* user);
    void RegisterMove(ModuleFunction callback, void* user);
    void RegisterToString(ModuleFunction callback, void* user);

    // This class's properties, then each ancestor's; null after setting the last-error text
    // "Property <name> not found.".
    ReflectedProperty* GetProperty(const char* name) const;

    // Empties the handlers, methods and properties and runs the per-binding destructors.
    void Clear();

    ReflectedUserData m_UserData;
    ReflectedFunction m_Constructor;
    ReflectedFunction m_Clone;
    ReflectedFunction m_Move;
    ReflectedFunction m_ToString;

private:
    std::string m_Name;
    ReflectedClass* m_pParent;
};

class ReflectedNamespace : public ReflectedMembers
{
public:
    explicit ReflectedNamespace(const char* name);

    const char* GetName() const { return m_Name.c_str(); }
    void SetAlias(const char* alias) { m_Alias = alias ? alias : ""; }
    // Empty when the namespace has no second name.
    const char* GetAlias() const { return m_Alias.c_str(); }

    // The child of that name, created (appended) when there is none.
    ReflectedNamespace* AddNamespace(const char* name);
    // The child, or null after setting the last-error text "Namespace <name> not found.".
    ReflectedNamespace* GetNamespace(const char* name) const;

    // Creates and appends a class; the first ones named "Stream", "Matrix4x4", "Vec2" and "Vec3"
    // are remembered for the value conversions.
    ReflectedClass* NewClass(const char* name, ReflectedClass* parent = nullptr);
    // Appends a class made elsewhere and takes ownership of it.
    ReflectedClass* RegisterClassPtr(ReflectedClass* reflectedClass);
    // By exact name; null when absent (no error text).
    ReflectedClass* GetClass(const char* name) const;
    // Destroy a child (a module that failed to register); the value-class pointers forget it.
    void RemoveClass(const ReflectedClass* reflectedClass);
    void RemoveNamespace(const ReflectedNamespace* child);
    // This namespace's property, or null after setting "Property <name> not found.".
    ReflectedProperty* GetProperty(const char* name) const;

    const std::vector<std::unique_ptr<ReflectedClass>>& GetClasses() const { return m_Classes; }
    const std::vector<std::unique_ptr<ReflectedNamespace>>& GetNamespaces() const { return m_Namespaces; }

    // Destroys every function, property and class and, recursively, every child namespace.
    void Clear();

    ReflectedClass* m_pStreamClass = nullptr;
    ReflectedClass* m_pMatrixClass = nullptr;
    ReflectedClass* m_pVector2DClass = nullptr;
    ReflectedClass* m_pVector3DClass = nullptr;

private:
    void RememberValueClass(ReflectedClass* reflectedClass);

    std::string m_Name;
    std::string m_Alias;
    std::vector<std::unique_ptr<ReflectedClass>> m_Classes;
    std::vector<std::unique_ptr<ReflectedNamespace>> m_Namespaces;
};

} // namespace Tarnwell3D
