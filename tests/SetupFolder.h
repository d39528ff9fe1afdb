// Where the plug-in reads its setup file under a simulator's folder: the
// suite's one spelling of it, from the plug-in's own vocabulary. (The tests
// of the plug-in's path code spell their expected paths out instead, since
// a change there is what they are for.)
#pragma once

#include <filesystem>

#include "items/ZLV_Parts.def"

inline std::filesystem::path setupFolderUnder(const std::filesystem::path& root)
{
    return root / "Resources" / "plugins" / ZLV_SETUP_FOLDER;
}

inline std::filesystem::path setupFileUnder(const std::filesystem::path& root)
{
    return setupFolderUnder(root) / ZLV_SETUP_FILE_NAME;
}
