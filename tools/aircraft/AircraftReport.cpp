// The aircraft's section of the check report: what was read, which setup
// file the plug-in reads, a row a part, what could not be read, and the
// findings, each with its file and line; and the same as JSON.
#include "tools/aircraft/Aircraft.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "tools/script/ReportText.h"

namespace zsim {

namespace {

// Findings of one kind in one file shown with their lines, before the rest
// are counted in one line.
constexpr std::size_t kShownAlike = 20;

// A name from the aircraft (a file's, a folder's) as one piece of one line
// of the text report: the line breaks and tab the report's own text keeps,
// and the characters that reorder what a terminal shows (the bidirectional
// embeddings, overrides, isolates and marks), shown escaped; the rest of
// the control characters the report as a whole escapes.
std::string shown(const std::string& name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        char esc[12];
        if (c == '\n' || c == '\r' || c == '\t') {
            std::snprintf(esc, sizeof esc, "\\x%02x", unsigned(c));
            out += esc;
            continue;
        }
        // U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069 (E2 80 8E..,
        // E2 80 AA.., E2 81 A6..) and U+061C (D8 9C).
        if (i + 2 < name.size() && c == 0xe2) {
            const unsigned char b = static_cast<unsigned char>(name[i + 1]),
                                d = static_cast<unsigned char>(name[i + 2]);
            const unsigned point = 0x2000u | ((b & 0x3fu) << 6) | (d & 0x3fu);
            if ((b == 0x80 || b == 0x81) && (d & 0xc0) == 0x80 &&
                (point == 0x200e || point == 0x200f || (point >= 0x202a && point <= 0x202e) ||
                 (point >= 0x2066 && point <= 0x2069))) {
                std::snprintf(esc, sizeof esc, "\\u%04x", point);
                out += esc;
                i += 2;
                continue;
            }
        }
        if (i + 1 < name.size() && c == 0xd8 && static_cast<unsigned char>(name[i + 1]) == 0x9c) {
            out += "\\u061c";
            ++i;
            continue;
        }
        out += static_cast<char>(c);
    }
    return out;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + shown(items[i]);
    return out;
}

// A cell of the table: a big aircraft animates a part from hundreds of
// objects, which the JSON lists in full.
std::string cell(const std::vector<std::string>& items)
{
    constexpr std::size_t kShown = 3;
    if (items.empty())
        return "-";
    if (items.size() <= kShown + 1)
        return joined(items);
    return joined(std::vector<std::string>(items.begin(), items.begin() + kShown)) + " and " +
           std::to_string(items.size() - kShown) + " more";
}

std::string counted(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* setupWords(SetupChoice c)
{
    switch (c) {
    case SetupChoice::Given: return "given";
    case SetupChoice::Global: return "the simulator's own, which takes precedence";
    case SetupChoice::Aircraft: return "the aircraft's own";
    case SetupChoice::None: return "none";
    }
    return "";
}

const char* setupKey(SetupChoice c)
{
    switch (c) {
    case SetupChoice::Given: return "given";
    case SetupChoice::Global: return "global";
    case SetupChoice::Aircraft: return "aircraft";
    case SetupChoice::None: return "none";
    }
    return "";
}

std::string padded(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string jsonStrings(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + jsonString(items[i]);
    return out + "]";
}

std::string jsonOptional(const std::optional<std::string>& s)
{
    return s ? jsonString(*s) : "null";
}

std::string jsonOrNull(const std::string& s)
{
    return s.empty() ? "null" : jsonString(s);
}

}  // namespace

std::string aircraftText(const AircraftReport& r)
{
    const AircraftScan& s = r.scan;
    std::string out = "aircraft " + shown(s.folder) + ": " +
                      counted(s.acfFiles.size(), ".acf", ".acf files") + " and " +
                      counted(s.objects.size(), "object", "objects") + " read\n";
    out += "  setup file " +
           (r.setup == SetupChoice::None
                ? std::string("none: neither the aircraft nor the simulator has a Zelvane.ini")
                : shown(r.setupFile) + " (" + setupWords(r.setup) + ")") +
           "\n\n";

    const char* const heads[] = {"part", "animated by", "handles", "interval", "hotkey"};
    std::vector<std::vector<std::string>> rows;
    for (const AircraftPart& p : r.parts)
        rows.push_back(
            {p.name, cell(p.animatedBy), cell(p.handles), p.interval.value_or("-"), p.hotkey.value_or("-")});
    std::size_t widths[5];
    for (std::size_t c = 0; c < 5; ++c) {
        widths[c] = std::string(heads[c]).size();
        for (const auto& row : rows)
            widths[c] = std::max(widths[c], row[c].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text = " ";
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += " " + (c + 1 < cells.size() ? padded(cells[c], widths[c]) + " " : cells[c]);
        return text + "\n";
    };
    out += line({heads[0], heads[1], heads[2], heads[3], heads[4]});
    for (const auto& row : rows)
        out += line(row);

    std::vector<const UnreadFile*> notObjects;
    for (const UnreadFile& u : s.unread)
        if (!u.unreadable)
            notObjects.push_back(&u);
    if (!notObjects.empty()) {
        out += "\n  not read\n";
        for (const UnreadFile* u : notObjects)
            out += "    " + shown(u->file) + " " + u->why + "\n";
    }

    out += "\n";
    if (r.findings.empty()) {
        out += "  no errors or warnings in the aircraft\n";
        return out;
    }
    // A finding stands for its line and for the lines just like it the
    // scan only counted; of one kind in one file the first kShownAlike are
    // shown, then how many more there are.
    std::map<std::pair<std::string, long>, long> alike;
    for (const NameReference& ref : s.references)
        if (ref.alike > 0)
            alike[{ref.file, ref.line}] = ref.alike;
    auto weight = [&](const AircraftFinding& f) {
        const auto it = f.line > 0 ? alike.find({f.file, f.line}) : alike.end();
        return 1 + (it != alike.end() ? it->second : 0);
    };
    std::map<std::pair<std::string, std::string>, std::pair<std::size_t, long>> groups;  // findings, lines
    long errors = 0, warnings = 0;
    for (const AircraftFinding& f : r.findings) {
        auto& g = groups[{f.file, f.kind}];
        ++g.first;
        g.second += weight(f);
        (f.error ? errors : warnings) += weight(f);
    }
    out += "  " + counted(static_cast<std::size_t>(errors), "error", "errors") + ", " +
           counted(static_cast<std::size_t>(warnings), "warning", "warnings") + " in the aircraft\n";
    std::map<std::pair<std::string, std::string>, std::size_t> shownOf;
    for (const AircraftFinding& f : r.findings) {
        const auto key = std::make_pair(f.file, f.kind);
        std::size_t& n = shownOf[key];
        if (n == kShownAlike)
            continue;
        ++n;
        out += "    " + (f.line > 0 ? shown(f.file) + ":" + std::to_string(f.line) + ": " : std::string()) +
               (f.error ? "error: " : "warning: ") + shown(f.message) + "\n";
        const auto& all = groups[key];
        const long more = all.second - static_cast<long>(n);
        if ((n == kShownAlike || n == all.first) && more > 0)
            out += "    " + (f.file.empty() ? std::string() : shown(f.file) + ": ") + "and " +
                   std::to_string(more) + " more like it\n";
    }
    return out;
}

std::string aircraftJson(const AircraftReport& r)
{
    const AircraftScan& s = r.scan;
    std::string out = "{\n";
    out += "    \"folder\": " + jsonString(s.folder) + ",\n";
    out += "    \"setupFile\": " +
           (r.setup == SetupChoice::None ? std::string("null") : jsonString(r.setupFile)) +
           ", \"setupFrom\": " + jsonString(setupKey(r.setup)) + ",\n";
    out += "    \"acf\": " + jsonStrings(s.acfFiles) + ",\n";
    out += "    \"objects\": " + jsonStrings(s.objects) + ",\n";
    out += "    \"notRead\": [";
    for (std::size_t i = 0; i < s.unread.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"file\": " + jsonString(s.unread[i].file) +
               ", \"why\": " + jsonString(s.unread[i].why) + "}";
    out += "],\n";
    out += "    \"parts\": [\n";
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const AircraftPart& p = r.parts[i];
        out += "      {\"name\": " + jsonString(p.name) + ", \"dataref\": " + jsonString(p.dataref) +
               ", \"animatedBy\": " + jsonStrings(p.animatedBy) + ", \"handles\": " + jsonStrings(p.handles) +
               ", \"interval\": " + jsonOptional(p.interval) + ", \"hotkey\": " + jsonOptional(p.hotkey) +
               "}" + (i + 1 < r.parts.size() ? "," : "") + "\n";
    }
    out += "    ],\n";
    out += "    \"errors\": " + std::to_string(r.errors()) +
           ", \"warnings\": " + std::to_string(r.warnings()) + ",\n";
    out += "    \"findings\": [\n";
    for (std::size_t i = 0; i < r.findings.size(); ++i) {
        const AircraftFinding& f = r.findings[i];
        out += "      {\"severity\": " + jsonString(f.error ? "error" : "warning") +
               ", \"kind\": " + jsonString(f.kind) + ", \"file\": " + jsonOrNull(f.file) +
               ", \"line\": " + (f.line > 0 ? std::to_string(f.line) : "null") +
               ", \"part\": " + jsonOrNull(f.part) + ", \"name\": " + jsonOrNull(f.name) +
               ", \"didYouMean\": " + jsonOrNull(f.suggestion) + ", \"message\": " + jsonString(f.message) +
               "}" + (i + 1 < r.findings.size() ? "," : "") + "\n";
    }
    out += "    ]\n  }";
    return out;
}

}  // namespace zsim
