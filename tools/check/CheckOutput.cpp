// The check's report, written out: a table and lists for a person, JSON for
// scripts. Both say the same; the JSON keeps raw numbers and codes beside
// the words.
#include "tools/check/Check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"

namespace zsim {

namespace {

// Words one step interval for the table. A missing interval gives "?", and a value that is not
// finite is shown without a unit. A negative interval counts frames rather than seconds. Minus
// zero is not below 0, so it comes out as "0" as well.
std::string stepText(const PartView& p)
{
    if (!p.interval)
        return "?";
    const float v = *p.interval;
    if (!std::isfinite(v))
        return secondsText(double(v));
    if (v < 0.0f) {
        const long long frames = framesOf(v);
        return frames == 1 ? "1 frame" : std::to_string(frames) + " frames";
    }
    return v == 0.0f ? "0" : secondsText(double(v)) + " s";
}

// The time for the whole travel, reckoned as 99 steps: an interval of 0.05 gives 4.95 s. The word
// "never" is also a signal: measuredText, runOutcome and checkText compare against it, so
// rewording it here alone would break all three.
std::string fullRunText(const PartView& p)
{
    if (!p.interval)
        return "?";
    const float v = *p.interval;
    if (!std::isfinite(v) || v == 0.0f)
        return "never";
    if (v < 0.0f)
        return std::to_string(99 * framesOf(v)) + " frames";
    // Multiplied as double, because 99 times a very large finite float could overflow to infinity
    // in float.
    return secondsText(99.0 * double(v)) + " s";
}

// Words one measured run for its cell. A time wins over the opened mark, and with neither the
// interval decides: "never" for a part that can't move, "?" for one that could but has no time.
std::string measuredText(const PartView& p, const MeasuredRun& run)
{
    if (run.shortest && run.longest)
        return measuredRangeText(*run.shortest, *run.longest) + " s";
    if (run.opened)
        return "over 1 h";
    return fullRunText(p) == "never" ? "never" : "?";
}

// The JSON's word for a measured run: "timed", or why it has no time.
const char* runOutcome(const PartView& p, const MeasuredRun& run)
{
    if (run.shortest)
        return "timed";
    if (run.opened)
        return "over 1 h";
    return fullRunText(p) == "never" ? "never" : "not timed";
}

// Fills a cell with blanks up to the width. A cell that already reaches it still gets one blank,
// so neighbouring columns never run together: ten characters at width 10 become eleven.
std::string pad(const std::string& s, std::size_t width)
{
    return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// Takes off the blanks that pad leaves after a row's last column.
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// JSON has no infinity or NaN, so those become null. Seven significant digits hide the noise of a
// float widened to double: 0.05f prints as 0.05, not 0.05000000074505806.
std::string jsonNumber(double v)
{
    if (!std::isfinite(v))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

std::string jsonList(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + jsonString(items[i]);
    return out + "]";
}

// The order matters: an unread file is reported as that whatever else the report holds, and a
// parse error outranks the warnings that come with it. Aircraft findings are not counted here;
// aircraftOutcome adds them.
const char* outcome(const CheckReport& r)
{
    if (!r.fileRead)
        return "no file";
    if (r.parseError)
        return "parse error";
    return r.warnings.empty() ? "clean" : "warnings";
}

// "; aircraft: errors" beside the file's outcome, with an aircraft.
std::string aircraftOutcome(const CheckReport& r)
{
    if (!r.aircraft)
        return "";
    return std::string("; aircraft: ") + (r.aircraft->errors()     ? "errors"
                                          : r.aircraft->warnings() ? "warnings"
                                                                   : "clean");
}

}  // namespace

// Builds the cells first, takes the column widths from them, and only then writes rows. The cell
// lists run parallel to r.parts, so one index serves them all.
std::string checkText(const CheckReport& r)
{
    std::string out = r.file + "\n\n";
    // Each column at least as wide as its widest cell and a blank, so an odd
    // interval (1e-40) keeps the columns after it in line.
    auto widthOf = [](std::size_t least, const std::vector<std::string>& cells) {
        // The extra one is the separating blank: an 11-character cell in a column of at least 10
        // makes it 12 wide, so pad never has to overrun.
        for (const std::string& c : cells)
            least = std::max(least, c.size() + 1);
        return least;
    };
    std::vector<std::string> steps, fullRuns, moving;
    for (const PartView& p : r.parts) {
        steps.push_back(stepText(p));
        fullRuns.push_back(fullRunText(p));
    }
    // The binding as the plug-in registered it (a key named without DOWN or
    // UP gets the down flag), and which of the key's messages call it.
    std::vector<std::string> bindings;
    for (const PartView& p : r.parts)
        bindings.push_back(p.binding ? bindingText(*p.binding) : "not bound");
    const std::size_t stepWidth = widthOf(10, steps), fullRunWidth = widthOf(12, fullRuns),
                      bindingWidth = widthOf(12, bindings);
    out += "  " + pad("dataref", 49) + pad("step", stepWidth) + pad("full run", fullRunWidth) +
           pad("binding", bindingWidth) + "fires\n";
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const PartView& p = r.parts[i];
        const std::string row =
            "  " + pad(p.dataref, 49) + pad(steps[i], stepWidth) + pad(fullRuns[i], fullRunWidth);
        // An unbound part has no flags to explain, so its row ends at "not bound", left unpadded
        // to avoid trailing blanks.
        out += p.binding ? row + pad(bindings[i], bindingWidth) + firesWhen(p.binding->flags) + "\n"
                         : row + bindings[i] + "\n";
    }
    out +=
        "\nfull run as the simulator runs it (a timer is called at the first frame after its time, in frames that vary)\n";
    // A first pass over the moving parts only to collect cells, since the heading needs the widths
    // before any row is written. It must skip the same parts as the loop that writes the rows.
    std::vector<std::string> measured;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        if (fullRuns[i] == "never")
            continue;
        moving.push_back(fullRuns[i]);
        // The runs may cover fewer parts than the report has; a part beyond them shows just its
        // nominal time.
        if (i < r.runs.size())
            for (const MeasuredRun& run : r.runs[i])
                measured.push_back(measuredText(r.parts[i], run));
    }
    const std::size_t nominalWidth = widthOf(12, moving), rateWidth = widthOf(10, measured);
    std::string head = "  " + pad("part", 27) + pad("nominal", nominalWidth);
    // The headings come from kMeasuredRates while the cells below follow the order of r.runs[i],
    // and nothing here compares the rates. The runs must be stored in the order of kMeasuredRates
    // to stand under the right heading.
    for (int fps : kMeasuredRates)
        head += pad(std::to_string(fps) + " fps", rateWidth);
    out += trimmed(head) + "\n";
    bool anyMoves = false;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        // A part that can never move has nothing to time.
        if (fullRuns[i] == "never")
            continue;
        anyMoves = true;
        std::string row = "  " + pad(r.parts[i].name, 27) + pad(fullRuns[i], nominalWidth);
        if (i < r.runs.size())
            for (const MeasuredRun& run : r.runs[i])
                row += pad(measuredText(r.parts[i], run), rateWidth);
        out += trimmed(row) + "\n";
    }
    if (!anyMoves)
        out += "  (no part can move)\n";
    out += "\nlog\n";
    for (const std::string& line : r.log)
        out += "  " + line + "\n";
    out += "\n";
    if (r.warnings.empty()) {
        out += "no warnings\n";
    } else {
        out += std::to_string(r.warnings.size()) + (r.warnings.size() == 1 ? " warning\n" : " warnings\n");
        for (const CheckWarning& w : r.warnings)
            out += "  " + (w.line > 0 ? "line " + std::to_string(w.line) + ": " : std::string()) + w.message +
                   "\n";
    }
    if (r.aircraft)
        out += "\n" + aircraftText(*r.aircraft);
    out += std::string("\nresult: ") + outcome(r) + aircraftOutcome(r) + " (exit status " +
           std::to_string(r.status()) + ")\n";
    // The file's own text (its name, its values, its section names) never
    // steers the terminal.
    return visibleText(out);
}

