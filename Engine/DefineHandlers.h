// CDefineHandlers: the table of named integer constants that every script environment sees as
// globals: the engine's and server's own, and the game's, read from its constant header. Filled on
// the main thread during start-up; environments copy the table when they are created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Stream.h"

namespace Tarnwell3D
{

class CFileSystem;

class CDefineHandlers
{
public:
    struct tDefine
    {
        std::string m_Name;
        bool m_bUnsigned; // the value reads as unsigned (documentation, bindings)
        int32_t m_Value;
    };

    // Appends a constant; names are not checked for duplicates, later ones come later.
    void Define(const char* name, int value);
    void Define(const char* name, unsigned value);

    // Parses one header of enumerations and appends every enumerator as it is read. A syntax error
    // is logged as "<fileName>(<line>): <message>" and ends that file: the enumerators defined before
    // it stay, the rest of the file is lost. Returns false after such an error.
    // The stream is read from its current position; fileName only names it in the message.
    bool Process(Stream* source, const char* fileName);

    // Drops every constant defined after the first `count` (taking a failed module's out again).
    void Truncate(size_t count)
    {
        if (count < m_Defines.size())
            m_Defines.resize(count);
    }

    // In definition order.
    const std::vector<tDefine>& GetDefines() const { return m_Defines; }
    // The first constant of that name (exact case), or null.
    const tDefine* Find(const char* name) const;

    // Writes "Defines.xml" of the documentation dump into the file system's host folder
    // (DefineHandlersDump.cpp); false when it could not be written.
    bool DebugDump(CFileSystem* fileSystem) const;

private:
    std::vector<tDefine> m_Defines;
};

} // namespace Tarnwell3D
