// The aircraft's section of the check report: what was read, which setup
// file the plug-in reads, a row a part, what could not be read, and the
// findings, each with its file and line; and the same as JSON.
#include "tools/Aircraft.h"

#include <algorithm>

#include "tools/Check.h"

namespace zsim {

namespace {

// Turns a finished AircraftReport into two strings, one to read and one for programs, and changes
// nothing in it. aircraftText measures its table before printing it, shortens long lists through
// cell and leaves unreadable files to the findings; aircraftJson gives the lists in full and
// writes null where a finding holds an empty string or a zero line. Both take their counts from
// errors() and warnings(), so judgeAircraft must have filled the findings first. The small helpers
// settle plurals, padding, separators and quoting.
std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out;
}

// A cell of the table: a big aircraft animates a part from hundreds of
// objects, which the JSON lists in full.
std::string cell(const std::vector<std::string>& items)
{
    constexpr std::size_t kShown = 3;
    if (items.empty())
        return "-";
    // One more than kShown is still printed whole, so the text never ends in "and 1 more": four
    // files appear as four, five as three "and 2 more".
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

// The short forms the JSON carries as setupFrom, kept apart from setupWords so that the wording
// for readers can change without changing the JSON.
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

// Text already as wide as the column comes back uncut; without that test the unsigned width -
// s.size() would wrap to a huge count.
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

// Keeps absent apart from empty: no value gives null, while an empty string that is present is
// still quoted. jsonOrNull treats the two alike.
std::string jsonOptional(const std::optional<std::string>& s)
{
    return s ? jsonString(*s) : "null";
}

// For the plain strings of AircraftFinding, where empty means the finding has nothing to name.
std::string jsonOrNull(const std::string& s)
{
    return s.empty() ? "null" : jsonString(s);
}

}  // namespace

std::string aircraftText(const AircraftReport& r)
{
    const AircraftScan& s = r.scan;
    std::string out = "aircraft " + s.folder + ": " + counted(s.acfFiles.size(), ".acf", ".acf files") +
                      " and " + counted(s.objects.size(), "object", "objects") + " read\n";
    out += "  setup file " +
           (r.setup == SetupChoice::None
                ? std::string("none: neither the aircraft nor the simulator has a Zelvane.ini")
                : r.setupFile + " (" + setupWords(r.setup) + ")") +
           "\n\n";

    const char* const heads[] = {"part", "animated by", "handles", "interval", "hotkey"};
    std::vector<std::vector<std::string>> rows;
    for (const AircraftPart& p : r.parts)
        rows.push_back(
            {p.name, cell(p.animatedBy), cell(p.handles), p.interval.value_or("-"), p.hotkey.value_or("-")});
    // The five here must match the headings and the cells pushed into a row above, since the loop
    // reads row[c] for c up to 4.
    std::size_t widths[5];
    for (std::size_t c = 0; c < 5; ++c) {
        // Starting from the heading keeps a column of bare "-" cells at least as wide as its
        // title.
        widths[c] = std::string(heads[c]).size();
        for (const auto& row : rows)
            widths[c] = std::max(widths[c], row[c].size());
    }
    // Two blanks lead the line and two part the columns, one added after the padding and one
    // before the next cell. The last cell is not padded, so lines carry no trailing blanks.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text = " ";
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += " " + (c + 1 < cells.size() ? padded(cells[c], widths[c]) + " " : cells[c]);
        return text + "\n";
    };
    out += line({heads[0], heads[1], heads[2], heads[3], heads[4]});
    for (const auto& row : rows)
        out += line(row);

    // Unreadable files are left out because judgeAircraft has already made a warning of each;
    // listing them here would report them twice.
    std::vector<const UnreadFile*> notObjects;
    for (const UnreadFile& u : s.unread)
        if (!u.unreadable)
            notObjects.push_back(&u);
    if (!notObjects.empty()) {
        out += "\n  not read\n";
        for (const UnreadFile* u : notObjects)
            out += "    " + u->file + " " + u->why + "\n";
    }

    out += "\n";
    if (r.findings.empty()) {
        out += "  no errors or warnings in the aircraft\n";
    } else {
        out += "  " + counted(r.errors(), "error", "errors") + ", " +
               counted(r.warnings(), "warning", "warnings") + " in the aircraft\n";
        // A finding without a line prints no location, so its message has to name the file itself,
        // as the "unreadable" warnings do.
        for (const AircraftFinding& f : r.findings)
            out += "    " + (f.line > 0 ? f.file + ":" + std::to_string(f.line) + ": " : std::string()) +
                   (f.error ? "error: " : "warning: ") + f.message + "\n";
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
    // Unlike the text, this holds both kinds of unread file, so an unreadable one appears here and
    // among the findings.
    out += "    \"notRead\": [";
    // The std::string is needed: both operands of the first + would otherwise be character
    // pointers, which cannot be added.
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
    // No newline follows the closing brace, which leaves the caller to go on with a comma or a
    // line end.
    out += "    ]\n  }";
    return out;
}

}  // namespace zsim
