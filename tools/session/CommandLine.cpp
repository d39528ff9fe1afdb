/*
 * Turns a command's words into an operand, a SessionOptions and, when the words end the command
 * early, an exit status. readArguments goes through readWords to readEach, which offers a word
 * first to readHostOption, then to the command's own reader, and otherwise takes it as --help, an
 * unknown option or the operand. The first word that asks for help or is wrong stops the reading,
 * so those after it are not looked at. The option readers share the index i and move it past a
 * value they use.
 */
#include "tools/session/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "tools/session/ExitStatus.h"
#include "tools/session/SetupFiles.h"

namespace zsim {

namespace {

// --plugin, and with `all` every host option, at argv[i], moving i past its
// value: false when argv[i] is none of them, with `error` set when it is
// one but its value is wrong.
bool readHostOption(int argc, char** argv, int& i, bool all, SessionOptions& options, std::string& error)
{
    // Held as a copy, since value() moves i on and the complaints still need the option's name.
    const std::string a = argv[i];
    // Takes the next word whatever it looks like, so after --plugin the word --help is a file
    // name. When no word is left it sets `error` and leaves i where it is.
    auto value = [&](const char* what) -> std::string {
        if (i + 1 >= argc) {
            error = a + " needs " + what;
            return "";
        }
        return argv[++i];
    };
    if (a == "--plugin") {
        options.plugin = value("a plug-in file");
    } else if (!all) {
        return false;
    } else if (a == "--root") {
        options.host.root = value("a folder");
    } else if (a == "--fps") {
        const std::string v = value("a number of frames a second");
        if (!error.empty())
            return true;
        char* end = nullptr;
        const long fps = std::strtol(v.c_str(), &end, 10);
        // `end` must have moved and reached the NUL, so 60 gives 60, while 60x, abc and 10001 all
        // give 0, which stands for a refused value.
        options.host.fps = end != v.c_str() && *end == '\0' && fps > 0 && fps <= 10000 ? int(fps) : 0;
        if (options.host.fps == 0)
            error = "--fps takes 1 to 10000, not \"" + v + "\"";
    } else if (a == "--sdk") {
        const std::string v = value("an SDK version");
        if (!error.empty())
            return true;
        if (const std::optional<SdkVersion> sdk = parseSdkVersion(v))
            options.host.sdk = *sdk;
        else
            error = "--sdk takes 2.0, 2.1, 3 or 4, not \"" + v + "\"";
    } else if (a == "--exact-frames") {
        options.host.frames = FrameTiming::Exact;
    } else if (a == "--frame-seed") {
        const std::string v = value("a number");
        if (!error.empty())
            return true;
        char* end = nullptr;
        errno = 0;
        const unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
        // strtoull accepts a minus sign and would turn -1 into 18446744073709551615, so only
        // digits pass. ERANGE marks a number too large to hold, which is why errno is cleared
        // before the call.
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE)
            error = "--frame-seed takes a number from 0 to 18446744073709551615, not \"" + v + "\"";
        else
            options.host.frameSeed = seed;
        (void)end;
    } else if (a == "--locale") {
        options.host.locale = value("a locale name");
        if (error.empty() && !localeAvailable(options.host.locale))
            error = "no locale \"" + options.host.locale + "\" on this system";
    } else if (a == "--no-dataref-editor") {
        options.host.dataRefEditor = false;
    } else if (a == "--no-dataref-tool") {
        options.host.dataRefTool = false;
    } else if (a == "--setup") {
        options.setupPath = value("a setup file");
    } else {
        return false;
    }
    return true;
}

// Whether the reading got past the last word (Go), or a word ended it with the help printed or a
// complaint written.
enum class ArgumentsRead { Go, Help, Bad };

ArgumentsRead readEach(int argc, char** argv, const CommandWords& command, std::string& operand,
                       SessionOptions& options, std::ostream& out, std::ostream& err)
{
    const std::string& tool = command.tool;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string error;
        // The || keeps the command's own reader from seeing a word that readHostOption took, even
        // one taken with a wrong value.
        const bool taken = readHostOption(argc, argv, i, command.hostOptions, options, error) ||
                           (command.own && command.own(argc, argv, i, error));
        if (taken) {
            // A second value would silently win over the first.
            if (error.empty() && std::find(given.begin(), given.end(), a) != given.end())
                error = a + " given twice";
            given.push_back(a);
            if (!error.empty()) {
                usageError(err, tool, error);
                return ArgumentsRead::Bad;
            }
        } else if (a == "--help" || a == "-h") {
            out << command.help;
            return ArgumentsRead::Help;
        } else if (!a.empty() && a[0] == '-') {
            usageError(err, tool, "unknown option \"" + a + "\"");
            return ArgumentsRead::Bad;
        } else if (operand.empty()) {
            operand = a;
        } else {
            usageError(err, tool,
                       std::string("one ") + command.what + " at a time, not \"" + operand + "\" and \"" + a +
                           "\"");
            return ArgumentsRead::Bad;
        }
    }
    return ArgumentsRead::Go;
}

// An empty result means that the command goes on to run; otherwise it ends with the status
// returned.
std::optional<int> readWords(int argc, char** argv, const CommandWords& command, std::string& operand,
                             SessionOptions& options, std::ostream& out, std::ostream& err)
{
    switch (readEach(argc, argv, command, operand, options, out, err)) {
    case ArgumentsRead::Help: return kExitOk;
    case ArgumentsRead::Bad: return kExitUsage;
    case ArgumentsRead::Go: break;
    }
    return std::nullopt;
}

}  // namespace

void usageError(std::ostream& err, const std::string& tool, const std::string& what)
{
    err << tool << ": " << what << " (" << tool << " --help shows the usage)\n";
}

ReadWords readArguments(int argc, char** argv, const CommandWords& command, std::ostream& out,
                        std::ostream& err)
{
    ReadWords words;
    words.ended = readWords(argc, argv, command, words.operand, words.options, out, err);
    // Filled in after the reading, so that a plug-in named anywhere among the words wins over the
    // default.
    if (words.options.plugin.empty())
        words.options.plugin = defaultPluginPath();
    return words;
}

}  // namespace zsim
