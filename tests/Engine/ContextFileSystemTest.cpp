// The file system the engine context mounts at start-up: the executable's folder, then the
// archive built into the program.
#include "Engine/Context.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Engine/OS.h"
#include "Engine/Stream.h"

using namespace Tarnwell3D;

namespace
{

std::string OpenText(CFileSystem& files, const char* path)
{
    // The whole file is read into a string sized by its length. A path that does not open returns
    // a marker instead.
    Strong<Stream> stream = Strong<Stream>::Adopt(files.Open(path, false));
    if (!stream)
        return "<missing>";
    std::string text(static_cast<size_t>(stream->GetLength()), '\0');
    stream->Read(&text[0], text.size());
    return text;
}

TEST(ContextFileSystemTest, BuiltinArchiveIsMounted)
{
    Context context;
    CFileSystem& files = context.GetFileSystem();
    // Paths must resolve inside the built-in archive both with and without a leading slash.
    for (const char* path : {"/GTAInterface/GTAIIIEnums.h", "GTAInterface/GTAIVEnums.h", "/GTAInterface/GTASAEnums.h",
                             "/GTAInterface/GTAVCEnums.h", "vehiclecolours.conf", "/vehiclecolours_iv.conf",
                             "/vehiclecolours_sa.conf", "/vehiclecolours_ug.conf", "/vehiclecolours_vc.conf"})
        EXPECT_TRUE(files.Exists(path, true, false)) << path;
    EXPECT_TRUE(files.Exists("GTAInterface", false, true));
}

TEST(ContextFileSystemTest, ExecutableFolderComesBeforeArchive)
{
    // A file with the same name as one in the archive is written next to the executable. A context
    // created while that file exists must serve it instead of the archive copy, and the empty path
    // resolves to the executable's folder.
    const std::string override = OS::GetExecutableFolder() + "vehiclecolours_ug.conf";
    std::ofstream(override) << "from the executable's folder";
    {
        Context context;
        EXPECT_EQ(OpenText(context.GetFileSystem(), "/vehiclecolours_ug.conf"), "from the executable's folder");
        std::string folder;
        ASSERT_TRUE(context.GetFileSystem().ResolvePath("", folder));
        EXPECT_EQ(folder, OS::GetExecutableFolder());
    }
    // The first context has already gone out of scope. Once the file is removed, a new context
    // must fall back to the archive copy.
    std::remove(override.c_str());
    Context context;
    EXPECT_NE(OpenText(context.GetFileSystem(), "/vehiclecolours_ug.conf"), "from the executable's folder");
}

} // namespace
