// The pause of the start-up failure path: "Press any key to continue ..." and one key from the
// terminal. Main thread only; touches the terminal settings of the given descriptor while it waits.
#pragma once

#include <cstdio>
#include <unistd.h>

// Prints the prompt to pOut and waits for one byte from Input when it is a terminal (switched to
// non-canonical mode without echo meanwhile, then restored). When Input is no terminal, or is
// closed, or the read fails, it goes on at once: a server started by a service manager or with
// standard input closed never hangs here. Ends the prompt with a line feed.
void WaitForKeyPress(int Input = STDIN_FILENO, FILE* pOut = stdout);
