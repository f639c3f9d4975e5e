// ReadStartupCommands: the line rules of "commandline.txt" (carriage returns skipped, a line ended
// only by a line feed, characters beyond 255 read as "?").
#include "Server/App/StartupCommandFile.h"

#include "Engine/Context.h"
#include "Engine/TextReader.h"

namespace
{
constexpr size_t kMaxLineLength = 255;
}

size_t ReadStartupCommands(Tarnwell3D::Stream* pFile, const std::function<void(const std::string&)>& Run)
{
    Tarnwell3D::CTextReader Reader(pFile);
    std::string Line;
    size_t LineNumber = 1;
    size_t Count = 0;
    bool bTooLong = false;
    // Reading stops at a zero character or when ReadCharacter fails, and whatever is then in Line
    // is dropped, not run.
    for (char32_t Character = 0; Reader.ReadCharacter(Character) && Character != 0;)
    {
        if (Character == '\r')
            continue;
        if (Character == '\n')
        {
            if (bTooLong)
                Tarnwell3D::Context::LogWarn("commandline.txt: line %zu is longer than 255 characters, skipped",
                                             LineNumber);
            else
            {
                Run(Line);
                ++Count;
            }
            Line.clear();
            bTooLong = false;
            ++LineNumber;
            continue;
        }
        // The 256th character flags the line, so a line of exactly 255 characters still runs;
        // nothing more is appended once the line is flagged.
        if (Line.size() == kMaxLineLength)
            bTooLong = true;
        else
            Line += Character > 255 ? '?' : static_cast<char>(Character);
    }
    return Count;
}
