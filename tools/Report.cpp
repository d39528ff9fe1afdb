/*
 * Turns what the host holds for a plug-in into one view per part and a text report. The live
 * datarefs set the parts and their order; flight loops are matched to them by position, hotkeys by
 * the number in their description. The report takes its intervals from those views but its
 * bindings straight from the hotkeys, so a hotkey that names no part is still listed.
 */
#include "tools/Report.h"

#include <cstdio>
#include <cstdlib>

#include "tools/KeyNames.h"

namespace zsim {

namespace {

// The part index a binding's description names, if it names one.
std::optional<std::size_t> describedPart(const std::string& description)
{
    // Four digits at most keep atoi in range; "12" gives 12, while "" or "-1" gives none.
    if (description.empty() || description.size() > 4 ||
        description.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::atoi(description.c_str()));
}

}  // namespace

std::string partName(const std::string& dataref)
{
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string name = dataref.substr(dataref.rfind('/') + 1);
    const std::string suffix = "_transit";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

std::vector<PartView> partsOf(Host& host, XPLMPluginID plugin)
{
    const std::vector<const FlightLoop*> loops = host.loops().liveOf(plugin);
    std::vector<PartView> parts;
    for (const Dataref* d : host.datarefs().liveOf(plugin)) {
        PartView p;
        p.dataref = d->name;
        p.name = partName(d->name);
        // Loop 0 belongs to no part, so part 0 takes loop 1. A loop not yet called has no result
        // to show, and its interval stays unset.
        const std::size_t loop = parts.size() + 1;
        if (loop < loops.size() && loops[loop]->calls > 0)
            p.interval = loops[loop]->lastResult;
        parts.push_back(p);
    }
    for (const Hotkey* k : host.hotkeys().liveOf(plugin)) {
        auto part = describedPart(k->description);
        // The first hotkey naming a part wins; an index past the last part is ignored.
        if (part && *part < parts.size() && !parts[*part].binding)
            parts[*part].binding = Binding{k->key, k->flags, k->description};
    }
    return parts;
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
        const std::string mods = modifierText(k->flags);
        out += "  " + keyName(k->key) + (mods.empty() ? "" : " " + mods) + " \"" + k->description +
               "\"\n";
    }
    return out;
}

}  // namespace zsim
