// Ownership and the count rules of argument arrays and maps.
#include "Engine/ArgumentArray.h"
#include "Engine/ArgumentMap.h"

#include <gtest/gtest.h>

#include "ArgumentBytes.h"

using namespace Tarnwell3D;
using namespace ArgumentBytes;

namespace
{

// A value that notes its own destruction.
class CCountedValue : public CArgument
{
public:
    // The value is built as a nil-kind value and holds a reference to the caller's counter, so
    // that counter must outlive the value.
    explicit CCountedValue(int& destroyed) : CArgument(ARGUMENT_NIL), m_Destroyed(destroyed) {}
    ~CCountedValue() override { ++m_Destroyed; }

private:
    // The field is bound by reference, so a test can read the counter after a container has
    // released the value and see that the release happened once.
    int& m_Destroyed;
};

// 256 elements are more than the one-byte count can hold (255 is written as 0xFF below). Write
// therefore refuses before emitting anything, and GetSize refuses too.
TEST(ArgumentArrayTest, MoreThan255ElementsFailsBeforeWriting)
{
    CArgumentArray array;
    for (int i = 0; i < 256; ++i)
        array.AddNumber(i);
    Strong<CUnlimitedStream> stream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream());
    EXPECT_FALSE(array.Write(stream));
    EXPECT_EQ(stream->GetLength(), 0);
    size_t size;
    EXPECT_FALSE(array.GetSize(size));
}

// Each boolean element costs its tag byte plus one payload byte, so 255 elements take 1 + 255 * 2
// = 511 bytes.
TEST(ArgumentArrayTest, Exactly255ElementsRoundTrip)
{
    CArgumentArray array;
    for (int i = 0; i < 255; ++i)
        array.AddBoolean(i % 2 == 0);
    tBytes bytes = Encode(array);
    ASSERT_EQ(bytes.size(), 1u + 255u * 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    CArgumentArray read;
    ASSERT_TRUE(Decode(read, bytes));
    EXPECT_EQ(read.GetCount(), 255u);
}

// Add stores a clone, not the pointer. A value its base class cannot clone becomes an undefined
// element, and so does a null pointer, so later elements keep their indices.
TEST(ArgumentArrayTest, AddClonesOrKeepsPositionWithUndefined)
{
    CArgumentArray array;
    CArgumentString text("t", 1);
    CArgument luaReference(ARGUMENT_LUAREF); // the base class cannot copy engine-held values
    array.Add(&text);
    array.Add(&luaReference);
    array.Add(nullptr);
    ASSERT_EQ(array.GetCount(), 3u);
    EXPECT_NE(array[0], &text);
    EXPECT_STREQ(array[0]->ToString(), "t");
    EXPECT_EQ(array[1]->GetType(), ARGUMENT_UNDEFINED);
    EXPECT_EQ(array[2]->GetType(), ARGUMENT_UNDEFINED);
}

// AddNumber picks the element kind from the C++ type of its argument. AddObject(nullptr) gives
// nil, and AddString(nullptr) gives an empty string.
TEST(ArgumentArrayTest, AddKindsMatchTheirNumbers)
{
    CArgumentArray array;
    array.AddNumber(int32_t(1));
    array.AddNumber(int64_t(1));
    array.AddNumber(1.0f);
    array.AddNumber(1.0);
    array.AddObject(nullptr);
    array.AddString(nullptr);
    EXPECT_EQ(array[0]->GetType(), ARGUMENT_INTEGER);
    EXPECT_EQ(array[1]->GetType(), ARGUMENT_LONGINTEGER);
    EXPECT_EQ(array[2]->GetType(), ARGUMENT_FLOAT);
    EXPECT_EQ(array[3]->GetType(), ARGUMENT_DOUBLE);
    EXPECT_EQ(array[4]->GetType(), ARGUMENT_NIL);
    EXPECT_STREQ(array[5]->ToString(), "");
}

// Move appends the source's elements after the target's existing ones without adding references.
// The moved value keeps a count of one, and clearing the target destroys it.
TEST(ArgumentArrayTest, MoveHandsReferencesOver)
{
    int destroyed = 0;
    CArgumentArray source, target;
    target.AddNull();
    source.Append(new CCountedValue(destroyed));
    source.Move(&target);
    EXPECT_EQ(source.GetCount(), 0u);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_EQ(target[1]->GetRefCount(), 1);
    target.Clear();
    EXPECT_EQ(destroyed, 1);
}

// GetReturnArgument returns null while the array is empty, and afterwards returns the first
// element, not the last.
TEST(ArgumentArrayTest, ReturnValueGivesFirstResult)
{
    CReturnValue results;
    EXPECT_EQ(results.GetReturnArgument(), nullptr);
    results.AddNumber(7);
    results.AddNumber(8);
    int32_t first = 0;
    ASSERT_TRUE(results.GetReturnArgument()->ToNumber(first));
    EXPECT_EQ(first, 7);
}

// Setting an existing key releases the old value (here destroying it) and still leaves one entry.
TEST(ArgumentMapTest, SetReplacesAndReleasesPrevious)
{
    int destroyed = 0;
    CArgumentMap map;
    map.Set("k", new CCountedValue(destroyed));
    map.Set("k", new CArgumentInteger(3));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_EQ(map.Get("k")->GetType(), ARGUMENT_INTEGER);
}

// Setting the same pointer again must drop the extra reference the caller handed in, so the count
// ends at one, not two.
TEST(ArgumentMapTest, SetSameValueKeepsOneReference)
{
    CArgumentMap map;
    CArgument* value = new CArgumentInteger(3);
    map.Set("k", value);
    value->AddRef(); // the caller's new reference, handed over again
    map.Set("k", value);
    EXPECT_EQ(map.Get("k"), value);
    EXPECT_EQ(value->GetRefCount(), 1);
}

// Remove reports whether the key existed and releases its value. Get returns null for a missing
// key and for a null key.
TEST(ArgumentMapTest, RemoveAndGet)
{
    int destroyed = 0;
    CArgumentMap map;
    map.Set("gone", new CCountedValue(destroyed));
    EXPECT_FALSE(map.Remove("missing"));
    EXPECT_TRUE(map.Remove("gone"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(map.Get("gone"), nullptr);
    EXPECT_EQ(map.Get(nullptr), nullptr);
}

// GetSize succeeds even though Write fails on the native object. The 200-byte string needs a
// two-byte length prefix, because 200 does not fit in one 7-bit group.
TEST(ArgumentMapTest, SizeCountsKeysAndValues)
{
    CArgumentMap map;
    map.Set("key", new CArgumentString(std::string(200, 'v').data(), 200));
    map.Set("o", new CArgumentObject(nullptr));
    size_t size = 0;
    ASSERT_TRUE(map.GetSize(size));
    EXPECT_EQ(size, 1u + (1u + 1u + 3u + 2u + 200u) + (1u + 1u + 1u)); // the object adds its tag and key only
    EXPECT_EQ(Encode(map), tBytes{0xEE});
}

// Clone copies nested containers too, so growing the original inner array afterwards leaves the
// copy's inner array at one element.
TEST(ArgumentMapTest, CloneIsDeep)
{
    CArgumentMap map;
    CArgumentArray* inner = new CArgumentArray();
    inner->AddNumber(1);
    map.Set("a", inner);
    Strong<CArgument> copy = Strong<CArgument>::Adopt(map.Clone());
    inner->AddNumber(2);
    CArgumentArray* copiedInner = static_cast<CArgumentArray*>(static_cast<CArgumentMap*>(copy.Get())->Get("a"));
    EXPECT_EQ(copiedInner->GetCount(), 1u);
}

} // namespace
