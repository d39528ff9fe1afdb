/*
 * Turns what the host holds for a plug-in into per-part views and printable text. partsOf joins
 * datarefs, flight loops and hotkeys into one PartView a part, and settingsReport prints the
 * intervals from those views, then the bindings straight from the host's hotkeys. The join rests
 * on order: a part's index is its dataref's place among the live ones, and its loop and hotkey are
 * found from that index. Separately, strokeText words a key stroke, passing the called
 * descriptions through visibleText so that control and malformed bytes show as escapes.
 */
#include "tools/script/Report.h"

#include <cstdio>
#include <cstdlib>

#include "tools/script/KeyNames.h"

namespace zsim {

namespace {

// The part index a binding's description names, if it names one.
std::optional<std::size_t> describedPart(const std::string& description)
{
    // Four digits at most keeps atoi well within int; "12" names part 12, while "", "-1" and
    // "12345" name none.
    if (description.empty() || description.size() > 4 ||
        description.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::atoi(description.c_str()));
}

}  // namespace

// Gives the byte length of the UTF-8 character at text, or 0 if it is malformed or cut off by the
// end. At least one byte must be there, since text[0] is read before left is looked at.
std::size_t utf8Length(const unsigned char* text, std::size_t left)
{
    const unsigned char c = text[0];
    if (c < 0x80)
        return 1;
    // Bytes 0x80 to 0xc1 and those above 0xf4 cannot start a character, so they get 0.
    std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                         : c >= 0xe0 && c <= 0xef ? 3
                         : c >= 0xf0 && c <= 0xf4 ? 4
                                                  : 0;
    // This has to come before the loop, which would otherwise read past the end of a truncated
    // character.
    if (length == 0 || length > left)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((text[i] & 0xc0) != 0x80)
            return 0;
    // The second byte's range rules out the overlong forms, the surrogates
    // and what lies past U+10FFFF.
    const unsigned char second = text[1];
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) || (c == 0xf0 && second < 0x90) ||
        (c == 0xf4 && second > 0x8f))
        return 0;
    return length;
}

std::string visibleText(const std::string& text)
{
    std::string out;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        const std::size_t length = utf8Length(bytes + i, text.size() - i);
        char shown[12];
        if (length == 2 && c == 0xc2 && bytes[i + 1] < 0xa0) {
            std::snprintf(shown, sizeof shown, "\\u%04x", unsigned(bytes[i + 1]));
            out += shown;
        } else if (length == 0 || (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f) {
            std::snprintf(shown, sizeof shown, "\\x%02x", unsigned(c));
            out += shown;
        } else {
            out.append(text, i, length);
        }
        // A malformed byte is escaped alone and the scan resumes at the next one, so a good
        // character after it still comes through whole.
        i += length == 0 ? 1 : length;
    }
    return out;
}

namespace {

std::string calledText(const std::vector<std::string>& called)
{
    if (called.empty())
        return "nothing";
    std::string text;
    for (const std::string& d : called)
        text += (text.empty() ? "\"" : " \"") + visibleText(d) + "\"";
    return text;
}

}  // namespace

std::string strokeText(const KeyStroke& stroke, bool held)
{
    std::string text = "down: " + calledText(stroke.down) + "; ";
    if (held) {
        text += std::to_string(stroke.repeats) + (stroke.repeats == 1 ? " repeat: " : " repeats: ") +
                calledText(stroke.repeated);
        // The count is of calls, not of repeats, and is left out when no repeat called anything,
        // as in "3 repeats: nothing; ".
        if (stroke.repeatCalls > 0)
            text += " " + std::to_string(stroke.repeatCalls) + (stroke.repeatCalls == 1 ? " time" : " times");
        text += "; ";
    }
    return text + "up: " + calledText(stroke.up);
}

std::string partName(const std::string& dataref)
{
    // With no slash, rfind gives npos and the +1 wraps to 0, so the whole name is kept. A name
    // that is nothing but the suffix is not stripped to empty.
    std::string name = dataref.substr(dataref.rfind('/') + 1);
    const std::string suffix = ZLV_DATAREF_SUFFIX;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

std::string partCommand(const std::string& name, const char* action)
{
    return ZLV_DATAREF_PREFIX + name + "_" + action;
}

std::vector<PartView> partsOf(Host& host, XPLMPluginID plugin)
{
    const std::vector<const FlightLoop*> loops = host.loops().liveOf(plugin);
    std::vector<PartView> parts;
    for (const Dataref* d : host.datarefs().liveOf(plugin)) {
        PartView p;
        p.dataref = d->name;
        p.name = partName(d->name);
        p.read = d->readInt;
        p.readRefcon = d->readRefcon;
        p.toggle = partCommand(p.name, ZLV_COMMAND_TOGGLE);
        p.open = partCommand(p.name, ZLV_COMMAND_OPEN);
        p.close = partCommand(p.name, ZLV_COMMAND_CLOSE);
        // Loop 0 belongs to no part; it is the one announcementOf returns. Part 0 therefore takes
        // loop 1, part 1 loop 2, and a part beyond the last loop gets no step.
        const std::size_t loop = parts.size() + 1;
        if (loop < loops.size()) {
            p.step = loops[loop]->fn;
            p.stepRefcon = loops[loop]->refcon;
            // Until the loop has run once there is no result to take, and the interval stays
            // unset; settingsReport prints that as "?".
            if (loops[loop]->calls > 0)
                p.interval = loops[loop]->lastResult;
        }
        parts.push_back(p);
    }
    // This runs after all parts exist because a description is an index into them: "3" binds
    // parts[3]. The first hotkey naming a part wins, and later ones are ignored here.
    for (const Hotkey* k : host.hotkeys().liveOf(plugin)) {
        auto part = describedPart(k->description);
        if (part && *part < parts.size() && !parts[*part].binding)
            parts[*part].binding = Binding{k->key, k->flags, k->description, k->callback, k->refcon};
    }
    return parts;
}

XPLMFlightLoop_f announcementOf(Host& host, XPLMPluginID plugin)
{
    const std::vector<const FlightLoop*> loops = host.loops().liveOf(plugin);
    return loops.empty() ? nullptr : loops.front()->fn;
}

std::string settingsReport(Host& host, XPLMPluginID plugin)
{
    std::string out = "intervals:\n";
    for (const PartView& p : partsOf(host, plugin)) {
        std::string interval = "?";
        if (p.interval) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", double(*p.interval));
            interval = text;
        }
        out += "  " + p.dataref + " " + interval + "\n";
    }
    out += "bindings:\n";
    for (const Hotkey* k : host.hotkeys().liveOf(plugin)) {
        out += "  " + keyText(k->key, k->flags) + " \"" + k->description + "\"\n";
    }
    return out;
}

}  // namespace zsim
