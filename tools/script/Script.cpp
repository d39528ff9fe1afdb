/*
 * Interprets a session script against the host. run feeds lines to runLine, which cuts the
 * comment, splits the line into words, finds the first word in the command table, checks the
 * argument count and calls the handler in that row. A handler here checks its arguments first,
 * then acts on host_, then writes a stamped line to out_, so a refused line leaves only its error
 * text. scriptCommandsText builds the usage from the same table, so what is documented and what is
 * accepted stay together.
 */
#include "tools/script/Script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "items/ZLV_Parts.def"
#include "tools/script/KeyNames.h"
#include "tools/script/Report.h"

namespace zsim {

namespace {

// Runs of blanks count as one separator, so no word is ever empty, and a blank line gives an empty
// list, which runLine relies on to skip it.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The whole text must be a number: "1.5s" stops short of the end and fails, and an empty text
// fails because nothing was read. NaN fails both comparisons and infinity the upper bound. `out`
// is written even on failure, so use it only after true.
bool parseSeconds(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && out >= 0.0 && out < 1e7;
}

// Base 0 lets the prefix choose the notation: "0x10" is 16, "010" is 8 and "10" is ten.
bool parseInt(const std::string& text, long& out)
{
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return end != text.c_str() && *end == '\0';
}

// The rest of the line after its first word, without the blanks around it.
std::string restOfLine(const std::string& line, const std::string& first)
{
    // Only blanks can stand before the first word, so the first match is that word itself. Blanks
    // inside the rest are kept: "click  Plugins/A B " gives "Plugins/A B". With nothing after the
    // word the search finds no start and the result is empty.
    std::size_t from = line.find(first) + first.size();
    std::size_t to = line.find_last_not_of(" \t");
    from = line.find_first_not_of(" \t", from);
    return from == std::string::npos || to < from ? "" : line.substr(from, to - from + 1);
}

using Words = std::vector<std::string>;

void listMenu(std::ostream& out, const Menus& menus, const Menu& menu, int depth)
{
    out << "           " << std::string(2 * depth, ' ') << menu.name << "\n";
    for (const MenuItem& item : menu.items) {
        if (item.dead)
            continue;
        // A submenu is printed by the recursive call under the menu's own name, not the item's. An
        // item whose submenu the host cannot find is listed as a plain item, at the same indent.
        const Menu* sub = item.submenu != nullptr ? menus.byId(item.submenu) : nullptr;
        if (sub != nullptr)
            listMenu(out, menus, *sub, depth + 1);
        else
            out << "           " << std::string(2 * depth + 2, ' ') << item.name << "\n";
    }
}

// The script's commands: what runLine reads a line by and what the usage
// lists, in the usage's order.
struct ScriptCommand {
    const char* name;
    const char* arguments;    // as the usage names them, "" for none
    std::size_t least, most;  // how many words may follow the name
    // With this set runLine skips the word count, so the row's `least` and `most` have no effect
    // and the handler must refuse an empty rest itself.
    bool wholeLine;           // takes the rest of the line as one argument instead
    bool (Script::*run)(const Words& w, const std::string& rest, std::string& error);
    const char* note;  // what the usage says of it beyond its form, or nullptr
};

}  // namespace

// Nested in Script so that the rows can name its private handlers, while the header needs no more
// than a forward declaration.
struct Script::Table {
    static const ScriptCommand kCommands[];
};

// runLine takes the first row whose name matches, so names must differ. Two rows share fire, which
// tells "command" from "hold" by the line's first word.
const ScriptCommand Script::Table::kCommands[] = {
    {"run", "SECONDS", 1, 1, false, &Script::runFor, nullptr},
    {"show", "", 0, 0, false, &Script::show, nullptr},
    {"read", "NAME", 1, 1, false, &Script::read, nullptr},
    {"press", "KEY [MODIFIERS] [for SECONDS]", 1, 4, false, &Script::press, nullptr},
    {"bindings", "", 0, 0, false, &Script::bindings, nullptr},
    {"command", "NAME", 1, 1, false, &Script::fire, nullptr},
    {"hold", "NAME SECONDS", 2, 2, false, &Script::fire, nullptr},
    {"commands", "", 0, 0, false, &Script::commands, nullptr},
    {"click", "MENU/ITEM...", 0, 0, true, &Script::click, nullptr},
    {"menus", "", 0, 0, false, &Script::menus, nullptr},
    {"log", "", 0, 0, false, &Script::log, nullptr},
    {"message", "NUMBER [SENDER]", 1, 2, false, &Script::message, nullptr},
    {"flight", "", 0, 0, false, &Script::flight, nullptr},
    {"aircraft", "", 0, 0, false, &Script::aircraft, nullptr},
    {"disable", "", 0, 0, false, &Script::disable, nullptr},
    {"enable", "", 0, 0, false, &Script::enable, nullptr},
    {"load", "STAND-IN", 1, 1, false, &Script::load, nullptr},
    {"received", "STAND-IN", 1, 1, false, &Script::received, nullptr},
    {"stop", "", 0, 0, false, &Script::stop, nullptr},
    {"start", "", 0, 0, false, &Script::start,
     "(which loads the plug-in afresh, as the simulator loads it for each start)"},
};

std::string scriptCommandsText(const std::string& before, std::size_t width)
{
    // Each command's form stays on one line; the words around them wrap.
    std::vector<std::string> units = words(before);
    const std::size_t count = std::size(Script::Table::kCommands);
    for (std::size_t i = 0; i < count; ++i) {
        const ScriptCommand& c = Script::Table::kCommands[i];
        std::string form = c.name;
        if (*c.arguments != '\0')
            form += std::string(" ") + c.arguments;
        const bool last = i + 1 == count;
        if (c.note == nullptr) {
            units.push_back(form + (last ? "." : ","));
            continue;
        }
        // The form is one unit and each word of the note another, so the note may wrap where the
        // form may not. The punctuation then belongs to the note's last word, which is why a note
        // must hold at least one word; a row without one uses nullptr.
        units.push_back(form);
        std::vector<std::string> note = words(c.note);
        note.back() += last ? "." : ",";
        units.insert(units.end(), note.begin(), note.end());
    }
    std::string text, line;
    for (const std::string& u : units) {
        // The 1 is the joining blank: at width 15, a line of 10 and a unit of 5 need 16 and break.
        // A unit wider than the limit still gets a line of its own, as an empty line takes
        // anything.
        if (!line.empty() && line.size() + 1 + u.size() > width) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + u;
    }
    return text + line + "\n";
}

// The host and the stream are kept by reference and must outlive the Script. The id is its own
// copy, since a start replaces it.
Script::Script(Host& host, XPLMPluginID plugin, std::ostream& out) : host_(host), plugin_(plugin), out_(out)
{}

std::ostream& Script::stamp()
{
    char t[32];
    // Nine columns and two blanks make the 11-column margin that the handlers' continuation lines
    // repeat; change them together. The time is read at the call, so a handler that advances the
    // simulation stamps the time it ended.
    std::snprintf(t, sizeof t, "%9.3f  ", host_.now());
    return out_ << t;
}

void Script::started(int result)
{
    // The result is used unchecked: plugin_ must be an id the host knows.
    const PluginEntry* p = host_.plugins().find(plugin_);
    stamp() << "start " << p->name << " \"" << p->signature << "\" -> " << result << "\n";
    stamp() << "  " << p->description << "\n";
}

void Script::stopped()
{
    stamp() << "stop\n";
}

bool Script::run(std::istream& in, const std::string& name, std::string& error)
{
    std::string line;
    // Blank and comment lines are counted too, so the number in an error is the line's place in
    // the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string why;
        if (!runLine(line, why)) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

bool Script::runLine(const std::string& rawLine, std::string& error)
{
    std::string line = rawLine;
    // A '#' starts a comment anywhere, even inside an argument, so a menu path cannot contain one.
    if (std::size_t hash = line.find('#'); hash != std::string::npos)
        line.erase(hash);
    // getline leaves the carriage return of a CRLF file. The word split would drop it, but
    // restOfLine trims just blanks and tabs, and a click path would end in it.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const Words w = words(line);
    if (w.empty())
        return true;
    const std::string& cmd = w[0];
    for (const ScriptCommand& c : Table::kCommands) {
        if (cmd != c.name)
            continue;
        const std::size_t given = w.size() - 1;
        if (!c.wholeLine && (given < c.least || given > c.most)) {
            // Reads `"read" takes 1 argument`, or for press "1 to 4 arguments"; the plural follows
            // the upper limit.
            error = "\"" + cmd + "\" takes " +
                    (c.least == c.most ? std::to_string(c.least)
                                       : std::to_string(c.least) + " to " + std::to_string(c.most)) +
                    " argument" + (c.most == 1 ? "" : "s");
            return false;
        }
        return (this->*c.run)(w, c.wholeLine ? restOfLine(line, cmd) : std::string(), error);
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}

bool Script::runFor(const Words& w, const std::string&, std::string& error)
{
    double seconds = 0;
    if (!parseSeconds(w[1], seconds)) {
        error = "bad number of seconds \"" + w[1] + "\"";
        return false;
    }
    host_.runSeconds(seconds);
    stamp() << "run " << w[1] << "\n";
    return true;
}

bool Script::show(const Words&, const std::string&, std::string&)
{
    stamp() << "show\n";
    for (const Dataref* d : host_.datarefs().liveOf(plugin_)) {
        // A dataref that gives no integer is shown as "?" and does not fail the line, unlike in
        // read.
        auto v = host_.readInt(d->name);
        out_ << "           " << d->name << " = " << (v ? std::to_string(*v) : "?") << "\n";
    }
    return true;
}

bool Script::read(const Words& w, const std::string&, std::string& error)
{
    auto v = host_.readInt(w[1]);
    if (!v) {
        error = "no integer dataref \"" + w[1] + "\"";
        return false;
    }
    stamp() << "read " << w[1] << " = " << *v << "\n";
    return true;
}

// press: a tap (down, a frame, up) or, with "for", a key held that long.
bool Script::press(const Words& w, const std::string&, std::string& error)
{
    const std::size_t forAt = std::find(w.begin(), w.end(), "for") - w.begin();
    const bool held = forAt < w.size();
    // "for" must be the last word but one and come after the key: in "press F5 SHIFT for 2" it is
    // at index 3 of 5 words. Without it, three words are the most: the command, the key and the
    // modifiers.
    if ((held && (forAt < 2 || forAt != w.size() - 2)) || (!held && w.size() > 3)) {
        error = "\"press\" takes a key, its modifiers if any, and \"for SECONDS\" to hold it";
        return false;
    }
    auto key = parseKey(w[1]);
    if (!key) {
        error = "unknown key name \"" + w[1] + "\"";
        return false;
    }
    XPLMKeyFlags flags = 0;
    // Three words before "for", or in the whole line when there is none, mean that the third is
    // the modifiers.
    if ((held ? forAt : w.size()) == 3) {
        auto f = parseModifiers(w[2]);
        if (!f) {
            error = "unknown modifiers \"" + w[2] + "\"";
            return false;
        }
        if ((*f & kKeyMessageFlags) != 0) {
            error =
                "\"press\" takes the modifiers held with the key (SHIFT, ALT, CONTROL); DOWN and UP "
                "are the key's own messages";
            return false;
        }
        flags = *f;
    }
    double seconds = 0;
    if (held && !parseSeconds(w.back(), seconds)) {
        error = "bad number of seconds \"" + w.back() + "\"";
        return false;
    }
    const KeyStroke stroke = held ? host_.holdKey(*key, flags, seconds) : host_.tap(*key, flags);
    stamp() << "press " << keyText(*key, flags) << (held ? " for " + w.back() : "") << " -> "
            << strokeText(stroke, held) << "\n";
    return true;
}

// command and hold: a click lasts one frame; a hold at least one.
bool Script::fire(const Words& w, const std::string&, std::string& error)
{
    const std::string& cmd = w[0];
    XPLMCommandRef ref = host_.commands().find(w[1]);
    if (ref == nullptr) {
        error = "no command \"" + w[1] + "\"";
        return false;
    }
    std::int64_t frames = 1;
    if (cmd == "hold") {
        double seconds = 0;
        if (!parseSeconds(w[2], seconds)) {
            error = "bad number of seconds \"" + w[2] + "\"";
            return false;
        }
        // Rounded to whole frames: at 20 frames a second 0.12 s is 2.4 and gives 2, while 0.01 s
        // rounds to 0 and is raised to 1.
        frames = std::max<std::int64_t>(std::llround(seconds * host_.loops().fps()), 1);
    }
    // A count of 0 is no error: the line reports "0 handlers" and the script goes on.
    int n = host_.holdCommand(ref, frames);
    stamp() << cmd << " " << w[1] << (cmd == "hold" ? " " + w[2] : "") << " -> " << n
            << (n == 1 ? " handler" : " handlers") << "\n";
    return true;
}

bool Script::commands(const Words&, const std::string&, std::string&)
{
    stamp() << "commands\n";
    for (const Command& c : host_.commands().all())
        out_ << "           " << c.name << " \"" << c.description << "\"\n";
    return true;
}

bool Script::click(const Words&, const std::string& path, std::string& error)
{
    // The table exempts click from the word count, so a bare "click" arrives here with an empty
    // path.
    if (path.empty()) {
        error = "\"click\" takes a menu item's path, such as Plugins/" ZLV_MENU_NAME "/" ZLV_RELOAD_TEXT;
        return false;
    }
    std::string why;
    if (!host_.click(path, why)) {
        error = why;
        return false;
    }
    stamp() << "click " << path << "\n";
    return true;
}

bool Script::menus(const Words&, const std::string&, std::string&)
{
    stamp() << "menus\n";
    for (XPLMMenuID top : host_.menus().topLevel())
        if (const Menu* m = host_.menus().byId(top); m != nullptr && !m->dead)
            listMenu(out_, host_.menus(), *m, 0);
    return true;
}

bool Script::bindings(const Words&, const std::string&, std::string&)
{
    stamp() << "bindings\n";
    for (const Hotkey* k : host_.hotkeys().live())
        out_ << "           " << keyText(k->key, k->flags) << " \"" << visibleText(k->description) << "\"\n";
    return true;
}

bool Script::log(const Words&, const std::string&, std::string&)
{
    stamp() << "log\n";
    for (const std::string& l : host_.log().linesSince(logShown_))
        out_ << "           | " << visibleText(l) << "\n";
    // Marks all the text so far as shown, so the next log lists what was added since; the first
    // lists everything, as the mark starts at 0.
    logShown_ = host_.log().text().size();
    return true;
}

bool Script::message(const Words& w, const std::string&, std::string& error)
{
    // Without a sender the message comes from the simulator itself. The size test must come before
    // w[2] is read, as that word may not exist.
    long number = 0, from = XPLM_PLUGIN_XPLANE;
    if (!parseInt(w[1], number) || (w.size() == 3 && !parseInt(w[2], from))) {
        error = "message takes a message number and an optional sender id";
        return false;
    }
    host_.sendMessage(static_cast<XPLMPluginID>(from), plugin_, static_cast<int>(number), nullptr);
    stamp() << "message " << number << " from " << from << "\n";
    return true;
}

bool Script::flight(const Words&, const std::string&, std::string&)
{
    host_.newFlight();
    // These message names are fixed text, not read back from the host, so a change to what
    // newFlight sends must be repeated here. The same holds for changeAircraft and the line
    // aircraft writes.
    stamp() << "flight: the simulator sent XPLM_MSG_PLANE_LOADED 0, XPLM_MSG_AIRPORT_LOADED\n";
    return true;
}

bool Script::aircraft(const Words&, const std::string&, std::string&)
{
    host_.changeAircraft();
    stamp() << "aircraft: the simulator sent XPLM_MSG_PLANE_UNLOADED 0, XPLM_MSG_PLANE_LOADED 0, "
               "XPLM_MSG_AIRPORT_LOADED\n";
    return true;
}

}  // namespace zsim
