/*
 * Runs a plug-in inside a simulated host for the command-line tools, and turns what goes wrong
 * into a message and an exit status. Arguments are read into a SessionOptions first; loadPlugin
 * then checks the named files, makes the host, installs the setup file and loads, and runSession
 * starts the plug-in, plays the script, stops and unloads. The host's root folder is what these
 * steps share, so the setup file has to be there before the load, and the faults and the log are
 * looked at only after the unload. Outside text comes in through readRegularFile, which bounds its
 * size.
 */
#include "tools/Program.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "items/ZLV_Parts.def"
#include "tools/SampleSetup.h"
#include "tools/Script.h"
#include "setup/ZLV_SetupSource.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zsim {

namespace fs = std::filesystem;

// Goes through the same Script::run as a script file, so every command needs its own newline: the
// literals join into one string, and a missing one would fuse two commands.
const char* const kDemoScript =
    "log\n"
    "bindings\n"
    "show\n"
    "press F5\n"
    "press F9 SHIFT\n"
    "run 1.5\n"
    "show\n"
    "command tamrock/doors/cargo_bay_door_open\n"
    "run 4\n"
    "show\n"
    "press F5\n"
    "run 1\n"
    "read tamrock/doors/tailstairs_transit\n"
    "press F5\n"
    "run 1\n"
    "read tamrock/doors/tailstairs_transit\n"
    "press F5\n"
    "run 5\n"
    "show\n";

namespace {

// Based on the running executable rather than the working directory, so the plug-in is found
// wherever the tool is started from.
fs::path programDir()
{
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Where the link cannot be read, as without a mounted /proc, the working directory stands in.
    return ec ? fs::current_path() : self.parent_path();
#endif
}

// Paths reach the tools as UTF-8 text (see main.cpp), on Windows too.
fs::path setupFile(const std::string& root)
{
    // u8path decodes the root as UTF-8; a plain fs::path would read the bytes in the active code
    // page on Windows and miss folders with other letters.
    return fs::u8path(root) / "Resources" / "plugins" / ZLV_SETUP_FOLDER / ZLV_SETUP_FILE_NAME;
}

}  // namespace

std::string defaultPluginPath()
{
#if defined(_WIN32)
    const char* file = "win.xpl";
#else
    const char* file = "lin.xpl";
#endif
    // Beside the program in a build; lib/zelvane/64 beside its bin/ once
    // installed; a plug-in folder laid out beside either.
    const fs::path dir = programDir();
    // With an error code, a candidate that cannot be examined counts as absent and the search goes
    // on; the other overload would throw.
    std::error_code ec;
    // The order decides when several exist. For a program in /opt/z/bin on Linux the first two
    // tried are /opt/z/bin/lin.xpl and /opt/z/lib/zelvane/64/lin.xpl, so a fresh build wins over
    // an installed copy.
    for (const fs::path& candidate :
         {dir / file, dir.parent_path() / "lib" / "zelvane" / "64" / file,
          dir / ZLV_SETUP_FOLDER / "64" / file, dir.parent_path() / ZLV_SETUP_FOLDER / "64" / file})
        if (fs::exists(candidate, ec))
            return candidate.u8string();
    // Nothing was found: a path is returned all the same, so that the failed load can name a
    // definite file.
    return (dir / file).u8string();
}

std::string setupFilePath(const std::string& root)
{
    return setupFile(root).u8string();
}

bool setupFileInstalled(const std::string& root)
{
    std::error_code ec;
    // True for whatever stands at that path, and false when it cannot be examined.
    return fs::exists(setupFile(root), ec);
}

bool installSetupText(const std::string& root, const std::string& text, std::string& error)
{
    const fs::path file = setupFile(root);
    std::error_code ec;
    // The error code is not looked at: a folder that could not be made shows as a failed open of
    // the file below.
    fs::create_directories(file.parent_path(), ec);
    // Only ever the session's own root: what stands there is replaced, never
    // written through.
    fs::remove(file, ec);
    // Binary mode keeps the text byte for byte; in text mode Windows would turn each \n into \r\n.
    std::ofstream out(file, std::ios::binary);
    out << text;
    // Closed before the test, since buffered text may only reach the disk here and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) {
        error = "cannot write " + file.u8string();
        return false;
    }
    return true;
}

