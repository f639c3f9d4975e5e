/*
 * Tests two layers of console input. CConsoleLineReader takes raw chunks through Feed and passes
 * each complete line, line feed included, to its callback. CConsoleInput runs a thread that reads
 * a file descriptor and queues the lines it finds. The table test feeds each case's chunks in
 * order and compares the lines collected. The thread tests drive a pipe and check that Stop ends
 * the thread both while the input is open but silent and after it has reached end of file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Server/App/ConsoleInput.h"

namespace
{
// One reader scenario: the chunks given to Feed in order, and the lines the callback must have
// received, in order; name becomes the test name suffix.
struct Case
{
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
};

// kMaxLine - 1 letters plus the line feed make a line of exactly kMaxLine bytes, which is kept;
// one more letter with no line feed in the buffer makes the line overlong.
const std::string kLongest(CConsoleLineReader::kMaxLine - 1, 'a');

// A chunk without a line feed stays buffered, so UnfinishedLineWaits delivers nothing. In
// OverlongLineDroppedWhole the first chunk already fills kMaxLine bytes, so everything up to the
// line feed after quit is thrown away and only the next line arrives.
const Case kCases[] = {
    {"OneLine", {"say hi\n"}, {"say hi\n"}},
    {"SplitAcrossReads", {"sa", "y h", "i\nquit\n"}, {"say hi\n", "quit\n"}},
    {"UnfinishedLineWaits", {"start race"}, {}},
    {"EmptyLineKept", {"\n"}, {"\n"}},
    {"LongestLineKept", {kLongest + "\n"}, {kLongest + "\n"}},
    // The tail of a line too long for the buffer must not run as a command of its own.
    {"OverlongLineDroppedWhole", {kLongest + "a", "quit\n", "say next\n"}, {"say next\n"}},
};

class ConsoleLineReaderTest : public testing::TestWithParam<Case>
{
};

TEST_P(ConsoleLineReaderTest, CutsLines)
{
    const Case& c = GetParam();
    std::vector<std::string> Lines;
    // Lines is compared right after the Feed calls return, so the callback has run on this thread
    // by then.
    CConsoleLineReader Reader([&](const std::string& Line) { Lines.push_back(Line); });
    for (const std::string& Chunk : c.chunks)
        Reader.Feed(Chunk.data(), Chunk.size());
    EXPECT_EQ(Lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleLineReaderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The thread reads a pipe, queues its lines, and stops when asked even though the input stays
// open and silent (it polls, so nothing blocks it).
TEST(ConsoleInputThread, QueuesLinesAndStopsWhileInputIsIdle)
{
    // Pipe[0] is the read end handed to the thread; Pipe[1] stays open throughout, so the reader
    // never sees end of file and has to be stopped while idle.
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // Lock guards Lines, which the input thread appends to while this thread checks its size.
    std::mutex Lock;
    std::vector<std::string> Lines;
    {
        // Input lives in this block, so its destructor has run before Lines is read without the
        // lock and before the pipe ends are closed.
        CConsoleInput Input(Pipe[0],
                            [&](const std::string& Line)
                            {
                                std::lock_guard<std::mutex> Guard(Lock);
                                Lines.push_back(Line);
                            });
        ASSERT_TRUE(Input.Start());
        // Both lines arrive in one 12-byte write, and the reader must split them.
        ASSERT_EQ(write(Pipe[1], "say hi\nquit\n", 12), 12);
        // Waits up to 500 tries of 10 ms, five seconds in all, then stops either way, so a missing
        // line shows in the final comparison instead of as a hang.
        for (int Tries = 0; Tries < 500; ++Tries)
        {
            {
                std::lock_guard<std::mutex> Guard(Lock);
                if (Lines.size() == 2)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Input.Stop();
        EXPECT_FALSE(Input.IsRunning());
    }
    EXPECT_EQ(Lines, (std::vector<std::string>{"say hi\n", "quit\n"}));
    close(Pipe[0]);
    close(Pipe[1]);
}

TEST(ConsoleInputThread, EndOfInputIsNoReasonToStop)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // The write end is closed before the thread starts, so every read on Pipe[0] reports end of
    // file at once.
    close(Pipe[1]);
    CConsoleInput Input(Pipe[0], [](const std::string&) {});
    ASSERT_TRUE(Input.Start());
    // 50 ms lets the thread reach end of file; it must still be running afterwards, and only Stop
    // ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Input.IsRunning());
    Input.Stop();
    EXPECT_FALSE(Input.IsRunning());
    close(Pipe[0]);
}
} // namespace
