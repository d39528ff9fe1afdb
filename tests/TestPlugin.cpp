/*
 * Settles the plug-in's path once per process and tells a Mach-O file by its first four bytes,
 * read from whichever file that path names.
 */
#include "TestPlugin.h"

#include <cstdlib>
#include <fstream>

namespace zlvtest {

const std::string& pluginPath()
{
    static const std::string path = [] {
        const char* given = std::getenv("ZLV_TEST_PLUGIN");
        // A variable set to nothing counts as unset, which also keeps front() below off an empty
        // string.
        if (given == nullptr || *given == '\0')
            return std::string(ZLV_BUILT_PLUGIN);
        const std::string file(given);
        return file.front() == '/' ? ZLV_TEST_PATH_PREFIX + file : file;
    }();
    return path;
}

bool pluginIsMachO()
{
    unsigned char magic[4] = {};
    std::ifstream in(pluginPath(), std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(magic), sizeof magic))
        return false;
    // First byte highest, whatever the machine's own byte order: cf fa ed fe on disk gives
    // 0xcffaedfe.
    const unsigned long word = static_cast<unsigned long>(magic[0]) << 24 |
                               static_cast<unsigned long>(magic[1]) << 16 |
                               static_cast<unsigned long>(magic[2]) << 8 | magic[3];
    switch (word) {
    case 0xcafebabeUL:  // universal
    case 0xcafebabfUL:  // universal, 64-bit offsets
    case 0xcefaedfeUL:  // 32-bit, little-endian
    case 0xcffaedfeUL:  // 64-bit, little-endian
    case 0xfeedfaceUL:  // 32-bit, big-endian
    case 0xfeedfacfUL:  // 64-bit, big-endian
        return true;
    default: return false;
    }
}

}  // namespace zlvtest
