// The VM's memory limit: what scripts make while they run is counted, growth past the limit
// raises "out of memory" in the script (catchable, leaving the VM usable), and the count falls
// back once the values are gone.
#include "Squirrel/sqstdblob.h"
#include "Squirrel/squirrel.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr SQUnsignedInteger kLimit = 4 << 20;

struct tRunaway
{
    const char* name;
    const char* script; // grows until refused; the catch lets go of what it made and keeps the error
    const char* error = "out of memory";
};

void PrintTo(const tRunaway& c, std::ostream* os)
{
    *os << c.name;
}

const tRunaway kRunaways[] = {
    {"Array", "local a = []; try { for (;;) a.append(a.len()); } catch (e) { a = null; ::caught <- e; }"},
    {"ArraysOfArrays",
     "local a = []; try { for (;;) a.append([a.len(), a.len()]); } catch (e) { a = null; ::caught <- e; }"},
    {"Table", "local a = {}; try { for (local i = 0;; ++i) a[i] <- i; } catch (e) { a = null; ::caught <- e; }"},
    {"Strings",
     "local a = []; try { for (local i = 0;; ++i) a.append(\"text \" + i); } catch (e) { a = null; ::caught <- e; }"},
    {"GrowingString", "local a = \"x\"; try { for (;;) a += a; } catch (e) { a = null; ::caught <- e; }"},
    {"Closures",
     "local a = []; try { for (local i = 0;; ++i) a.append(@() i); } catch (e) { a = null; ::caught <- e; }"},
    {"Instances",
     "class P { x = 0; y = 0; } local a = []; try { for (;;) a.append(P()); } catch (e) { a = null; ::caught <- e; }"},
    {"Blob", "local a = blob(); try { for (;;) a.writen(7, 'i'); } catch (e) { a = null; ::caught <- e; }",
     "cannot write to the stream"}, // the blob library's own words for a buffer that cannot grow
    {"ArrayOfSize", "try { array(1 << 20, 0); } catch (e) ::caught <- e;"},
};

class SqMemoryTest : public testing::TestWithParam<tRunaway>
{
protected:
    SqMemoryTest()
    {
        m_VM = sq_open(1024);
        sq_pushroottable(m_VM);
        sqstd_register_bloblib(m_VM);
        sq_pop(m_VM, 1);
    }
    ~SqMemoryTest() override { sq_close(m_VM); }

    // Runs `code` from the root table; the error message when it fails.
    std::string Run(const std::string& code)
    {
        if (SQ_FAILED(sq_compilebuffer(m_VM, code.data(), SQInteger(code.size()), "test", SQTrue)))
            return "does not compile";
        sq_pushroottable(m_VM);
        const bool ok = SQ_SUCCEEDED(sq_call(m_VM, 1, SQFalse, SQFalse));
        sq_pop(m_VM, 1); // the closure
        if (ok)
            return "";
        sq_getlasterror(m_VM);
        const SQChar* message = "(not a string)";
        sq_getstring(m_VM, -1, &message);
        std::string text = message;
        sq_pop(m_VM, 1);
        return text;
    }

    std::string Caught()
    {
        std::string caught;
        sq_pushroottable(m_VM);
        sq_pushstring(m_VM, "caught", -1);
        const SQChar* text = nullptr;
        if (SQ_SUCCEEDED(sq_get(m_VM, -2)) && SQ_SUCCEEDED(sq_getstring(m_VM, -1, &text)))
            caught = text;
        sq_settop(m_VM, 0);
        return caught;
    }

    HSQUIRRELVM m_VM;
};

TEST_P(SqMemoryTest, GrowthPastTheLimitIsRefusedInTheScript)
{
    sq_setmemorylimit(m_VM, kLimit);
    const SQUnsignedInteger before = sq_getmemoryused(m_VM);
    EXPECT_EQ(Run(GetParam().script), "");
    EXPECT_EQ(Caught(), GetParam().error);
    EXPECT_TRUE(sq_takememoryrefused(m_VM));
    EXPECT_FALSE(sq_takememoryrefused(m_VM)); // reported once
    EXPECT_LE(sq_getmemoryused(m_VM), kLimit);

    Run("delete ::caught;");
    sq_collectgarbage(m_VM);
    EXPECT_LE(sq_getmemoryused(m_VM), before + 4096); // the runaway's values are gone
    EXPECT_EQ(Run("local a = []; for (local i = 0; i < 1000; ++i) a.append({n = i}); assert(a.len() == 1000);"),
              ""); // the VM goes on
    EXPECT_FALSE(sq_takememoryrefused(m_VM));
}

INSTANTIATE_TEST_SUITE_P(Runaway, SqMemoryTest, testing::ValuesIn(kRunaways),
                         [](const testing::TestParamInfo<tRunaway>& info) { return info.param.name; });

TEST(SqMemory, CountsWhatScriptsHoldWithoutLimit)
{
    HSQUIRRELVM v = sq_open(1024);
    const SQUnsignedInteger before = sq_getmemoryused(v);
    const std::string code = "::kept <- array(100000, 1);";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, code.data(), SQInteger(code.size()), "test", SQTrue)));
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
    EXPECT_GE(sq_getmemoryused(v), before + 100000 * 16); // no limit set: counted, never refused
    EXPECT_FALSE(sq_takememoryrefused(v));
    sq_close(v);
}
} // namespace