bool installSampleSetup(const std::string& root, std::string& error)
{
    return installSetupText(root, kSampleSetupFile, error);
}

namespace {

// Why `path` could not be opened as a regular file, in words: "no setup
// file x", "x is a folder, not a setup file".
std::string whyNotRegular(const std::string& path, const std::string& what)
{
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
#if defined(_WIN32)
    // NUL, CON and the like are devices in every folder and with any
    // extension, whether or not they can be opened now (CON without a
    // console cannot).
    std::string stem = fs::u8path(path).stem().u8string();
    // Device names ignore case, and the stem drops the extension, so "nul.ini" becomes "NUL" and
    // matches below.
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // COM1 to COM9 and LPT1 to LPT9: "COM5" passes, "COM10" has five characters and "COM0" fails
    // the digit test.
    const bool numbered = stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                          stem[3] >= '1' && stem[3] <= '9';
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || numbered)
        return path + " is a device, not a " + what +
               (what == "setup file" ? "; the plug-in takes it for no file" : "");
    // Access 0 asks only about the file's kind and reads nothing, OPEN_EXISTING creates nothing,
    // and FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all.
    HANDLE handle = CreateFileW(fs::u8path(path).wstring().c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(handle);
        CloseHandle(handle);
        if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
            return path + " is a device, not a " + what +
                   (what == "setup file" ? "; the plug-in takes it for no file" : "");
    }
#endif
    // Has to come before the other tests: a missing path is neither a folder nor a regular file
    // and would be reported as a FIFO or device.
    if (!fs::exists(status))
        return "no " + what + " " + path;
    if (fs::is_directory(status))
        return path + " is a folder, not a " + what;
    if (!fs::is_regular_file(status))
        return path + " is not a regular file (a FIFO or a device, say)" +
               (what == "setup file" ? "; the plug-in takes it for no file" : "");
    // Only a regular file gets this far, so what failed was the opening itself, for want of
    // permission for example.
    return "cannot open " + what + " " + path;
}

}  // namespace

bool readRegularFile(const std::string& path, const std::string& what, long limit, std::string& text,
                     std::string& error)
{
    // Opened and read as start-up opens and reads the setup file: a FIFO or
    // a device would hold the tools as it would hold the plug-in.
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path.c_str());
    if (file == ZLV_NoFile) {
        error = whyNotRegular(path, what);
        return false;
    }
    // Closes the handle on every way out, the failed read included. It is declared after the check
    // above, so ZLV_NoFile never reaches ZLV_CloseFile.
    struct Closer {
        ZLV_FileHandle file;
        ~Closer() { ZLV_CloseFile(file); }
    } closer{file};
    // One byte past the limit tells a longer file from one that fills it.
    text.clear();
    char chunk[65536];
    bool failed = false;
    // Success does not mean the file fits: the caller compares the size with the limit. With a
    // limit of 1048576, sixteen full chunks reach it exactly, room is then 1, and one more read
    // either finds the end (size 1048576) or adds a byte (1048577, too long).
    while (text.size() <= static_cast<std::size_t>(limit)) {
        const std::size_t room = static_cast<std::size_t>(limit) + 1 - text.size();
        const int got = ZLV_ReadFile(file, chunk, static_cast<int>(std::min(room, sizeof chunk)));
        // Zero is the end of the file and a negative count a failed read; both end the loop, but
        // only the second is an error. A short read just goes round again.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (failed) {
        error = "cannot read " + what + " " + path;
        return false;
    }
    return true;
}

bool readSetupFile(const std::string& path, std::string& text, std::string& error)
{
    // A longer file stays longer than the plug-in's limit in the copy, so
    // the plug-in says so as it would of the file itself.
    return readRegularFile(path, "setup file", ZLV_SetupFileLimit, text, error);
}

