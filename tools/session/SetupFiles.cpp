#include "tools/session/SetupFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "items/ZLV_Parts.def"
#include "tools/session/SampleSetup.h"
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

namespace {

fs::path programDir()
{
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
#endif
}

// Paths reach the tools as UTF-8 text (see main.cpp), on Windows too.
fs::path setupFile(const std::string& root)
{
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
    std::error_code ec;
    for (const fs::path& candidate :
         {dir / file, dir.parent_path() / "lib" / "zelvane" / "64" / file,
          dir / ZLV_SETUP_FOLDER / "64" / file, dir.parent_path() / ZLV_SETUP_FOLDER / "64" / file})
        if (fs::exists(candidate, ec))
            return candidate.u8string();
    return (dir / file).u8string();
}

std::string setupFilePath(const std::string& root)
{
    return setupFile(root).u8string();
}

bool setupFileInstalled(const std::string& root)
{
    std::error_code ec;
    return fs::exists(setupFile(root), ec);
}

bool installSetupText(const std::string& root, const std::string& text, std::string& error)
{
    return writeRootFile(setupFile(root).u8string(), text, error);
}

bool writeRootFile(const std::string& path, const std::string& text, std::string& error)
{
    const fs::path file = fs::u8path(path);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Only ever the session's own root: what stands there is replaced, never
    // written through.
    fs::remove(file, ec);
    std::ofstream out(file, std::ios::binary);
    out << text;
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
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool numbered = stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                          stem[3] >= '1' && stem[3] <= '9';
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || numbered)
        return path + " is a device, not a " + what +
               (what == "setup file" ? "; the plug-in takes it for no file" : "");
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
    if (!fs::exists(status))
        return "no " + what + " " + path;
    if (fs::is_directory(status))
        return path + " is a folder, not a " + what;
    if (!fs::is_regular_file(status))
        return path + " is not a regular file (a FIFO or a device, say)" +
               (what == "setup file" ? "; the plug-in takes it for no file" : "");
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
    struct Closer {
        ZLV_FileHandle file;
        ~Closer() { ZLV_CloseFile(file); }
    } closer{file};
    // One byte past the limit tells a longer file from one that fills it.
    text.clear();
    char chunk[65536];
    bool failed = false;
    while (text.size() <= static_cast<std::size_t>(limit)) {
        const std::size_t room = static_cast<std::size_t>(limit) + 1 - text.size();
        const int got = ZLV_ReadFile(file, chunk, static_cast<int>(std::min(room, sizeof chunk)));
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
        ZLV_CloseFile(file);
        return true;
    }
    // What is missing, or a regular file that cannot be opened, the loader
    // names in its own words.
    std::error_code ec;
    const fs::file_status status = fs::status(fs::u8path(path), ec);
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
    if (readSetupFile(setupFilePath(given), text, why))
        return installSetupText(host.root(), text, error);
    // What the plug-in cannot read there it takes for no file, and so for
    // none in the session's root.
    std::error_code ec;
    fs::remove(setupFile(host.root()), ec);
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
    if (file < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        error = path + " is not a regular file (a FIFO or a device, say), not a file to write into";
        return false;
    }
    bool ok = ftruncate(file, 0) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t wrote = ::write(file, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        ok = wrote > 0;
        if (ok)
            done += static_cast<std::size_t>(wrote);
    }
    const int failure = ok ? 0 : errno;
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

}  // namespace zsim
