/*
 * Keeps the log in memory and mirrors each append to an optional file; a file that fails sets a
 * flag and leaves the text in memory as it is.
 */
#include "sim/Log.h"

namespace zsim {

void Log::openFile(const std::filesystem::path& path)
{
    file_.close();
    file_.clear();
    fileFailed_ = false;
    if (!path.empty()) {
        file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        fileFailed_ = !file_.is_open();
    }
}

void Log::append(const std::string& text)
{
    text_ += text;
    if (file_.is_open()) {
        file_ << text;
        // A plug-in that takes the process down still leaves its last words.
        file_.flush();
        if (!file_)
            fileFailed_ = true;
    }
}

void Log::note(const std::string& text)
{
    append("zelvane-sim: " + text + "\n");
}

std::vector<std::string> Log::linesSince(std::size_t offset) const
{
    std::vector<std::string> out;
    // An offset beyond the text, as after clear(), is pulled back to its end and gives no lines.
    std::size_t pos = offset < text_.size() ? offset : text_.size();
    // Empty lines are kept: "a\n\nb" gives "a", "" and "b".
    while (pos < text_.size()) {
        std::size_t nl = text_.find('\n', pos);
        if (nl == std::string::npos) {
            out.push_back(text_.substr(pos));
            break;
        }
        out.push_back(text_.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

}  // namespace zsim
