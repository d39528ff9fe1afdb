#include "sim/PathForms.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zsim {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
// The root as a plug-in without native paths gets it: in the ANSI code page,
// a character the page lacks becoming "?" rather than a look-alike (a look-
// alike would name another folder).
std::string ansiPath(const fs::path& path)
{
    const std::wstring wide = path.wstring();
    // This first call only measures. The length passed leaves out the terminator, so size does
    // too, and the second call fills the string exactly.
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), out.data(),
                        size, nullptr, nullptr);
    return out;
}
#endif

}  // namespace

std::string withSeparator(std::string text, char separator)
{
    // The empty test comes first because back() needs a character; empty text becomes the
    // separator alone.
    if (text.empty() || text.back() != separator)
        text += separator;
    return text;
}

std::string hfsPath(const std::string& posixPath)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : posixPath) {
        if (c == '/') {
            // Empty names are dropped, so a leading or doubled slash adds nothing.
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name += c == ':' ? '/' : c;
        }
    }
    if (!name.empty())
        names.push_back(name);
    std::string out = "Macintosh HD";
    std::size_t first = 0;
    // A disk name must follow: "/Volumes" alone gives "Macintosh HD:Volumes".
    if (names.size() >= 2 && names[0] == "Volumes") {
        out = names[1];
        first = 2;
    }
    out += ':';
    for (std::size_t i = first; i < names.size(); ++i)
        out += names[i] + ':';
    // The loop ends every name with a colon, so "/tmp/a:b" stands as "Macintosh HD:tmp:a/b:" until
    // this removes the last one.
    if (!posixPath.empty() && posixPath.back() != '/' && out.size() > 1)
        out.pop_back();  // a file, not a folder
    return out;
}

std::string nativePath(const fs::path& path, bool folder)
{
    std::string native = path.generic_u8string();
    // The simulator "will use forward slashes but preserve C:\ or another
    // drive letter": "F:\SteamLibrary/steamapps/common/X-Plane 12/".
    const bool drive = native.size() >= 3 &&
                       ((native[0] >= 'A' && native[0] <= 'Z') || (native[0] >= 'a' && native[0] <= 'z')) &&
                       native[1] == ':' && native[2] == '/';
    if (drive)
        native[2] = '\\';
    // A drive's root ends in its backslash already: "C:\".
    if (drive && native.size() == 3)
        return native;
    return folder ? withSeparator(native, '/') : native;
}

std::string legacyPath(const fs::path& path, bool folder, bool hfs)
{
    const char separator = static_cast<char>(fs::path::preferred_separator);
#if defined(_WIN32)
    const std::string legacy = ansiPath(path);
#else
    const std::string legacy = path.u8string();
#endif
    const std::string named = folder ? withSeparator(legacy, separator) : legacy;
    return hfs ? hfsPath(named) : named;
}

}  // namespace zsim
