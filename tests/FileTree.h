// A folder's whole tree as it stands, to find it unchanged after a run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "RunProgram.h"

// Every entry under a folder, by its path there: a regular file by its
// bytes, a link by where it points, anything else by its kind. Never opens
// anything but a regular file, so a FIFO is looked at, not waited on.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        const fs::file_status s = e.symlink_status();
        const std::string name = fs::relative(e.path(), folder).generic_string();
        if (fs::is_symlink(s))
            tree[name] = "link to " + fs::read_symlink(e.path()).generic_string();
        else if (fs::is_regular_file(s))
            tree[name] = "file " + readFile(e.path());
        else if (fs::is_directory(s))
            tree[name] = "folder";
        else
            tree[name] = "other";
    }
    return tree;
}
