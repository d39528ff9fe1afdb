// zelvane-sim: runs a plug-in in the simulated host and drives it from a
// script, the way the simulator would, in simulated time; and the aircraft
// author's subcommands built on that: check, live and plot.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/check/Check.h"
#include "tools/session/Cleanup.h"
#include "tools/session/ExitStatus.h"
#include "tools/live/Live.h"
#include "tools/plot/Plot.h"
#include "tools/script/Script.h"
#include "tools/session/CommandLine.h"
#include "tools/session/Session.h"
#include "tools/session/SetupFiles.h"
#include "tools/session/Suggest.h"

namespace {

namespace fs = std::filesystem;

int helpMain(int argc, char** argv);

// The subcommands: what dispatch, the usage and the suggestion for a
// mistyped one all go by. Each entry is handed argv from its own name on.
struct Subcommand {
    const char* name;
    const char* summary;
    int (*entry)(int argc, char** argv);
};

const Subcommand kSubcommands[] = {
    {"check", "what the plug-in makes of a setup file, and of an aircraft's objects and .acf (--aircraft)",
     zsim::checkMain},
    {"live", "the parts in real time in this terminal, moved by typed keys and commands", zsim::liveMain},
    {"plot", "runs a script as the first form does and draws every part's position over it as SVG",
     zsim::plotMain},
    {"help", "this text, or with a subcommand's name that subcommand's own", helpMain},
};

const char* const kScriptForm =
    "usage: zelvane-sim [--root DIR] [--fps N] [--exact-frames] [--frame-seed N]\n"
    "                   [--sdk VERSION] [--no-dataref-editor] [--no-dataref-tool]\n"
    "                   [--locale NAME] [--plugin PATH] [--setup FILE] [SCRIPT]\n"
    "       zelvane-sim SUBCOMMAND [ARGUMENTS]\n"
    "       zelvane-sim --version\n"
    "Loads the plug-in (default: the lin.xpl built or installed with this program),\n";
// Then the script's commands, from their table, and then this.
const char* const kScriptFormOptions =
    "--root DIR runs against that simulator's folder, which is only read: the session's\n"
    "own files live in a temporary root. --setup FILE installs a copy of FILE as the\n"
    "plug-in's Zelvane.ini first. --locale NAME runs the plug-in in that C locale\n"
    "(\"de_DE.UTF-8\", say). Frames vary around 1/N s, as the simulator's do, the same\n"
    "each run for one --frame-seed (default 1); --exact-frames makes each exactly 1/N s.\n"
    "--sdk 2.0, 2.1, 3 or 4 (the default) stands for a simulator with that SDK, which\n"
    "offers only its own calls.\n"
    "Without SCRIPT it runs a short demo with the sample\n"
    "Zelvane.ini. A script named like a subcommand is given as ./check.\n";

std::string usage()
{
    std::string text = kScriptForm;
    text += zsim::scriptCommandsText("starts it and runs SCRIPT, one command a line:", 80);
    text += kScriptFormOptions;
    text += "\nsubcommands (SUBCOMMAND --help, or zelvane-sim help SUBCOMMAND, tells more):\n";
    for (const Subcommand& s : kSubcommands)
        text +=
            "  " + std::string(s.name) + std::string(8 - std::string(s.name).size(), ' ') + s.summary + "\n";
    text += "\nexit status:\n" + zsim::exitStatusText();
    return text;
}

const Subcommand* subcommandNamed(const std::string& name)
{
    for (const Subcommand& s : kSubcommands)
        if (name == s.name)
            return &s;
    return nullptr;
}

// The subcommand a word is most likely a slip for: as many edits from a
// name as a slip of that name may hold (one from a short name, two from a
// longer one).
const Subcommand* suggestion(const std::string& word)
{
    std::vector<std::string> names;
    for (const Subcommand& s : kSubcommands)
        names.push_back(s.name);
    const std::optional<std::string> nearest =
        zsim::nearestName(word, names, [](const std::string& name) { return zsim::slipEdits(name); });
    return nearest ? subcommandNamed(*nearest) : nullptr;
}

int unknownSubcommand(const std::string& tool, const std::string& word)
{
    const Subcommand* likely = suggestion(word);
    std::cerr << tool << ": unknown subcommand \"" << word << "\"";
    if (likely != nullptr)
        std::cerr << "; did you mean " << likely->name << "?\n";
    else
        std::cerr << " (zelvane-sim help lists them)\n";
    return zsim::kExitUsage;
}

int helpMain(int argc, char** argv)
{
    if (argc > 2) {
        zsim::usageError(std::cerr, "zelvane-sim help", "one subcommand at a time");
        return zsim::kExitUsage;
    }
    if (argc == 2) {
        const std::string name = argv[1];
        if (name == "--help" || name == "-h" || name == "help") {
            std::cout << usage();
            return zsim::kExitOk;
        }
        const Subcommand* s = subcommandNamed(name);
        if (s == nullptr)
            return unknownSubcommand("zelvane-sim help", name);
        std::string self = s->name, help = "--help";
        char* words[] = {self.data(), help.data(), nullptr};
        return s->entry(2, words);
    }
    std::cout << usage();
    return zsim::kExitOk;
}

int runForm(int argc, char** argv)
{
    bool version = false;
    auto versionOption = [&](int, char** words, int& i, std::string&) {
        if (std::string(words[i]) != "--version")
            return false;
        version = true;
        return true;
    };
    const std::string help = usage();
    zsim::ReadWords words = zsim::readArguments(
        argc, argv, {"zelvane-sim", help.c_str(), "script", true, versionOption}, std::cout, std::cerr);
    if (words.ended)
        return *words.ended;
    zsim::SessionOptions& options = words.options;
    options.scriptPath = words.operand;
    if (version && argc != 2) {
        zsim::usageError(std::cerr, "zelvane-sim", "--version takes nothing else");
        return zsim::kExitUsage;
    }
    if (version) {
        std::cout << "zelvane-sim " << ZLV_VERSION << "\n";
        return zsim::kExitOk;
    }
    return zsim::runSession(options, std::cout, std::cerr);
}

int dispatch(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (const Subcommand* s = subcommandNamed(first))
        return s->entry(argc - 1, argv + 1);
    // A file of that name is a script, however like a subcommand it looks;
    // without one, a near miss of a subcommand is taken for a slip.
    std::error_code ec;
    if (!first.empty() && first[0] != '-' && !fs::exists(fs::u8path(first), ec) &&
        suggestion(first) != nullptr)
        return unknownSubcommand("zelvane-sim", first);
    return runForm(argc, argv);
}

}  // namespace

