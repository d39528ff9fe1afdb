// The forms the simulator hands a path over in: native (UTF-8 with "/" on
// every system) to a plug-in that asked for native paths, else the
// system's own (on Windows in the ANSI code page), which on the Mac is the
// colon-separated HFS form.
#pragma once

#include <filesystem>
#include <string>

namespace zsim {

// The simulator hands a folder over with a trailing separator: the text
// with `separator` at its end, added where it is missing.
std::string withSeparator(std::string text, char separator);

// "/tmp/x/" as the Mac names it: "Macintosh HD:tmp:x:"; "/Volumes/Disk/x/"
// becomes "Disk:x:". A ":" inside a name is a "/" there.
std::string hfsPath(const std::string& posixPath);

// The native form: "/" on every system, a Windows drive kept as the
// simulator keeps it, with its backslash ("C:\X-Plane 12/Resources/");
// a folder ends with "/".
std::string nativePath(const std::filesystem::path& path, bool folder);

// The form without native paths: the system's separators, on Windows in the
// ANSI code page (a character the page lacks becoming "?"), and with `hfs`
// in the Mac's colon form; a folder ends with its separator.
std::string legacyPath(const std::filesystem::path& path, bool folder, bool hfs);

}  // namespace zsim
