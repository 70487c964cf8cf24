// mifkit: shows, dumps and copies MIF/MID file pairs through the mifdriver
// library, using only its public interface, as any host would.
#include "mifkit.h"
#include "render.h"

#include <cstring>

namespace {

const char kMainUsage[] =
    "Usage: mifkit COMMAND [OPTION]... FILE...\n"
    "Show, dump and copy MIF/MID file pairs.\n"
    "\n"
    "Commands:\n"
    "  info FILE.mif [FILE.mid]          header, columns, object counts, extents, errors\n"
    "  dump [--json] FILE.mif [FILE.mid] every object with its style and attribute row\n"
    "  copy [--settings FILE] IN.mif OUT.mif\n"
    "                                    read a pair and write it again\n"
    "  render [OPTION]... FILE.mif OUT.svg|OUT.png\n"
    "                                    draw the objects as a picture\n"
    "\n"
    "  -h, --help     show this help (after a command: that command's help)\n"
    "      --version  show the version\n"
    "\n"
    "The .MID path defaults to the .MIF path with its extension swapped.\n"
    "Exit status: 0 success, 1 a file is missing, malformed or cannot be written,\n"
    "2 usage error.\n";

} // namespace

int main(int argc, char** argv) {
    using namespace mifkit;
    if (argc < 2) {
        std::fputs(kMainUsage, stderr);
        return kUsage;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kMainUsage, stdout);
        return kSuccess;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("mifkit (mifdriver) %s\n", MIFDRIVER_VERSION_STRING);
        return kSuccess;
    }
    if (std::strcmp(command, "info") == 0) return RunInfo(argc, argv);
    if (std::strcmp(command, "dump") == 0) return RunDump(argc, argv);
    if (std::strcmp(command, "copy") == 0) return RunCopy(argc, argv);
    if (std::strcmp(command, "render") == 0) return RunRenderCommand(argc, argv);
    if (command[0] == '-') return UsageError(std::string("unknown option '") + command + "'");
    return UsageError(std::string("unknown command '") + command + "'");
}
