// WaitForKeyPress: the prompt of the start-up failure path and one key read with the terminal in
// non-canonical mode, restored afterwards.
#include "Server/App/KeyPress.h"

#include <termios.h>

void WaitForKeyPress(int Input, FILE* pOut)
{
    fputs("Press any key to continue ...", pOut);
    fflush(pOut);
    if (isatty(Input))
    {
        termios Saved;
        const bool bSaved = tcgetattr(Input, &Saved) == 0;
        if (!bSaved)
            perror("tcsetattr()");
        termios Raw = Saved;
        Raw.c_lflag &= ~(ICANON | ECHO);
        Raw.c_cc[VMIN] = 1;
        Raw.c_cc[VTIME] = 0;
        if (bSaved && tcsetattr(Input, TCSANOW, &Raw) != 0)
            perror("tcsetattr ICANON");
        char Key = 0;
        if (read(Input, &Key, 1) < 0) // 0 (closed) or -1 (failed, interrupted) both go on
            perror("read()");
        if (bSaved && tcsetattr(Input, TCSADRAIN, &Saved) != 0)
            perror("tcsetattr ~ICANON");
    }
    fputs("\n", pOut);
    fflush(pOut);
}
