#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "Server/App/KeyPress.h"

namespace
{
std::string Prompted(int Input)
{
    FILE* pOut = tmpfile();
    WaitForKeyPress(Input, pOut);
    rewind(pOut);
    char szBuffer[128] = {};
    fread(szBuffer, 1, sizeof(szBuffer) - 1, pOut);
    fclose(pOut);
    return szBuffer;
}

// None of these may wait: there is no terminal to press a key on.
TEST(KeyPress, GoesOnWithoutATerminal)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    EXPECT_EQ(Prompted(Pipe[0]), "Press any key to continue ...\n"); // open pipe, nothing written
    close(Pipe[0]);
    close(Pipe[1]);

    const int Null = open("/dev/null", O_RDONLY);
    EXPECT_EQ(Prompted(Null), "Press any key to continue ...\n");
    close(Null);

    EXPECT_EQ(Prompted(Pipe[0]), "Press any key to continue ...\n"); // closed descriptor
}
} // namespace
