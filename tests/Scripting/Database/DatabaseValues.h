// Helpers for the database tests: parameter lists and maps built in one expression, the shapes
// of their case tables, and a row's column read back as text ("null", "i:<n>", "d:<x>", "s:<bytes>") so tables can
// compare them.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"
#include "Engine/TarnwellReference.h"

namespace DatabaseValues
{

inline Tarnwell3D::Strong<Tarnwell3D::CArgument> List(std::initializer_list<Tarnwell3D::CArgument*> values)
{
    auto* list = new Tarnwell3D::CArgumentArray();
    for (Tarnwell3D::CArgument* value : values)
        list->Append(value);
    return Tarnwell3D::Strong<Tarnwell3D::CArgument>::Adopt(list);
}

inline Tarnwell3D::CArgument* Text(const std::string& text)
{
    return new Tarnwell3D::CArgumentString(text.data(), text.size());
}

inline Tarnwell3D::CArgument* Integer(int64_t value)
{
    return new Tarnwell3D::CArgumentLongInteger(value);
}

inline std::string Describe(const Tarnwell3D::CArgument* value)
{
    using namespace Tarnwell3D;
    if (value == nullptr)
        return "missing";
    if (value->IsNull())
        return "null";
    if (value->GetType() == ARGUMENT_LONGINTEGER || value->GetType() == ARGUMENT_INTEGER)
    {
        int64_t number = 0;
        value->ToNumber(number);
        return "i:" + std::to_string(number);
    }
    if (value->IsNumber())
    {
        double number = 0;
        value->ToNumber(number);
        char text[64];
        snprintf(text, sizeof(text), "d:%g", number);
        return text;
    }
    if (value->IsString())
    {
        size_t length = 0;
        const char* text = value->ToString(&length);
        return "s:" + std::string(text, length);
    }
    return std::string("kind ") + value->GetTypeName();
}

// A map of named values, for ":name" placeholders.
inline Tarnwell3D::Strong<Tarnwell3D::CArgument>
Named(std::initializer_list<std::pair<const char*, Tarnwell3D::CArgument*>> entries)
{
    auto* map = new Tarnwell3D::CArgumentMap();
    for (const auto& entry : entries)
        map->Set(entry.first, entry.second);
    return Tarnwell3D::Strong<Tarnwell3D::CArgument>::Adopt(map);
}

// One statement with its values and the cell "v" it must give, or the error text it must raise;
// the backends' tests share the shape.
struct ValueCase
{
    const char* name;
    const char* sql;
    std::function<Tarnwell3D::Strong<Tarnwell3D::CArgument>()> parameters;
    std::string expected;
};

struct ErrorCase
{
    const char* name;
    const char* sql;
    std::function<Tarnwell3D::Strong<Tarnwell3D::CArgument>()> parameters;
    const char* error;
};

// The column of the row at index, described.
inline std::string Cell(const Tarnwell3D::CArgumentArray* rows, size_t index, const char* column)
{
    if (rows == nullptr || index >= rows->GetCount() || !rows->GetAt(index)->IsDictionary())
        return "no row";
    return Describe(static_cast<const Tarnwell3D::CArgumentMap*>(rows->GetAt(index))->Get(column));
}

} // namespace DatabaseValues