bool pluginFileLoadable(const std::string& path, std::string& error)
{
    // Asked of the opened file, never waiting on it: the loader's own open
    // of a FIFO would wait for a writer for ever.
    const ZLV_FileHandle file = ZLV_OpenRegularFile(path.c_str());
    if (file != ZLV_NoFile) {
        // The handle served only for the check; the loader is given the path and opens the file
        // itself.
        ZLV_CloseFile(file);
        return true;
    }
    // What is missing, or a regular file that cannot be opened, the loader
    // names in its own words.
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
    // True here does not promise a load: host.load still has to be asked, and its reason is the
    // one shown.
    if (!fs::exists(status) || fs::is_regular_file(status))
        return true;
    error = whyNotRegular(path, "plug-in file");
    return false;
}

bool rootReadable(const std::string& root, std::string& error)
{
    std::error_code ec;
    const fs::path given = fs::u8path(root);
    if (fs::is_directory(given, ec))
        return true;
    error = fs::exists(given, ec) ? root + " is not a folder, so no simulator's root"
                                  : "no root folder " + root + " (a root given is only read, never made)";
    return false;
}

bool mirrorRootSetup(const std::string& given, Host& host, std::string& error)
{
    std::string text, why;
    // The reason in `why` is dropped on purpose: an unreadable setup file is a valid state to
    // mirror, not an error of the session. Only a failed install is reported.
    if (readSetupFile(setupFilePath(given), text, why))
        return installSetupText(host.root(), text, error);
    // What the plug-in cannot read there it takes for no file, and so for
    // none in the session's root.
    std::error_code ec;
    // Needed when a session is refreshed: a copy from an earlier call would otherwise outlive the
    // file it was taken from.
    fs::remove(setupFile(host.root()), ec);
    return true;
}

bool refreshSetup(Host& host, const SessionOptions& options, std::string& error)
{
    if (!options.setupPath.empty()) {
        std::string text;
        // The read comes first, so when it fails the setup file already installed stays untouched.
        return readSetupFile(options.setupPath, text, error) && installSetupText(host.root(), text, error);
    }
    if (!options.host.root.empty())
        return mirrorRootSetup(options.host.root, host, error);
    // Neither a file nor a root was given, so what loadPlugin installed, the sample or nothing,
    // still holds.
    return true;
}

