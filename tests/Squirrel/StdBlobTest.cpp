// The blob library as scripts see it: the blob class (numbers, bytes, positions, copies) and
// the byte-order globals, plus the sqstd_createblob/sqstd_getblob C functions.
#include "StdTestVM.h"

#include "Squirrel/sqstdblob.h"

#include <cstring>

namespace
{
// Writes value as type into a fresh blob and reads it back as type.
std::string RoundTrip(const char* value, char type)
{
    // For example, RoundTrip("0x8000", 's') writes 32768 as a 16-bit value and prints "-32768 2":
    // the value read back, then the blob length in bytes.
    return std::string("local b = blob(); b.writen(") + value + ", '" + type + "'); b.seek(0); print(b.readn('" + type +
           "') + \" \" + b.len());";
}

// Rows for StdScriptOutputTest; each script must print exactly the expected text. 0x01020304 is
// stored low byte first, so b[0] is 4. Assigning 0x141 to an element keeps 0x41, which is 65.
// Seeking -3 from the end of a 10-byte blob gives 7, then +1 from the current position gives 8,
// then an absolute seek gives 2. Writing "abcd" into itself at position 2 yields "ababcd", so the
// source is read as it stood before the write. resize only shrinks and pulls the position back to
// the new length. seek returns 0, or -1 and leaves the position unchanged.
const tStdScriptCase kBlobCases[] = {
    {"Size", R"(print(blob(4).len() + " " + blob().len()))", "4 0"},
    {"TypeOf", R"(print(typeof blob()))", "blob"},
    {"Int32", RoundTrip("-2", 'i'), "-2 4"},
    {"Int64", RoundTrip("0x123456789ab", 'l'), "1250999896491 8"},
    {"Int16Wraps", RoundTrip("0x8000", 's'), "-32768 2"},
    {"Word", RoundTrip("-1", 'w'), "65535 2"},
    {"SignedByte", RoundTrip("255", 'c'), "-1 1"},
    {"Byte", RoundTrip("-1", 'b'), "255 1"},
    {"Float", "local b = blob(); b.writen(1.5, 'f'); b.seek(0); print(format(\"%.2f %d\", b.readn('f'), b.len()))",
     "1.50 4"},
    {"Double", "local b = blob(); b.writen(2.25, 'd'); b.seek(0); print(format(\"%.2f %d\", b.readn('d'), b.len()))",
     "2.25 8"},
    {"LittleEndian", R"(local b = blob(); b.writen(0x01020304, 'i'); print(b[0] + "," + b[3]))", "4,1"},
    {"IndexReadWrite", R"(local b = blob(3); b[1] = 0x141; print(b[0] + "," + b[1] + "," + b[2]))", "0,65,0"},
    {"Foreach", R"(local b = blob(); b.writen(7, 'b'); b.writen(9, 'b');
                   local out = ""; foreach (i, x in b) out += i + ":" + x + " "; print(out))",
     "0:7 1:9 "},
    {"ForeachEmpty", R"(local n = 0; foreach (x in blob()) n++; print(n))", "0"},
    {"SeekAndTell", R"(local b = blob(10); b.seek(-3, 'e'); local a = b.tell(); b.seek(1, 'c');
                       local c = b.tell(); b.seek(2); print(a + " " + c + " " + b.tell()))",
     "7 8 2"},
    {"EndOfStream",
     R"(local b = blob(1); print((b.eos() == null ? "n" : "y")); b.seek(1); print(b.eos() == null ? "n" : "y"))", "ny"},
    {"BlobInBlob", R"(local a = blob(); a.writen(0x41424344, 'i'); local b = blob(); b.writeblob(a);
                      b.seek(1); local c = b.readblob(2); print(c.len() + " " + c[0] + " " + c[1]))",
     "2 67 66"},
    {"WriteBlobIntoItself", R"(local b = blob(); b.writen(0x64636261, 'i'); b.seek(2); b.writeblob(b);
                               local s = ""; foreach (c in b) s += c.tochar(); print(s))",
     "ababcd"},
    {"ReadBlobShortAtEnd", R"(local b = blob(3); b.seek(1); print(b.readblob(10).len()))", "2"},
    {"ResizeShrinksKeepingBytes",
     R"(local b = blob(4); b[0] = 5; b.seek(3); b.resize(2); print(b.len() + " " + b[0] + " " + b.tell()))", "2 5 2"},
    {"ResizeNeverGrows", R"(local b = blob(); b.writen(5, 'b'); b.resize(3); print(b.len() + " " + b[0]))", "1 5"},
    {"SeekReportsSuccess", R"(local b = blob(2); print(b.seek(2) + " " + b.tell()))", "0 2"},
    {"SeekPastEndKeepsPosition", R"(local b = blob(2); b.seek(1); print(b.seek(3) + " " + b.tell()))", "-1 1"},
    {"SeekBeforeStartKeepsPosition", R"(local b = blob(2); print(b.seek(-1, 'c') + " " + b.tell()))", "-1 0"},
    {"Swap2", R"(local b = blob(); b.writen(0x0102, 'w'); b.swap2(); b.seek(0); print(b.readn('w')))", "513"},
    {"Swap4", R"(local b = blob(); b.writen(0x01020304, 'i'); b.swap4(); b.seek(0); print(b.readn('i')))", "67305985"},
    {"CloneOutlivesOriginal",
     R"(local a = blob(1); a[0] = 9; local b = clone a; a = null; collectgarbage(); print(b[0]))", "9"},
    {"CloneIsIndependent",
     R"(local a = blob(2); a[0] = 1; local b = clone a; b[0] = 2; print(a[0] + " " + b[0] + " " + b.len()))", "1 2 2"},
    {"CastFloatToInteger", R"(print(castf2i(1.0)))", "1065353216"},
    {"CastIntegerToFloat", R"(print(format("%.1f", casti2f(1065353216))))", "1.0"},
    {"SwapGlobals",
     R"(print(swap2(0x0102) + " " + swap4(0x01020304) + " " + format("%.1f", swapfloat(swapfloat(1.5)))))",
     "513 67305985 1.5"},
};

