#include "tools/check/CheckRules.h"

#include <cmath>
#include <cstdio>

#include "setup/ZLV_Number.h"

namespace zsim {

namespace {

// A full run outside these is almost always a slip: an interval meant for
// the whole run, or a value in milliseconds. The shortest is one frame at
// the lowest rate the report measures.
constexpr double kLongestPlausibleRun = 60.0;
constexpr double kShortestPlausibleRun = 1.0 / 30.0;

// "0,03" as the number meant: "; write 0.03", or "" when the text with
// a point is no more a number than with the comma.
std::string pointWritten(const std::string& value)
{
    std::string point = value;
    const std::size_t comma = point.find(',');
    if (comma == std::string::npos)
        return "";
    point[comma] = '.';
    const char* end = nullptr;
    ZLV_ReadNumber(point.c_str(), &end);
    return end != point.c_str() && *end == '\0' ? "; write " + point : "";
}

// A unit after the number: the interval is in seconds.
std::string unitHint(float read, const char* end)
{
    std::string unit = end;
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t'))
        unit.pop_back();
    if (unit == "MS")
        return " (write " + secondsText(double(read) / 1000.0) + " if seconds were meant)";
    if (unit == "S" || unit == "SEC" || unit == "SECS" || unit == "SECONDS")
        return " (write " + secondsText(double(read)) + ": the interval is in seconds)";
    return "";
}

}  // namespace

void EntryChecker::checkInterval(std::size_t part)
{
    const PartView& p = r_.parts[part];
    if (!p.interval)
        return;
    const float v = *p.interval;
    const FileEntry* tt = inForce(part, SetupField::TransitTime);
    if (v < 0.0f && std::isfinite(v)) {
        ignoredText(p, tt);
        const long long frames = framesOf(v);
        warn("negative-interval", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
             p.name + ": " + (tt ? entryText(*tt) : "the interval") +
                 " is negative, which the simulator counts in frames: the part steps once every " +
                 (frames == 1 ? std::string("frame") : std::to_string(frames) + " frames") + ", not every " +
                 secondsText(-double(v)) + " s");
        return;
    }
    if (v > 0.0f && std::isfinite(v)) {
        ignoredText(p, tt);
        implausibleRun(p, tt, v);
        return;
    }
    if (tt) {
        // Where the plug-in's own number reader stops.
        const char* end = nullptr;
        ZLV_ReadNumber(tt->value.c_str(), &end);
        const bool noNumber = end == tt->value.c_str();
        warn(
            "zero-interval", tt->line, {p.name}, {tt->key},
            p.name + ": " + entryText(*tt) +
                (noNumber ? " is no number and reads as 0" : " reads as " + secondsText(double(v))) +
                (*end == ',' ? " (a number is read only up to a comma" + pointWritten(tt->value) + ")" : "") +
                ": the part can never move");
    } else if (p.binding) {
        const FileEntry* hk = inForce(part, SetupField::HotKey);
        const std::string stem = hk ? splitSetupKey(hk->key)->stem : "";
        const std::string key = setupKey(stem, SetupField::TransitTime);
        warn("zero-interval", hk ? hk->line : 0, {p.name}, {key},
             p.name + ": bound to " + bindingText(*p.binding) + " but no " + key + " is applied" +
                 meantFor(key, hk ? hk->line : 0) + ": its interval is 0 and the part can never move");
    }
}

// "30ms" reads as 30 and "1,5" as 1: the reader stops at the first
// character that is no part of a number and says nothing of the rest.
void EntryChecker::ignoredText(const PartView& p, const FileEntry* tt)
{
    if (tt == nullptr)
        return;
    const char* end = nullptr;
    const float read = ZLV_ReadNumber(tt->value.c_str(), &end);
    // A tab around the number is harmless: the reader skips it first.
    if (end == tt->value.c_str() || std::string(end).find_first_not_of(" \t") == std::string::npos)
        return;
    warn("ignored-text", tt->line, {p.name}, {tt->key},
         p.name + ": " + entryText(*tt) + " reads as " + secondsText(double(read)) +
             ": the plug-in reads the number " + "and ignores \"" + shown(end) + "\" after it" +
             (*end == ','
                  ? " (a number is read only up to a comma" +
                        (pointWritten(tt->value).empty() ? "; write a point" : pointWritten(tt->value)) + ")"
                  : unitHint(read, end)));
}

// A step interval is the time between two of the 99 steps, not the run.
void EntryChecker::implausibleRun(const PartView& p, const FileEntry* tt, float v)
{
    const double run = 99.0 * double(v);
    const std::string what = p.name + ": " + (tt ? entryText(*tt) : "the interval") +
                             " is the time between two of the 99 steps, so a full run takes " +
                             secondsText(run) + " s";
    char meant[32];
    std::snprintf(meant, sizeof meant, "%.3g", double(v) / 99.0);
    // An interval of a second or more was most likely meant for the run.
    if (run > kLongestPlausibleRun)
        warn("implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
             what + " (" + secondsText(std::round(run / 6.0) / 10.0) +
                 " min): over a minute, implausibly long for a part" +
                 (v >= 1.0f
                      ? " (for a full run of " + secondsText(double(v)) + " s, the interval is " + meant + ")"
                      : std::string()));
    else if (run < kShortestPlausibleRun)
        warn(
            "implausible-run", tt ? tt->line : 0, {p.name}, {tt ? tt->key : ""},
            what +
                ": under a frame at 30 frames a second, implausibly short; the simulator steps it at most once a frame, so its run takes 99 frames (3.3 s at 30 fps)");
}

}  // namespace zsim
