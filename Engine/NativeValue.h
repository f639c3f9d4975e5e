// tNativeValue: one argument or result of a native call held by value, for the fast call path.
// Only the simple kinds fit (null, undefined, booleans, numbers, strings, native objects and the
// two vectors); nothing in it is owned or counted: a string points into the engine's own value
// and an object is kept alive by its script wrapper for the length of the call. A binding reads
// the script's arguments into a small array of these on its C++ stack instead of boxing each one.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Arguments.h"
#include "Engine/Mathematics/Vector2D.h"
#include "Engine/Mathematics/Vector3D.h"
#include "Engine/NumberConversion.h"
#include "Engine/ScriptingRoot.h"

namespace Tarnwell3D
{

class CBaseObject;

// How many arguments the fast path reads at most; a call with more takes the boxed path.
constexpr size_t kMaxFastArguments = 8;

struct tNativeValue
{
    uint8_t m_Type; // an eArgumentType among the simple kinds
    union
    {
        bool m_bBoolean;
        int32_t m_Integer;
        int64_t m_LongInteger;
        float m_Float;
        double m_Double;
        struct
        {
            const char* m_pText; // zero-terminated at m_Length; zero bytes may come before
            size_t m_Length;
        } m_String;
        CBaseObject* m_pObject; // never null: a null object is ARGUMENT_NIL
        CVector2D m_Vector2D;
        CVector3D m_Vector3D;
    };

    // Left unset, so that a binding's array of them costs nothing until a value is read into it.
    tNativeValue() {}

    bool IsNull() const { return m_Type == ARGUMENT_NIL || m_Type == ARGUMENT_UNDEFINED; }
    bool IsNumber() const
    {
        return m_Type == ARGUMENT_INTEGER || m_Type == ARGUMENT_LONGINTEGER || m_Type == ARGUMENT_FLOAT ||
               m_Type == ARGUMENT_DOUBLE;
    }
    // The number converted as CArgument::ToNumber converts it. REQUIRES: IsNumber().
    template <typename T> T ToNumber() const
    {
        switch (m_Type)
        {
        case ARGUMENT_INTEGER:
            return ConvertInteger<T>(m_Integer);
        case ARGUMENT_LONGINTEGER:
            return ConvertInteger<T>(m_LongInteger);
        case ARGUMENT_FLOAT:
            return ConvertFloating<T>(m_Float);
        default:
            return ConvertFloating<T>(m_Double);
        }
    }

    void SetNull() { m_Type = ARGUMENT_NIL; }
    // One setter per simple kind, chosen by the value's type.
    void Set(bool value) { m_Type = ARGUMENT_BOOLEAN, m_bBoolean = value; }
    void Set(int32_t value) { m_Type = ARGUMENT_INTEGER, m_Integer = value; }
    void Set(int64_t value) { m_Type = ARGUMENT_LONGINTEGER, m_LongInteger = value; }
    void Set(float value) { m_Type = ARGUMENT_FLOAT, m_Float = value; }
    void Set(double value) { m_Type = ARGUMENT_DOUBLE, m_Double = value; }
    void Set(const CVector2D& value) { m_Type = ARGUMENT_VECTOR2D, m_Vector2D = value; }
    void Set(const CVector3D& value) { m_Type = ARGUMENT_VECTOR3D, m_Vector3D = value; }
    // An integer from a script engine: 32-bit from -2147483648 to 2147483646, else 64-bit (the
    // top 32-bit value itself goes to 64 bits, as scripts of the original servers expect).
    void SetScriptInteger(int64_t value)
    {
        if (value >= -2147483647 - 1 && value <= 2147483646)
            Set(static_cast<int32_t>(value));
        else
            Set(value);
    }
    // Borrows the text: it must outlive the call.
    void SetString(const char* text, size_t length) { m_Type = ARGUMENT_STRING, m_String = {text, length}; }
    // The value a script sees for a native object, as Reflection::ToArgument gives it: a vector
    // for the vector classes, else the object itself (null gives ARGUMENT_NIL). False for a
    // matrix, which does not fit: the caller takes the boxed path.
    bool SetObject(CBaseObject* object, tScriptingRoot scripting);

    // A new boxed value equal to this one (one reference for the caller).
    CArgument* Box() const;
};

} // namespace Tarnwell3D
