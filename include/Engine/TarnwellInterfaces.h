// The binary interface between the server and native modules: reference-counted interfaces named
// by 128-bit ids, in the manner of COM. Every interface is a thin wrapper over a server object; the
// virtual slots below are fixed, so a module built against this header keeps working with later
// servers of the same major API version. Self-contained: a module needs nothing else of the server.
// Main thread only; reference counts of the wrappers are not atomic.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tarnwell3D
{

struct tUUID
{
    uint64_t first;
    uint64_t second;
};

inline bool operator==(const tUUID& a, const tUUID& b)
{
    return a.first == b.first && a.second == b.second;
}
inline bool operator!=(const tUUID& a, const tUUID& b)
{
    return !(a == b);
}

// The result of most operations: 0 or one of the negative codes below.
typedef int32_t Result;

enum : Result
{
    RESULT_OK = 0,
    RESULT_REFUSED = -1,          // e.g. "Module already registered"
    RESULT_NOT_SUPPORTED = -2,    // not supported, or not possible in this state
    RESULT_CANNOT_CREATE = -3,    // the new entry could not be created (a name already taken, ...)
    RESULT_OUT_OF_RANGE = -4,     // index or value out of range
    RESULT_NOT_FOUND = -5,        // not found, or the requested interface is not available
    RESULT_NULL_POINTER = -6,     // a required pointer argument is null
    RESULT_ALREADY_RETURNED = -7, // a result was already returned from this native call
};

class IArgument;
class IArray;
class IBaseObject;
class IDefineHandlers;
class IFunction;
class INativeState;
class IReflectedClass;
class IReflectedNamespace;
class IScripting;
class IStream;

// A module's function, method, constructor or property accessor. Returns true (with at most one
// result given through the state) or the result of INativeState::SetError. `user` is the pointer
// given at registration. The state is borrowed for the call.
typedef bool (*ModuleFunction)(INativeState* state, int argumentCount, void* user);
// Run once when an object given AddDestructor is destroyed; the object is borrowed for the call.
typedef void (*ModuleDestructor)(IBaseObject* object, void* user);

// Every interface pointer handed to a module carries one reference, which the module releases.
class IUnknown
{
public:
    // Stores the requested interface of the same object (one reference added) and returns 0; -6 when
    // `out` is null; -5 (and null in `out`) when the object does not offer it.
    virtual Result GetInterface(const tUUID& id, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    // At zero the wrapper is deleted and lets go of its server object.
    virtual uint32_t Release() = 0;
};

class IScripting : public IUnknown
{
public:
    static constexpr tUUID ID{0x41a95c90c12d55c6ULL, 0xa5405c71e25e43aaULL};
    virtual Result GetGlobal(IReflectedNamespace** out) = 0;
    virtual Result CollectGarbage() = 0;
    virtual Result GetDefineHandlers(IDefineHandlers** out) = 0;
};

class IModuleInterface : public IUnknown
{
public:
    static constexpr tUUID ID{0x4638fd5af854dda8ULL, 0x578de558fd7191b3ULL};
    virtual Result GetAPIVersion(uint32_t& major, uint32_t& minor) = 0;
    // An IArgumentFactory or a new plain object (IBaseObject); -5 for any other id.
    virtual Result CreateInstance(const tUUID& id, void** out) = 0;
    virtual Result GetScripting(IScripting** out) = 0;
    // The module's namespace, or the shared "module" namespace when it has none of its own.
    virtual Result GetNamespace(IReflectedNamespace** out) = 0;
    // Creates (or finds) the named namespace under the global one and makes it the module's;
    // -1 ("Module already registered") when the module has one already.
    virtual Result SetInternalName(const char* name) = 0;
    // Levels 0 (none) to 6 (critical); others give -4.
    virtual Result Log(uint32_t level, const char* text) = 0;
    // Sets the last-error text; during registration it also makes the module fail to load.
    virtual Result SetError(const char* text) = 0;
    // A copy of the last-error text, valid until the next GetError or the release of this interface.
    virtual const char* GetError() = 0;
};

class IReflectedNamespace : public IUnknown
{
public:
    static constexpr tUUID ID{0x46076fe27236c5a7ULL, 0xaf241140bf9d07b7ULL};
    virtual Result Clear() = 0;
    virtual Result GetNamespace(const char* name, IReflectedNamespace** out) = 0;
    virtual Result AddNamespace(const char* name, IReflectedNamespace** out) = 0;
    // -3 when the name is taken in this namespace.
    virtual Result RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user) = 0;
    // `type` is an argument kind tag, for the documentation; a null setter makes it read-only.
    virtual Result AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                               ModuleFunction setter) = 0;
    // `parent` may be null; -3 when the name is taken in this namespace.
    virtual Result NewClass(IReflectedClass** out, const char* name, IReflectedClass* parent) = 0;
    virtual const char* GetName() = 0;
};

