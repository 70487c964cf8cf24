// mifkit: shows, dumps, copies, draws and converts MIF/MID file pairs through the mifdriver
// library, using only its public interface, as any host would.
//
// The command line is parsed by CLI11 from one table of commands. Each
// command declares its options in its own file (DefineInfo, ...) and gets a
// generated --help; the exit statuses and the "mifkit: ..." messages are
// mifkit's own.
#include "mifkit.h"

#include <mifdriver/version.h>

#include <CLI/CLI.hpp>

#include <cstring>
#include <iostream>

namespace mifkit {
namespace {

struct Command {
    const char* name;
    const char* synopsis;     // what follows the command in its usage line
    const char* summary;      // its line in the tool's help
    std::string (*details)(); // the text below its options in its own help
    CommandDefinition define;
};

// Every command of the tool. A new one is an entry here and a file that
// defines its Define function.
const Command kCommands[] = {
    {"info", "FILE.mif [FILE.mid]", "header, columns, object counts, extents, errors", InfoHelp,
     DefineInfo},
    {"dump", "[--json] [--settings FILE] FILE.mif [FILE.mid]",
     "every object with its style and attribute row", DumpHelp, DefineDump},
    {"copy", "[--settings FILE] IN.mif OUT.mif", "read a pair and write it again", CopyHelp,
     DefineCopy},
    {"render", "[OPTION]... FILE.mif OUT.svg|OUT.png", "draw the objects as a picture", RenderHelp,
     DefineRender},
    {"convert",
     "[OPTION]... IN.mif OUT.geojson|OUT.geojsonl|OUT.geojsons|OUT.csv, or IN.geojson OUT.mif",
     "the pair as GeoJSON or CSV, GeoJSON as a pair", ConvertHelp, DefineConvert},
};

const char kToolSynopsis[] = "COMMAND [OPTION]... FILE...";
const char kToolDetails[] =
    "The .MID path defaults to the .MIF path with its extension swapped (found in\n"
    "any letter case).\n"
    "Exit status: 0 success, 1 a file is missing, malformed or cannot be written,\n"
    "2 usage error.\n";

const Command* Find(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The help of the tool and of each command: the usage line first, as before.
class Help : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode) const override {
        const Command* command = app->get_parent() != nullptr ? Find(app->get_name()) : nullptr;
        std::string out = "Usage: " + name + " " + (command ? command->synopsis : kToolSynopsis) +
                          "\n" + app->get_description() + "\n";
        std::string groups = make_groups(app, CLI::AppFormatMode::Normal);
        while (groups.size() > 1 && groups.back() == '\n') groups.pop_back();
        out += groups + "\n";
        if (command == nullptr) {
            out += "\nCommands:\n";
            for (const Command& c : kCommands)
                out += "  " + std::string(c.name) + std::string(9 - std::strlen(c.name), ' ') +
                       c.summary + "\n";
            out += "\nRun 'mifkit COMMAND --help' for the options of a command.\n";
        }
        out += "\n";
        out += command ? command->details() : std::string(kToolDetails);
        return out;
    }
};

// The usage error for an option given without its value.
int MissingValue(const CLI::App& app, const std::string& option) {
    bool file = false;
    for (const CLI::App* sub : app.get_subcommands({}))
        if (const CLI::Option* o = sub->get_option_no_throw(option))
            file = file || o->get_type_name() == "FILE";
    return UsageError("option '" + option + "' needs " + (file ? "a file name" : "a value"));
}

// The first word of the command line that CLI11 left over.
int Unexpected(const std::vector<std::string>& extras) {
    const std::string& word = extras.front();
    if (word.size() > 1 && word[0] == '-') return UsageError("unknown option '" + word + "'");
    return UsageError("unknown command '" + word + "'");
}

} // namespace
} // namespace mifkit

int main(int argc, char** argv) {
    using namespace mifkit;
    CLI::App app("Show, dump, copy, draw and convert MIF/MID file pairs.", "mifkit");
    app.formatter(std::make_shared<Help>());
    app.allow_extras();
    bool version = false;
    app.add_flag("--version", version, "show the version");
    app.set_help_flag("-h,--help", "show this help (after a command: that command's help)");
    Runner run;
    for (const Command& c : kCommands) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        sub->allow_extras();
        Runner commandRun = c.define(*sub);
        sub->callback([&run, commandRun, sub] {
            run = sub->remaining().empty() ? commandRun
                                           : Runner([sub] { return Unexpected(sub->remaining()); });
        });
    }
    if (argc < 2) {
        std::fflush(stdout);
        std::cerr << app.help();
        return kUsage;
    }
    // CLI11 would take the next word as the value of "--option=".
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        std::string arg = argv[i];
        if (arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=')
            return MissingValue(app, arg.substr(0, arg.size() - 1));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kSuccess;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--settings: 1 required FILE missing": name the option mifkit's way.
        std::string what = e.what();
        return MissingValue(app, what.substr(0, what.find(':')));
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    if (!app.remaining().empty()) return Unexpected(app.remaining());
    if (run) return run();
    if (version) {
        std::printf("mifkit (mifdriver) %s\n", MIFDRIVER_VERSION_STRING);
        return kSuccess;
    }
    return UsageError("missing COMMAND");
}
