#include "tools/plot/Plot.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "tools/session/CommandLine.h"
#include "tools/session/Session.h"
#include "tools/session/SetupFiles.h"

namespace zsim {

namespace {

namespace fs = std::filesystem;

const char* const kPlotHelp =
    "usage: zelvane-sim plot [SCRIPT] --svg FILE [--setup FILE] [--root DIR] [--fps N]\n"
    "                        [--exact-frames] [--frame-seed N] [--no-dataref-editor]\n"
    "                        [--no-dataref-tool] [--locale NAME] [--plugin PATH]\n"
    "Runs SCRIPT (without one, the demo with the sample Zelvane.ini) as zelvane-sim does,\n"
    "printing the same transcript, and draws every part's position over simulated time\n"
    "into FILE as SVG, with the key presses, commands and menu clicks marked.\n";

// The file of `root` that `output` is, found by device and inode, when
// `output` exists as a file of more than one name; a walk of the root, so
// only then. Links in the root are not followed.
std::optional<fs::path> fileOfRoot(const fs::path& output, const fs::path& root)
{
#if !defined(_WIN32)
    struct stat out;
    if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode) || out.st_nlink < 2)
        return std::nullopt;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == out.st_dev &&
            st.st_ino == out.st_ino)
            return it->path();
    }
#else
    // fs::equivalent compares the file's volume and index on Windows.
    std::error_code ec;
    if (!fs::is_regular_file(output, ec))
        return std::nullopt;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (it->is_regular_file(e) && fs::equivalent(output, it->path(), e))
            return it->path();
    }
#endif
    return std::nullopt;
}

// The picture's file, looked at before the session runs rather than after:
// in a folder that is there, and no folder, FIFO or device itself. None
// when it may be written; else kExitCannotWrite, said on std::cerr.
std::optional<int> unwritableSvg(const fs::path& svgPath, const std::string& svg)
{
    const fs::path folder = svgPath.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        std::cerr << "zelvane-sim plot: no folder " << folder.u8string() << " to write " << svg << " into\n";
        return kExitCannotWrite;
    }
    if (fs::is_directory(svgPath, ec)) {
        std::cerr << "zelvane-sim plot: " << svg << " is a folder, not a file to write the picture into\n";
        return kExitCannotWrite;
    }
    if (fs::exists(svgPath, ec) && !fs::is_regular_file(svgPath, ec)) {
        std::cerr
            << "zelvane-sim plot: " << svg
            << " is not a regular file (a FIFO or a device, say), not a file to write the picture into\n";
        return kExitCannotWrite;
    }
    return std::nullopt;
}

// The picture never takes the place of what the session reads: its
// script, setup file and plug-in, and any file of the root given. None
// when it takes none; else kExitUsage, said on std::cerr.
std::optional<int> svgOverInput(const fs::path& svgPath, const std::string& svg,
                                const SessionOptions& options)
{
    std::error_code ec;
    const std::string& plugin = options.plugin;
    for (const std::string& input : {options.scriptPath, options.setupPath, plugin}) {
        if (!input.empty() && fs::equivalent(svgPath, fs::u8path(input), ec)) {
            usageError(std::cerr, "zelvane-sim plot", "--svg " + svg + " is an input of the session");
            return kExitUsage;
        }
    }
    if (!options.host.root.empty()) {
        const fs::path root = fs::weakly_canonical(fs::u8path(options.host.root), ec);
        const fs::path into = fs::weakly_canonical(fs::absolute(svgPath, ec), ec);
        const auto mismatch = std::mismatch(root.begin(), root.end(), into.begin(), into.end());
        if (!root.empty() && mismatch.first == root.end()) {
            usageError(std::cerr, "zelvane-sim plot",
                       "--svg " + svg + " lies in the root given, which the tools only read");
            return kExitUsage;
        }
        // A hard link elsewhere to a file of the root is that file too.
        if (const std::optional<fs::path> same = fileOfRoot(svgPath, root)) {
            usageError(std::cerr, "zelvane-sim plot",
                       "--svg " + svg + " is " + same->u8string() +
                           " of the root given under another name, which the tools only read");
            return kExitUsage;
        }
    }
    return std::nullopt;
}

// A session with no setup file binds no keys, so every press of a script
// then moves nothing: said in one line, not left to the figure.
void noBindingsNote(bool noSetup, const std::vector<PressMark>& presses)
{
    if (noSetup && !presses.empty() &&
        std::all_of(presses.begin(), presses.end(), [](const PressMark& p) { return p.bindings == 0; }))
        std::cerr
            << "zelvane-sim plot: no setup file given (--setup FILE), so the plug-in bound no keys and the "
            << (presses.size() == 1 ? std::string("press") : std::to_string(presses.size()) + " presses")
            << " of the script moved nothing\n";
}

}  // namespace

int plotMain(int argc, char** argv)
{
    std::string svg;
    auto svgOption = [&](int count, char** words, int& i, std::string& error) {
        if (std::string(words[i]) != "--svg")
            return false;
        if (i + 1 >= count)
            error = "--svg needs a file";
        else
            svg = words[++i];
        return true;
    };
    ReadWords words = readArguments(argc, argv, {"zelvane-sim plot", kPlotHelp, "script", true, svgOption},
                                    std::cout, std::cerr);
    if (words.ended)
        return *words.ended;
    SessionOptions& options = words.options;
    options.scriptPath = words.operand;
    if (svg.empty()) {
        usageError(std::cerr, "zelvane-sim plot", "no --svg file given");
        return kExitUsage;
    }
    const fs::path svgPath = fs::u8path(svg);
    if (const std::optional<int> fault = unwritableSvg(svgPath, svg))
        return *fault;
    if (const std::optional<int> fault = svgOverInput(svgPath, svg, options))
        return *fault;

    const bool noSetup = !options.scriptPath.empty() && options.setupPath.empty() &&
                         (options.host.root.empty() || !setupFileInstalled(options.host.root));
    Recorder recorder;
    const int status = runSession(options, std::cout, std::cerr,
                                  [&](Host& host, XPLMPluginID id) { recorder.attach(host, id); });
    if (!recorder.attached())
        return status;  // the session never started; there is nothing to draw
    recorder.finish();
    noBindingsNote(noSetup, recorder.presses());
    const std::string title =
        "Zelvane: " + (options.scriptPath.empty() ? std::string("the demo session") : options.scriptPath);
    std::string error;
    if (!writeOutputFile(svg, plotSvg(recorder, title, 1.0 / (options.host.fps > 0 ? options.host.fps : 60)),
                         error)) {
        std::cerr << "zelvane-sim plot: " << error << "\n";
        return kExitCannotWrite;
    }
    return status;
}

}  // namespace zsim
