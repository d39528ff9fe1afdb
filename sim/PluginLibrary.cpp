/*
 * Turns a plug-in file into a loaded library with its five entry points bound, or into null and a
 * reason. open() picks the loader first: a file that begins like a Mach-O one goes to MachOImage
 * where the build has it, other files to the system's loader. Either way it leaves a small find
 * function that looks names up in what was loaded, and bindEntry() fills entry_ through it. The
 * half-built PluginLibrary owns what was loaded from the start, so an early return unloads it
 * again.
 */
#include "sim/PluginLibrary.h"

#include <functional>

#if defined(_WIN32)
#include <filesystem>

#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#if ZLV_HOST_LOADS_MACHO
#include "sim/MachOLoader.h"
#endif

namespace zsim {

namespace {

#if defined(_WIN32)
// The path is UTF-8, as every path the host is given.
void* openLibrary(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryW(std::filesystem::u8path(path).wstring().c_str());
    if (module == nullptr)
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}
void* findSymbol(void* handle, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle)
{
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
#else
void* openLibrary(const std::string& path, std::string& error)
{
    // RTLD_NOW makes an unresolved function import fail here, with a reason, instead of at its
    // first call; RTLD_LOCAL keeps the plug-in's symbols out of the lookups of libraries loaded
    // later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown loader error";
    }
    return handle;
}
void* findSymbol(void* handle, const char* name)
{
    return dlsym(handle, name);
}
void closeLibrary(void* handle)
{
    dlclose(handle);
}
#endif

#if ZLV_HOST_LOADS_MACHO
// Whether the file begins as a Mach-O file does; read without waiting, so
// that what is no file is left for the system's loader to refuse.
bool looksLikeMachO(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[4];
    // A file shorter than four bytes gives a short read and counts as not Mach-O, so isMachO() is
    // handed a full head.
    const bool machO =
        ::read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head) && isMachO(head, sizeof head);
    ::close(fd);
    return machO;
}
#endif

template <typename Find, typename Fn>
bool bindEntry(const Find& findSymbol, const char* name, Fn& out, std::string& error)
{
    void* symbol = findSymbol(name);
    if (symbol == nullptr) {
        error = std::string("no entry point ") + name;
        return false;
    }
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error)
{
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
    lib->path_ = path;
    std::function<void*(const char*)> find;
#if ZLV_HOST_LOADS_MACHO
    if (looksLikeMachO(path)) {
        lib->machO_ = MachOImage::load(path, error);
        if (!lib->machO_)
            return nullptr;
        find = [image = lib->machO_.get()](const char* name) { return image->symbol(name); };
    }
#endif
    if (!find) {
        lib->handle_ = openLibrary(path, error);
        if (lib->handle_ == nullptr)
            return nullptr;
        find = [handle = lib->handle_](const char* name) { return findSymbol(handle, name); };
    }
    PluginEntryPoints& e = lib->entry_;
    // The chain stops at the first name not found, so `error` tells of that one.
    if (!bindEntry(find, "XPluginStart", e.start, error) || !bindEntry(find, "XPluginStop", e.stop, error) ||
        !bindEntry(find, "XPluginEnable", e.enable, error) ||
        !bindEntry(find, "XPluginDisable", e.disable, error) ||
        !bindEntry(find, "XPluginReceiveMessage", e.receiveMessage, error))
        return nullptr;
    return lib;
}

PluginLibrary::~PluginLibrary()
{
    // Null when MachOImage did the loading or the opening failed. Pointers copied from
    // entryPoints() are dead after this.
    if (handle_ != nullptr)
        closeLibrary(handle_);
}

}  // namespace zsim