class IReflectedClass : public IUnknown
{
public:
    static constexpr tUUID ID{0x40ff98860ba8f85dULL, 0x8a6d9a1fcb90f08cULL};
    virtual const char* GetName() = 0;
    virtual Result Clear() = 0;
    // True when this class is `other` or derives from it.
    virtual bool IsA(IReflectedClass* other) = 0;
    // The constructor must return an object (INativeState::ReturnObject).
    virtual Result RegisterConstructor(const char* mask, ModuleFunction callback, void* user) = 0;
    virtual Result RegisterClone(ModuleFunction callback, void* user) = 0;
    virtual Result RegisterMove(ModuleFunction callback, void* user) = 0;
    virtual Result RegisterToString(ModuleFunction callback, void* user) = 0;
    virtual Result RegisterFunction(const char* name, const char* mask, ModuleFunction callback, void* user) = 0;
    virtual Result AddProperty(void* user, const char* name, uint8_t type, ModuleFunction getter,
                               ModuleFunction setter) = 0;
};

class IDefineHandlers : public IUnknown
{
public:
    static constexpr tUUID ID{0x448973920562748aULL, 0xc8a27f326010f5b2ULL};
    virtual Result DefineSigned(const char* name, int32_t value) = 0;
    virtual Result DefineUnsigned(const char* name, uint32_t value) = 0;
};

// Builds values. Vectors are arrays of 2 or 3 floats; the matrix is 16 floats, row by row.
class IArgumentFactory : public IUnknown
{
public:
    static constexpr tUUID ID{0x4dfd6d9f4ac30720ULL, 0xd1d03d026a6d80bcULL};
    virtual Result CreateNull(IArgument** out) = 0;
    virtual Result CreateBoolean(IArgument** out, bool value) = 0;
    virtual Result CreateString(IArgument** out, const char* text, size_t length) = 0;
    virtual Result CreateStringZ(IArgument** out, const char* text) = 0;
    virtual Result CreateObject(IArgument** out, IBaseObject* object) = 0;
    virtual Result CreateVector2D(IArgument** out, const float* value) = 0;
    virtual Result CreateVector3D(IArgument** out, const float* value) = 0;
    virtual Result CreateVector4D(IArgument** out, const float* value) = 0; // -2: not supported
    virtual Result CreateMatrix4x4(IArgument** out, const float* value) = 0;
    virtual Result CreateInt32(IArgument** out, int32_t value) = 0;
    virtual Result CreateUInt32(IArgument** out, uint32_t value) = 0;
    virtual Result CreateInt64(IArgument** out, int64_t value) = 0;
    virtual Result CreateUInt64(IArgument** out, uint64_t value) = 0;
    virtual Result CreateSingle(IArgument** out, float value) = 0;
    virtual Result CreateDouble(IArgument** out, double value) = 0;
    virtual Result CreateArray(IArgument** out) = 0;
    virtual Result CreateDictionary(IArgument** out) = 0;
    virtual Result CreateUndefined(IArgument** out) = 0;
    // A function value that scripts and the server can call; it runs `callback` with `user`.
    virtual Result CreateFunction(IArgument** out, IScripting* scripting, ModuleFunction callback, void* user) = 0;
};