bool writeOutputFile(const std::string& path, const std::string& text, std::string& error)
{
#if defined(_WIN32)
    std::ofstream out(fs::u8path(path), std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
#else
    // Never waits for a reader, and writes nothing but a regular file.
    const int file = ::open(fs::u8path(path).c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    // Opening a FIFO that has no reader ends here at once, since O_NONBLOCK makes a write-only
    // open fail instead of waiting.
    if (file < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be written.
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        error = path + " is not a regular file (a FIFO or a device, say), not a file to write into";
        return false;
    }
    // Emptied only now, not with O_TRUNC in the open, so nothing is cut before the file is known
    // to be regular. From here on the old content is gone, even if a later write fails.
    bool ok = ftruncate(file, 0) == 0;
    // One write may take less than it was offered: of 10 bytes it may take 4, and the next round
    // offers the 6 from offset 4. Empty text skips the loop and leaves an empty file.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
        // A signal came before anything was written; the same bytes are offered again.
        if (wrote < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, or the loop could go round for ever.
        ok = wrote > 0;
        if (ok)
            done += static_cast<std::size_t>(wrote);
    }
    // Saved before the close below, which may overwrite errno.
    const int failure = ok ? 0 : errno;
    // Some file systems report a failed write only at close, so a bad close spoils a write that
    // looked good.
    if (::close(file) != 0 && ok) {
        ok = false;
    }
    if (!ok) {
        error = "cannot write " + path + (failure != 0 ? std::string(": ") + std::strerror(failure) : "");
        return false;
    }
    return true;
#endif
}

std::unique_ptr<Host> openHost(const HostOptions& options, std::string& error)
{
    // Only file system errors become a message; other exceptions from the host's constructor pass
    // on to the caller.
    try {
        return std::make_unique<Host>(options);
    } catch (const fs::filesystem_error& e) {
        error = "cannot make the root folder " + e.path1().u8string() + ": " + e.code().message();
        return nullptr;
    }
}

std::optional<LoadedPlugin> loadPlugin(const SessionOptions& options, bool sample, const std::string& tool,
                                       std::ostream& err, int& status)
{
    std::string setup, error;
    // Read before any host exists, so a wrong path ends as kExitNoFile with nothing made; the text
    // is kept and installed further down.
    if (!options.setupPath.empty() && !readSetupFile(options.setupPath, setup, error)) {
        err << tool << ": " << error << "\n";
        status = kExitNoFile;
        return std::nullopt;
    }
    if (!options.host.root.empty() && !rootReadable(options.host.root, error)) {
        err << tool << ": " << error << "\n";
        status = kExitNoFile;
        return std::nullopt;
    }
    const std::string plugin = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    if (!pluginFileLoadable(plugin, error)) {
        err << tool << ": cannot load plug-in " << plugin << ": " << error << "\n";
        status = kExitCannotLoad;
        return std::nullopt;
    }
    // A root given is the pilot's simulator, only ever read: the session's
    // own files (its setup file, its log) live in a root of the tools' own,
    // which holds what the plug-in would read from the given one.
    HostOptions own = options.host;
    own.root.clear();
    own.recordCalls = false;
    LoadedPlugin loaded;
    loaded.host = openHost(own, error);
    if (!loaded.host) {
        err << tool << ": " << error << "\n";
        status = kExitCannotWrite;
        return std::nullopt;
    }
    // Stays valid when `loaded` is returned, because moving the unique_ptr does not move the host.
    Host& host = *loaded.host;
    bool installed = true;
    // A file given with --setup wins over the one in a given root, which is then not looked at.
    // refreshSetup keeps the same order, so keep the two in step.
    if (!options.setupPath.empty())
        installed = installSetupText(host.root(), setup, error);
    else if (!options.host.root.empty())
        installed = mirrorRootSetup(options.host.root, host, error);
    // Checked after the mirroring, so that a given root without a readable setup file still gets
    // the sample when one is wanted.
    if (installed && sample && options.setupPath.empty() && !setupFileInstalled(host.root()))
        installed = installSampleSetup(host.root(), error);
    if (!installed) {
        err << tool << ": " << error << "\n";
        status = kExitCannotWrite;
        return std::nullopt;
    }
    // The setup file is in place by now, ahead of any plug-in code that might look for it.
    loaded.id = host.load(plugin, error);
    if (loaded.id == XPLM_NO_PLUGIN_ID) {
        err << tool << ": cannot load plug-in " << plugin << ": " << error << "\n";
        status = kExitCannotLoad;
        return std::nullopt;
    }
    return loaded;
}

int runSession(const SessionOptions& options, std::ostream& out, std::ostream& err,
               const std::function<void(Host&, XPLMPluginID)>& started)
{
    std::string scriptText = kDemoScript;
    std::string scriptName = "demo";
    std::string error;
    if (!options.scriptPath.empty()) {
        // A script is read as the setup file is: a regular file, bounded.
        if (!readRegularFile(options.scriptPath, "script", kScriptLimit, scriptText, error)) {
            err << "zelvane-sim: " << error << "\n";
            return kExitNoFile;
        }
        // readRegularFile reports success for a script that is too long and hands back one byte
        // over the limit; this is where that byte turns into an error.
        if (scriptText.size() > static_cast<std::size_t>(kScriptLimit)) {
            err << "zelvane-sim: script " << options.scriptPath << " is longer than " << kScriptLimit / 1024
                << " KiB, far past any session\n";
            return kExitNoFile;
        }
        scriptName = options.scriptPath;
        // Line lengths are checked before the plug-in is loaded, so a bad script starts nothing.
        // The newline is not counted: 4096 characters pass, 4097 do not. For "ab\ncd" the lines
        // are 0 to 2 and 3 to 5, and from = 6 ends the loop.
        std::size_t from = 0;
        for (int number = 1; from < scriptText.size(); ++number) {
            std::size_t end = scriptText.find('\n', from);
            // The last line may lack its newline; it then runs to the end of the text.
            if (end == std::string::npos)
                end = scriptText.size();
            if (end - from > kScriptLineLimit) {
                err << scriptName << ":" << number << ": a line longer than " << kScriptLineLimit
                    << " characters\n";
                return kExitBadScriptLine;
            }
            from = end + 1;
        }
    }
    std::istringstream script(scriptText);

    // The demo brings the sample setup file, unless the root has one already.
    int status = kExitOk;
    std::optional<LoadedPlugin> loaded = loadPlugin(options, options.scriptPath.empty(), "zelvane-sim", err, status);
    if (!loaded)
        return status;
    Host& host = *loaded->host;
    const XPLMPluginID id = loaded->id;
    Script session(host, id, out);
    session.started(host.start(id));
    if (started)
        started(host, id);
    // A failed script does not return early: the plug-in must still be stopped and unloaded and
    // its faults reported, so only the status is noted.
    if (!session.run(script, scriptName, error)) {
        err << error << "\n";
        status = session.pluginLost() ? kExitCannotLoad : kExitBadScriptLine;
    }
    // Asked again here because the plug-in may no longer be running after the script; one that is
    // not started is unloaded without a stop.
    if (host.plugins().find(id)->started) {
        host.stop(id);
        session.stopped();
    }
    host.unload(id);
    // Read after the unload, so that faults found while unloading are listed too.
    for (const std::string& f : host.faults())
        err << "zelvane-sim: fault: " << f << "\n";
    // The first failure keeps its status: faults are printed either way but change the status only
    // of a session that was fine so far.
    if (status == kExitOk && !host.faults().empty())
        status = kExitFault;
    // logWritten stands first so that its line is printed even when the status is already a
    // failure; swapping the two operands would silence it.
    if (!logWritten(host, "zelvane-sim", err) && status == kExitOk)
        status = kExitCannotWrite;
    return status;
}

bool logWritten(Host& host, const std::string& tool, std::ostream& err)
{
    if (!host.log().fileFailed())
        return true;
    err << tool << ": cannot write the log, " << (host.rootPath() / "Log.txt").u8string() << "\n";
    return false;
}

ExitStatus runStarted(const std::string& plugin, const std::optional<std::string>& setup,
                      const std::function<void(Host&, XPLMPluginID)>& look,
                      std::vector<std::string>& faults, std::string& error, int fps)
{
    HostOptions options;
    options.fps = fps;
    options.dataRefEditor = options.dataRefTool = false;
    options.recordCalls = false;
    std::unique_ptr<Host> made = openHost(options, error);
    if (!made)
        return kExitCannotWrite;
    Host& host = *made;
    // An empty string is not the same as nullopt: it installs an empty setup file, where nullopt
    // installs none.
    if (setup && !installSetupText(host.root(), *setup, error))
        return kExitCannotWrite;
    if (!pluginFileLoadable(plugin, error))
        return kExitCannotLoad;
    XPLMPluginID id = host.load(plugin, error);
    if (id == XPLM_NO_PLUGIN_ID)
        return kExitCannotLoad;
    host.start(id);
    // The stepping timers are first called a hundredth of a second after
    // start, within the first frame.
    host.runFrames(1);
    // `look` runs while the plug-in is still loaded. The host dies when this function returns, so
    // `look` must not keep the reference.
    look(host, id);
    host.unload(id);
    // Appended, not assigned, so a caller can gather the faults of several runs in one vector.
    // This comes before the log check, so they are handed over even when that fails.
    faults.insert(faults.end(), host.faults().begin(), host.faults().end());
    if (host.log().fileFailed()) {
        error = "cannot write the log, " + (host.rootPath() / "Log.txt").u8string();
        return kExitCannotWrite;
    }
    return kExitOk;
}

bool readHostOption(int argc, char** argv, int& i, SessionOptions& options, std::string& error)
{
    const std::string a = argv[i];
    // Moves the caller's i on to the value. With no word left it sets `error`, returns an empty
    // string and leaves i alone, so callers must test `error` before using the result. The next
    // word is taken whatever it looks like: "--root --help" names a folder "--help".
    auto value = [&](const char* what) -> std::string {
        if (i + 1 >= argc) {
            error = a + " needs " + what;
            return "";
        }
        return argv[++i];
    };
    if (a == "--root") {
        options.host.root = value("a folder");
    } else if (a == "--fps") {
        const std::string v = value("a number of frames a second");
        // True although it failed: the return value says the option was recognised, and `error`
        // says its value was wrong.
        if (!error.empty())
            return true;
        char* end = nullptr;
        const long fps = std::strtol(v.c_str(), &end, 10);
        // The whole word must be a number: "abc" leaves end at the start, "30fps" leaves it at the
        // f, and a number too big for long is clamped by strtol and fails the upper bound. All of
        // these give 0, which the next line takes as the mark of a bad value.
        options.host.fps = end != v.c_str() && *end == '\0' && fps > 0 && fps <= 10000 ? int(fps) : 0;
        if (options.host.fps == 0)
            error = "--fps takes 1 to 10000, not \"" + v + "\"";
    } else if (a == "--locale") {
        options.host.locale = value("a locale name");
        // Skipped when the value is missing, or this message would replace the one that says so.
        if (error.empty() && !localeAvailable(options.host.locale))
            error = "no locale \"" + options.host.locale + "\" on this system";
    } else if (a == "--no-dataref-editor") {
        options.host.dataRefEditor = false;
    } else if (a == "--no-dataref-tool") {
        options.host.dataRefTool = false;
    } else if (a == "--plugin") {
        options.plugin = value("a plug-in file");
    } else if (a == "--setup") {
        options.setupPath = value("a setup file");
    } else {
        return false;
    }
    return true;
}

std::optional<int> endedByArguments(ArgumentsRead read)
{
    switch (read) {
    case ArgumentsRead::Help:
        return kExitOk;
    case ArgumentsRead::Bad:
        return kExitUsage;
    case ArgumentsRead::Go:
        break;
    }
    return std::nullopt;
}

void usageError(std::ostream& err, const std::string& tool, const std::string& what)
{
    err << tool << ": " << what << " (" << tool << " --help shows the usage)\n";
}

ArgumentsRead readArguments(int argc, char** argv, const std::string& tool, const char* help,
                            const char* what, std::string& operand, SessionOptions* hostOptions,
                            const OwnOption& own, std::ostream& out, std::ostream& err)
{
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        // Copied before the readers run, since they move i on to the value while the checks below
        // still need the option itself.
        const std::string a = argv[i];
        std::string error;
        // Host options are tried first, so a command's own option of the same name would never be
        // reached.
        const bool taken = (hostOptions != nullptr && readHostOption(argc, argv, i, *hostOptions, error)) ||
                           (own && own(argc, argv, i, error));
        if (taken) {
            // A second value would silently win over the first.
            if (error.empty() && std::find(given.begin(), given.end(), a) != given.end())
                error = a + " given twice";
            // Options without a value are remembered too, so "--no-dataref-tool" twice is refused
            // like any other.
            given.push_back(a);
            if (!error.empty()) {
                usageError(err, tool, error);
                return ArgumentsRead::Bad;
            }
        } else if (a == "--help" || a == "-h") {
            // Words are handled in order: a bad option before --help is complained about first,
            // and words after it are never read.
            out << help;
            return ArgumentsRead::Help;
        } else if (!a.empty() && a[0] == '-') {
            // A lone "-" ends here as well; it is not taken for an operand.
            usageError(err, tool, "unknown option \"" + a + "\"");
            return ArgumentsRead::Bad;
        } else if (operand.empty()) {
            operand = a;
        } else {
            usageError(err, tool, std::string("one ") + what + " at a time, not \"" + operand +
                                      "\" and \"" + a + "\"");
            return ArgumentsRead::Bad;
        }
    }
    // The operand may still be empty here; a command that needs one has to check for itself.
    return ArgumentsRead::Go;
}

}  // namespace zsim
