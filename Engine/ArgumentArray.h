// CArgumentArray: an ordered list of values (also called CArguments, the argument list of a
// call) and CReturnValue, the results of a call. The array owns one reference per element and
// never holds a null element. Not synchronised: one thread at a time.
#pragma once

#include <vector>

#include "Engine/Arguments.h"

namespace Tarnwell3D
{

class CArgumentArray : public CArgument
{
public:
    // The most elements the encoding carries: the count is one byte.
    static constexpr size_t kMaxEncodedCount = 255;

    explicit CArgumentArray(size_t reserve = 0);
    ~CArgumentArray() override;

    // Each appends a new value.
    void AddNull();
    void AddUndefined();
    void AddBoolean(bool value);
    void AddString(const char* text); // null appends an empty string
    void AddString(const char* text, size_t length);
    void AddNumber(int32_t value); // ARGUMENT_INTEGER
    void AddNumber(int64_t value); // ARGUMENT_LONGINTEGER
    void AddNumber(float value);   // ARGUMENT_FLOAT
    void AddNumber(double value);  // ARGUMENT_DOUBLE
    void AddVector2D(const CVector2D& value);
    void AddVector3D(const CVector3D& value);
    void AddBytes(const uint8_t* data, size_t length);
    // The object's own CreateArgument(); null appends ARGUMENT_NIL.
    void AddObject(CBaseObject* object);
    // Appends a clone of value, or ARGUMENT_UNDEFINED when it cannot be cloned (or is null), so
    // that positions do not shift.
    void Add(const CArgument* value);
    // Takes over the caller's reference to value (not null).
    void Append(CArgument* value);
    // Hands every element, with its reference, to the end of target and leaves this array empty.
    void Move(CArgumentArray* target);
    // Releases every element.
    void Clear();

    size_t GetCount() const { return m_Elements.size(); }
    // REQUIRES: index < GetCount(); out of range gives null. The element is borrowed.
    CArgument* GetAt(size_t index) const;
    CArgument* operator[](size_t index) const { return GetAt(index); }
    std::vector<CArgument*>::const_iterator begin() const { return m_Elements.begin(); }
    std::vector<CArgument*>::const_iterator end() const { return m_Elements.end(); }

    // One count byte, then each element's tag and payload. An array nested more than
    // kMaxArgumentDepth containers deep fails.
    bool Read(Stream* stream) override;
    // False when the array holds more than 255 elements (the count is one byte).
    bool GetSize(size_t& size) const override;
    // Fails before writing anything when the array holds more than 255 elements.
    bool Write(Stream* stream) const override;
    CArgument* Clone() const override;

private:
    std::vector<CArgument*> m_Elements;
};

using CArguments = CArgumentArray;

class CReturnValue : public CArgumentArray
{
public:
    CReturnValue() : CArgumentArray(1) {}

    // The first result (borrowed), or null when there is none.
    CArgument* GetReturnArgument() const { return GetCount() != 0 ? GetAt(0) : nullptr; }
};

} // namespace Tarnwell3D