// One value. The To… operations of the wrong kind give false, 0 or a null result.
class IArgument : public IUnknown
{
public:
    static constexpr tUUID ID{0x4b9d425ef3903bdbULL, 0x63bf02c5106b1bacULL};
    virtual Result Clone(IArgument** out) = 0;
    virtual uint8_t GetType() = 0;
    // The name scripts see ("null", "map", ...); "unknown" for a tag the server does not know.
    virtual const char* GetTypeName() = 0;
    virtual bool IsNull() = 0;
    virtual bool IsBoolean() = 0;
    virtual bool IsString() = 0;
    virtual bool IsObject() = 0;
    virtual bool IsVector2D() = 0;
    virtual bool IsVector3D() = 0;
    virtual bool IsVector4D() = 0;
    virtual bool IsMatrix4x4() = 0;
    virtual bool IsNumber() = 0;
    virtual bool IsArray() = 0;
    virtual bool IsDictionary() = 0;
    virtual bool IsFunction() = 0;
    virtual bool ToBoolean() = 0;
    // The text stays valid while this value lives; `length` may be null.
    virtual Result ToString(const char** text, size_t* length) = 0;
    // With a class given, -5 when the object is not of it.
    virtual Result ToObject(IBaseObject** out, IReflectedClass* reflectedClass) = 0;
    virtual Result ToVector2D(float* value) = 0;
    virtual Result ToVector3D(float* value) = 0;
    virtual Result ToVector4D(float* value) = 0; // -2: there are no four-component values
    virtual Result ToMatrix4x4(float* value) = 0;
    virtual int32_t ToInt32() = 0;
    virtual uint32_t ToUInt32() = 0;
    virtual int64_t ToInt64() = 0;
    virtual uint64_t ToUInt64() = 0;
    virtual float ToSingle() = 0;
    virtual double ToDouble() = 0;
    virtual Result ToFunction(IFunction** out) = 0;
    virtual Result ToStream(IStream** out) = 0;
};

class IArray : public IUnknown
{
public:
    static constexpr tUUID ID{0x401e9b8ab82bef65ULL, 0x8a5ea65df0aedf93ULL};
    virtual size_t GetCount() = 0;
    virtual Result GetAt(size_t index, IArgument** out) = 0;
    virtual Result Clear() = 0;
    // Drops elements past `count`, or appends nulls up to it.
    virtual Result Resize(size_t count) = 0;
    // Appends a copy of the value.
    virtual Result Insert(IArgument* value) = 0;
    // Moves every element to the end of `target`, leaving this array empty.
    virtual Result Move(IArray* target) = 0;
};

class IDictionary : public IUnknown
{
public:
    static constexpr tUUID ID{0x46d5376ad2218297ULL, 0x34663bbf43fc8493ULL};
    virtual Result Clear() = 0;
    // A capacity hint.
    virtual Result Resize(size_t count) = 0;
    virtual Result Remove(const char* key) = 0;
    virtual Result Get(const char* key, IArgument** out) = 0;
    // Stores a copy of the value.
    virtual Result Set(const char* key, IArgument* value) = 0;
};

class IFunction : public IUnknown
{
public:
    static constexpr tUUID ID{0x4d411f064bcab029ULL, 0x01b55077d2212596ULL};
    // `arguments` may be null (no arguments); when `results` is given, the results are moved into it.
    // -1 when the call failed (the error has been reported).
    virtual Result Call(IArray* arguments, IArray* results) = 0;
};

class IBaseObject : public IUnknown
{
public:
    static constexpr tUUID ID{0x4373e58f8d078537ULL, 0x1574e6092d5d8784ULL};
    virtual Result SetPrivate(void* data) = 0;
    virtual void* GetPrivate() = 0;
    virtual bool IsA(IReflectedClass* reflectedClass) = 0;
    // One destructor per object; -2 when it has one already.
    virtual Result AddDestructor(ModuleDestructor callback, void* user) = 0;
    virtual Result AssignClass(IReflectedClass* reflectedClass) = 0;
    virtual Result GetReflectedClass(IReflectedClass** out) = 0;
};

