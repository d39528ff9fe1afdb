// The aircraft's files read for the plug-in's names: every .obj below the
// folder as X-Plane's OBJ8 text, every .acf in it as plain text. Real
// aircraft hold thousands of objects of tens of megabytes, so each file is
// streamed through one buffer, a line at a time, and never held whole
// (AircraftFiles.cpp). Here the folder is walked, the .acf read and what
// is named kept; an object's lines are read in AircraftObjects.cpp.
#include "tools/aircraft/Aircraft.h"

#include <algorithm>
#include <cctype>

#include "tools/aircraft/AircraftScanning.h"

namespace zsim {

namespace scanning {

namespace {

// Takes `end` as the place just past a name and moves it past an index only when that is complete:
// at least one digit and a closing bracket. For "a/b[12]" with `end` 3, `close` runs from 4 to 6,
// finds the "]" and 7 is returned; "a/b[]" and "a/b[1" both give back 3, so the name is kept
// without the bracket.
std::size_t withIndex(const std::string& line, std::size_t end)
{
    if (end < line.size() && line[end] == '[') {
        std::size_t close = end + 1;
        while (close < line.size() && std::isdigit(static_cast<unsigned char>(line[close])))
            ++close;
        if (close > end + 1 && close < line.size() && line[close] == ']')
            return close + 1;
    }
    return end;
}

}  // namespace

void Scanner::readAcf(const fs::path& path, const std::string& name, std::size_t index, std::size_t count)
{
    OpenFile file(path);
    if (file.handle() == ZLV_NoFile) {
        scan_.unread.push_back({name, whyNotOpened(path), true});
        return;
    }
    scan_.acfFiles.push_back(name);
    LineStream lines(file.handle(), file.size(), scan_.bytes);
    std::string line, low;
    long number = 0;
    // `alike_` and `full_` speak of one file. Left over from the last one, its counts would
    // swallow this file's names and a full file would stop this one at once.
    alike_.clear();
    full_ = false;
    // `full_` is looked at after the next line is fetched but before it is counted, so `number`
    // still holds the line that met the limit when the message below is made.
    while (lines.next(line) && !full_) {
        ++number;
        low.assign(line);
        for (char& c : low)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The search runs on the lower-case copy, so the prefix is found in any case, while the
        // name is cut from `line` at the same offsets and keeps the file's spelling. It goes on
        // from `at + 1`, not from the name's end, so a prefix inside a longer name is found as
        // well.
        for (std::size_t at = low.find(lowPrefix_); at != std::string::npos;
             at = low.find(lowPrefix_, at + 1)) {
            std::size_t end = at + prefix_.size();
            while (end < line.size() &&
                   (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
                ++end;
            end = withIndex(line, end);
            NameReference r;
            r.file = name;
            r.line = number;
            r.name = line.substr(at, end - at);
            r.use = NameUse::AcfText;
            r.form = ".acf";
            keep(std::move(r));
        }
        // True once in 4096 lines, which keeps the progress line moving in a long file without a
        // call for each line.
        if ((number & 0xfff) == 0)
            progress_.tick(index, count, scan_.bytes);
    }
    if (lines.failed())
        unread(name, true, "cannot be read past line " + std::to_string(number));
    else if (full_)
        unread(name, false,
               "names the plug-in's datarefs and commands more than " + std::to_string(kNamesKept) +
                   " times: read up to line " + std::to_string(number));
}

void Scanner::keep(NameReference r)
{
    // Two references are alike when name, form, use, values and loop all agree. The zero bytes
    // keep neighbouring fields apart: without them "ab" with "c" and "a" with "bc" would make one
    // key.
    std::string key = r.name + '\0' + r.form + '\0' + std::to_string(static_cast<int>(r.use));
    for (double v : r.values)
        key += '\0' + std::to_string(v);
    key += r.loop ? '\0' + std::to_string(*r.loop) : std::string();
    auto [it, made] = alike_.try_emplace(std::move(key), Alike{});
    // With kAlikeKept at 1000, the 1001st like reference is not stored but adds one to `alike` on
    // the 1000th.
    if (it->second.kept == kAlikeKept) {
        ++scan_.references[it->second.last].alike;
        return;
    }
    // The limit is on different keys, so a name already known is still kept or counted. The entry
    // just made is taken out again: left in, the same key would come back with `made` false and be
    // stored past the limit.
    if (made && alike_.size() > kNamesKept) {
        alike_.erase(it);
        full_ = true;
        return;
    }
    ++it->second.kept;
    // An index and not a pointer, since the vector moves its elements as it grows. It is taken
    // before the push, when the size is the new element's place.
    it->second.last = scan_.references.size();
    scan_.references.push_back(std::move(r));
}

void Scanner::unread(const std::string& name, bool unreadable, const std::string& why)
{
    scan_.unread.push_back({name, why, unreadable});
}

}  // namespace scanning

using namespace scanning;

AircraftScan scanAircraft(const std::string& folder, const std::string& prefix, std::ostream* progress)
{
    AircraftScan scan;
    scan.folder = folder;
    fs::path top = fs::u8path(folder).lexically_normal();
    // A folder given as "A/B/" has an empty last part after normalising. Unless that is dropped,
    // the parent of "A/B/x.acf", which is "A/B", would not equal `top` and the .acf would be
    // passed over.
    if (top.filename().empty() && top.has_parent_path())
        top = top.parent_path();
    std::vector<fs::path> files;
    listFiles(top, top, files, scan);
    std::vector<std::pair<std::string, fs::path>> objects, acfs;
    for (const fs::path& f : files) {
        const std::string extension = lowered(f.extension().u8string());
        if (extension == ".obj")
            objects.emplace_back(relativeName(f, top), f);
        else if (extension == ".acf" && f.parent_path() == top)
            acfs.emplace_back(relativeName(f, top), f);
    }
    // A folder's entries come in no set order; sorting by relative name makes the references come
    // out alike from run to run.
    std::sort(objects.begin(), objects.end());
    std::sort(acfs.begin(), acfs.end());
    Scanner scanner(scan, prefix, progress);
    const std::size_t count = objects.size() + acfs.size();
    std::size_t index = 0;
    for (const auto& [name, path] : acfs) {
        scanner.progress().tick(++index, count, scan.bytes);
        scanner.readAcf(path, name, index, count);
    }
    for (const auto& [name, path] : objects) {
        scanner.progress().tick(++index, count, scan.bytes);
        scanner.readObject(path, name, index, count);
    }
    std::sort(scan.unread.begin(), scan.unread.end(),
              [](const UnreadFile& a, const UnreadFile& b) { return a.file < b.file; });

    // The plug-in's own copy, in any folder of the aircraft's plugins.
    std::error_code ec;
    std::vector<fs::path> plugins;
    // A plugins folder that is missing or cannot be listed only ends the loop: `setupFile` then
    // stays unset and nothing is reported here.
    for (fs::directory_iterator it(top / "plugins", ec), end; !ec && it != end; it.increment(ec))
        plugins.push_back(it->path());
    // When several folders hold the file, the first by path is taken, whatever order the system
    // lists them in.
    std::sort(plugins.begin(), plugins.end());
    for (const fs::path& p : plugins) {
        std::error_code e;
        if (fs::is_directory(p, e) && fs::exists(p / "Zelvane.ini", e)) {
            scan.setupFile = (p / "Zelvane.ini").generic_u8string();
            break;
        }
    }
    return scan;
}

}  // namespace zsim
