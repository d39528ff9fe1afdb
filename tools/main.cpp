// zelvane-sim: runs a plug-in in the simulated host and drives it from a
// script, the way the simulator would, in simulated time; and the aircraft
// author's subcommands built on that: check, live and plot.
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "tools/Check.h"
#include "tools/Live.h"
#include "tools/Plot.h"
#include "tools/Program.h"

namespace {

const char* const kUsage =
    "usage: zelvane-sim [--root DIR] [--fps N] [--no-dataref-editor] [--no-dataref-tool]\n"
    "                   [--locale NAME] [--plugin PATH] [--setup FILE] [SCRIPT]\n"
    "       zelvane-sim check FILE [--json] [--plugin PATH]\n"
    "       zelvane-sim live [FILE] [--fps N] [--plugin PATH]\n"
    "       zelvane-sim plot [SCRIPT] --svg FILE [options as above]\n"
    "Loads the plug-in (default: the lin.xpl built or installed with this program),\n"
    "starts it and runs SCRIPT, one command a line: run SECONDS, show, read NAME,\n"
    "press KEY [MODIFIERS], bindings, command NAME, hold NAME SECONDS, commands,\n"
    "click MENU/ITEM..., menus, log, message NUMBER [SENDER], load STAND-IN,\n"
    "received STAND-IN, stop, start.\n"
    "--setup FILE installs FILE as the plug-in's Zelvane.ini first. --locale NAME runs the\n"
    "plug-in in that C locale (\"de_DE.UTF-8\", say). Without SCRIPT it runs\n"
    "a short demo with the sample Zelvane.ini.\n"
    "check reports what the plug-in makes of a setup file, live drives the parts from\n"
    "the keyboard in real time, plot draws every part's position over a session.\n";

int runForm(int argc, char** argv)
{
    zsim::SessionOptions options;
    switch (zsim::readArguments(argc, argv, "zelvane-sim", kUsage, "script", options.scriptPath,
                                &options, nullptr, std::cout, std::cerr)) {
    case zsim::ArgumentsRead::Help:
        return zsim::kSessionOk;
    case zsim::ArgumentsRead::Bad:
        return zsim::kSessionUsage;
    case zsim::ArgumentsRead::Go:
        break;
    }
    return zsim::runSession(options, std::cout, std::cerr);
}

}  // namespace

static int run(int argc, char** argv)
{
    // A script named like a subcommand is still reachable as ./check.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "check")
        return zsim::checkMain(argc - 1, argv + 1);
    if (first == "live")
        return zsim::liveMain(argc - 1, argv + 1);
    if (first == "plot")
        return zsim::plotMain(argc - 1, argv + 1);
    return runForm(argc, argv);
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