class IStream : public IUnknown
{
public:
    static constexpr tUUID ID{0x42513e2136d26f66ULL, 0xae9ccb1dd0918b85ULL};
};

// The frame of one call into a module function. Argument indices are zero-based, `this` excluded.
// The Check… operations report "Expected <type> for argument <position>" and give -1 (or null) on a
// missing argument or one of the wrong kind. Texts handed out stay valid until the call returns.
class INativeState : public IUnknown
{
public:
    static constexpr tUUID ID{0x4a8c898571b5c863ULL, 0xf978ee4a26f568bcULL};
    // Reports the error to the calling script; returns false so a function can `return` it.
    virtual bool SetError(const char* format, ...) = 0;
    // -4 for an index past the end or a null value.
    virtual Result GetArgument(size_t index, IArgument** out) = 0;
    virtual Result CheckBoolean(size_t index, bool* value) = 0;
    virtual Result CheckInt32(size_t index, int32_t* value) = 0;
    virtual Result CheckUInt32(size_t index, uint32_t* value) = 0;
    virtual Result CheckInt64(size_t index, int64_t* value) = 0;
    virtual Result CheckUInt64(size_t index, uint64_t* value) = 0;
    virtual Result CheckSingle(size_t index, float* value) = 0;
    virtual Result CheckDouble(size_t index, double* value) = 0;
    virtual const char* CheckString(size_t index, size_t* length) = 0;
    virtual Result CheckVector2D(size_t index, float* value) = 0;
    virtual Result CheckVector3D(size_t index, float* value) = 0;
    virtual Result CheckVector4D(size_t index, float* value) = 0; // -2: not supported
    virtual Result CheckMatrix4x4(size_t index, float* value) = 0;
    // With `allowNull`, null and undefined give 0 and a null object.
    virtual Result CheckClass(IReflectedClass* reflectedClass, size_t index, bool allowNull, IBaseObject** out) = 0;
    virtual Result CheckObject(size_t index, IBaseObject** out) = 0;
    virtual Result CheckFunction(size_t index, IFunction** out) = 0;
    virtual Result CheckStream(size_t index, IStream** out) = 0;
    // The receiver of a method or accessor call; reports "'this' is null" or "<class> expected for
    // 'this'".
    virtual Result CheckThis(IBaseObject** out, IReflectedClass* reflectedClass) = 0;
    // As CheckThis, without reporting: -5 when there is no receiver of that class.
    virtual Result GetThis(IBaseObject** out, IReflectedClass* reflectedClass) = 0;
    // Each gives -7 once a value has been returned: a module function returns at most one.
    virtual Result Return(IArgument* value) = 0;
    virtual Result ReturnNull() = 0;
    virtual Result ReturnUndefined() = 0;
    virtual Result ReturnBoolean(bool value) = 0;
    virtual Result ReturnString(const char* text, size_t length) = 0;
    virtual Result ReturnStringZ(const char* text) = 0;
    virtual Result ReturnInt32(int32_t value) = 0;
    virtual Result ReturnUInt32(uint32_t value) = 0;
    virtual Result ReturnInt64(int64_t value) = 0;
    virtual Result ReturnUInt64(uint64_t value) = 0;
    virtual Result ReturnSingle(float value) = 0;
    virtual Result ReturnDouble(double value) = 0;
    virtual Result ReturnVector2D(const float* value) = 0;
    virtual Result ReturnVector3D(const float* value) = 0;
    virtual Result ReturnVector4D(const float* value) = 0; // -2: not supported
    virtual Result ReturnMatrix4x4(const float* value) = 0;
    virtual Result ReturnObject(IBaseObject* object) = 0;
    virtual Result ReturnStream(IStream* stream) = 0;
};

} // namespace Tarnwell3D
