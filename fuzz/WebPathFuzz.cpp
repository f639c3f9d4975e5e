// Any request path against a small web root with a secret beside it: a path is either refused or
// resolves to a regular file whose canonical path lies inside the root.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Network/WebRootPath.h"

namespace
{
std::string MakeRoot()
{
    char szFolder[] = "/tmp/brindle-webfuzzXXXXXX";
    if (mkdtemp(szFolder) == nullptr)
        abort();
    char szCanonical[PATH_MAX];
    if (realpath(szFolder, szCanonical) == nullptr)
        abort();
    const std::string Folder = szCanonical;
    mkdir((Folder + "/htdocs").c_str(), 0755);
    mkdir((Folder + "/htdocs/resources").c_str(), 0755);
    std::ofstream(Folder + "/secret") << "secret";
    std::ofstream(Folder + "/htdocs/resources/file") << "file";
    symlink((Folder + "/secret").c_str(), (Folder + "/htdocs/leak").c_str());
    symlink("..", (Folder + "/htdocs/up").c_str());
    return Folder + "/htdocs";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string Root = MakeRoot();
    const std::string Path(reinterpret_cast<const char*>(data), size); // stops at the first NUL
    std::string File;
    if (ResolveWebPath(Root, Path.c_str(), File) == eWebPath::FILE)
    {
        struct stat Info;
        if (File.compare(0, Root.size() + 1, Root + "/") != 0 || stat(File.c_str(), &Info) != 0 ||
            !S_ISREG(Info.st_mode))
            abort();
    }
    return 0;
}
