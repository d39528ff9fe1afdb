// A path as the simulator hands it over with native paths: "/" between
// folders, and on Windows the drive kept with its backslash
// ("C:\X-Plane 12/Resources/"), which the SDK says it preserves.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

inline std::string simulatorsForm(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
#if defined(_WIN32)
    if (text.size() > 2 && text[1] == ':')
        text[2] = '\\';
#endif
    return text;
}

inline std::string simulatorsForm(const std::filesystem::path& path)
{
    return simulatorsForm(path.generic_u8string());
}
