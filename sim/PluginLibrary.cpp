#include "sim/PluginLibrary.h"

#if defined(_WIN32)
#include <filesystem>

#include <windows.h>
#else
#include <dlfcn.h>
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

template <typename Fn>
bool bind(void* handle, const char* name, Fn& out, std::string& error)
{
    void* symbol = findSymbol(handle, name);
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
    void* handle = openLibrary(path, error);
    if (handle == nullptr)
        return nullptr;
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
    lib->handle_ = handle;
    lib->path_ = path;
    PluginEntryPoints& e = lib->entry_;
    if (!bind(handle, "XPluginStart", e.start, error) || !bind(handle, "XPluginStop", e.stop, error) ||
        !bind(handle, "XPluginEnable", e.enable, error) ||
        !bind(handle, "XPluginDisable", e.disable, error) ||
        !bind(handle, "XPluginReceiveMessage", e.receiveMessage, error))
        return nullptr;
    return lib;
}

PluginLibrary::~PluginLibrary()
{
    if (handle_ != nullptr)
        closeLibrary(handle_);
}

}  // namespace zsim