// Rows for StdScriptErrorTest. blob(1 << 40) is rejected as too large and blob(-1) as negative.
// readblob with a zero or negative count, or at the end, fails instead of returning an empty blob.
// Methods called with a regexp as this, or on blob.instance() whose constructor never ran, report
// "invalid stream", and a second constructor call on a built blob fails.
const tStdScriptCase kBlobErrors[] = {
    {"NegativeSize", R"(blob(-1))", "cannot create blob with negative size"},
    {"HugeSize", R"(blob(1 << 40))", "blob size too large"},
    {"IndexPastEnd", R"(local b = blob(4); return b[4];)", "out of range"},
    {"NegativeIndex", R"(local b = blob(4); b[-1] = 0;)", "out of range"},
    {"ReadPastEnd", R"(local b = blob(3); b.readn('i');)", "io error"},
    {"ReadEmpty", R"(blob().readn('b');)", "io error"},
    {"UnknownNumberType", R"(blob(8).readn('z');)", "invalid format"},
    {"UnknownWriteType", R"(blob().writen(1, 'q');)", "invalid format"},
    {"SeekUnknownOrigin", R"(blob(2).seek(0, 'x');)", "invalid origin"},
    {"ReadBlobNegative", R"(blob(2).readblob(-1);)", "no data left to read"},
    {"ReadBlobEmpty", R"(blob(2).readblob(0);)", "no data left to read"},
    {"ReadBlobAtEnd", R"(local b = blob(2); b.seek(2); b.readblob(1);)", "no data left to read"},
    {"ResizeNegative", R"(blob(2).resize(-1);)", "negative blob size"},
    {"WriteBlobOfOtherInstance", R"(blob().writeblob(regexp("a"));)", "blob expected"},
    {"MethodOnOtherInstance", R"(blob.len.call(regexp("a"));)", "invalid stream"},
    {"MethodOnUnconstructed", R"(blob.instance().len();)", "invalid stream"},
    {"ConstructorOnOtherInstance", R"(blob.constructor.call(regexp("a"), 3);)", "foreign object"},
    {"ConstructedTwice", R"(local b = blob(2); b.constructor(3);)", "already constructed"},
};

// GetStdScriptCaseName turns each row's name into its parameterised test name.
INSTANTIATE_TEST_SUITE_P(StdBlob, StdScriptOutputTest, testing::ValuesIn(kBlobCases), GetStdScriptCaseName);
INSTANTIATE_TEST_SUITE_P(StdBlob, StdScriptErrorTest, testing::ValuesIn(kBlobErrors), GetStdScriptCaseName);

// Stack before createblob: root table, then the key "data".
TEST(StdBlobApi, NativeBlobReachesScript)
{
    CStdTestVM vm;
    HSQUIRRELVM v = vm.GetVM();
    sq_pushroottable(v);
    sq_pushstring(v, "data", -1);
    // sqstd_createblob pushes the new blob and returns its byte buffer, which the test fills
    // directly through the pointer.
    SQUserPointer payload = sqstd_createblob(v, 3);
    ASSERT_NE(payload, nullptr);
    std::memcpy(payload, "\x01\x02\x03", 3);
    EXPECT_EQ(sqstd_getblobsize(v, -1), 3);
    SQUserPointer again = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_getblob(v, -1, &again)));
    // sqstd_getblob returns the same buffer that createblob gave, not a different pointer.
    EXPECT_EQ(again, payload);
    // sq_newslot on the root at -3 pops the key and the blob, leaving the root, which the next pop
    // removes.
    ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    sq_pop(v, 1);

    // 1 + 2 + 3 gives 6, which shows that the script indexes the bytes written through the C
    // pointer.
    ASSERT_TRUE(vm.Run(R"(print(data[0] + data[1] + data[2] + " " + typeof data))")) << vm.GetError();
    EXPECT_EQ(vm.GetOutput(), "6 blob");

    // For a non-blob value, the size query returns -1 and sqstd_getblob fails; a negative size
    // makes sqstd_createblob return null.
    sq_pushinteger(v, 1);
    EXPECT_EQ(sqstd_getblobsize(v, -1), -1);
    EXPECT_TRUE(SQ_FAILED(sqstd_getblob(v, -1, &again)));
    EXPECT_EQ(sqstd_createblob(v, -1), nullptr);
    sq_settop(v, 0);
}
} // namespace