static int run(int argc, char** argv)
{
    // Whatever goes wrong ends in one line and a status that tells its kind.
    try {
        zsim::removeTemporaryRootsOnSignals();
        zsim::removeStaleTemporaryRoots();
        int status = dispatch(argc, argv);
        // What could not be written is a failure, whatever went before it.
        std::cout.flush();
        if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "zelvane-sim: cannot write standard output\n";
            if (status == zsim::kExitOk || status == zsim::kExitWarnings)
                status = zsim::kExitCannotWrite;
        }
        return status;
    } catch (const fs::filesystem_error& e) {
        std::cerr << "zelvane-sim: " << e.path1().u8string() << ": " << e.code().message() << "\n";
        return zsim::kExitCannotWrite;
    } catch (const std::exception& e) {
        std::cerr << "zelvane-sim: " << e.what() << "\n";
        return zsim::kExitInternal;
    }
}

#if defined(_WIN32)
// Windows hands a program its arguments as UTF-16; everything after this
// takes them, and every path, as UTF-8, so a folder named in any script
// (a Polish user name on a Western machine) reaches the host unchanged.
int wmain(int argc, wchar_t** wargv)
{
    // The same transcript on every platform: "\n" stays "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wargv[i], -1, arg.data(), size, nullptr, nullptr);
        args.push_back(arg);
    }
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return run(argc, argv.data());
}
#else
int main(int argc, char** argv)
{
    return run(argc, argv);
}
#endif
