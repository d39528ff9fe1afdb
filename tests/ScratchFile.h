// A binary scratch file holding exactly the given bytes, positioned at the
// start, so no text-mode translation hides a CR; closed when it goes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

inline File FileWith(const std::string& bytes)
{
    File file(std::tmpfile());
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
        std::rewind(file.get());
    }
    return file;
}