std::string notTextLine(const std::string& file, const std::string& why)
{
    return file + ": not a text file (" + why + "), so no setup file; nothing checked (exit status " +
           std::to_string(kExitNoFile) + ")\n";
}

// The JSON twin of notTextLine. It has no parts, log or warnings members, so a script should look
// at "outcome" before reading those.
std::string notTextJson(const std::string& file, const std::string& why)
{
    return "{\n  \"file\": " + jsonString(file) +
           ",\n  \"outcome\": \"not text\",\n  \"status\": " + std::to_string(kExitNoFile) +
           ",\n  \"why\": " + jsonString(why) + "\n}\n";
}

// Written by hand, so each list places its own commas, and text from the file goes through
// jsonString to stay valid JSON.
std::string checkJson(const CheckReport& r)
{
    std::string out = "{\n";
    out += "  \"file\": " + jsonString(r.file) + ",\n";
    out += "  \"outcome\": " + jsonString(outcome(r)) + ",\n";
    out += "  \"status\": " + std::to_string(r.status()) + ",\n";
    out += "  \"parts\": [\n";
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        const PartView& p = r.parts[i];
        out += "    {\"name\": " + jsonString(p.name) + ", \"dataref\": " + jsonString(p.dataref);
        out += ", \"interval\": " + (p.interval ? jsonNumber(double(*p.interval)) : "null");
        out += ", \"fullRun\": ";
        // The same cases as fullRunText, but null stands for both "?" and "never". The "interval"
        // member beside it tells a zero interval (0) from a missing one (null).
        if (!p.interval || !std::isfinite(*p.interval) || *p.interval == 0.0f)
            out += "null";
        else if (*p.interval < 0.0f)
            out += "{\"frames\": " + std::to_string(99 * framesOf(*p.interval)) + "}";
        else
            out += "{\"seconds\": " + jsonNumber(99.0 * double(*p.interval)) + "}";
        out += ", \"measuredRuns\": [";
        if (i < r.runs.size())
            for (std::size_t k = 0; k < r.runs[i].size(); ++k)
                out +=
                    std::string(k ? ", " : "") + "{\"fps\": " + std::to_string(r.runs[i][k].fps) +
                    ", \"shortest\": " +
                    (r.runs[i][k].shortest ? jsonNumber(*r.runs[i][k].shortest) : "null") +
                    ", \"longest\": " + (r.runs[i][k].longest ? jsonNumber(*r.runs[i][k].longest) : "null") +
                    ", \"run\": " + jsonString(runOutcome(p, r.runs[i][k])) + "}";
        out += "]";
        out += ", \"binding\": ";
        if (p.binding)
            out += "{\"key\": " + jsonString(keyName(p.binding->key)) +
                   ", \"code\": " + std::to_string(p.binding->key) +
                   ", \"modifiers\": " + jsonString(modifierText(p.binding->flags)) +
                   ", \"flags\": " + std::to_string(p.binding->flags) +
                   ", \"fires\": " + jsonString(firesWhen(p.binding->flags)) + "}";
        else
            out += "null";
        // JSON allows no comma after the last element, hence the test against the size.
        out += std::string("}") + (i + 1 < r.parts.size() ? "," : "") + "\n";
    }
    out += "  ],\n";
    out += "  \"log\": " + jsonList(r.log) + ",\n";
    out += "  \"warnings\": [\n";
    for (std::size_t i = 0; i < r.warnings.size(); ++i) {
        const CheckWarning& w = r.warnings[i];
        out += "    {\"kind\": " + jsonString(w.kind) +
               ", \"line\": " + (w.line > 0 ? std::to_string(w.line) : "null") +
               ", \"parts\": " + jsonList(w.parts) + ", \"keys\": " + jsonList(w.keys) +
               ", \"message\": " + jsonString(w.message) + "}" + (i + 1 < r.warnings.size() ? "," : "") +
               "\n";
    }
    // No newline or comma yet, because the aircraft member, when there is one, must put its comma
    // straight after this bracket.
    out += "  ]";
    if (r.aircraft)
        out += ",\n  \"aircraft\": " + aircraftJson(*r.aircraft);
    out += "\n}\n";
    return out;
}

}  // namespace zsim
