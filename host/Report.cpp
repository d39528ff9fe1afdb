/*
 * Builds the settings text from the host's records of one plug-in: its timers are paired with its
 * datarefs by position, then its hotkeys are listed. It only reads state, so the result depends on
 * which timers have already run.
 */
#include "Report.h"

#include <cstdio>
#include <vector>

#include "KeyNames.h"

namespace zsim {

std::string settingsReport(Host& host, XPLMPluginID plugin)
{
    std::string out = "intervals:\n";
    // The plug-in registers its announcement timer first, then one stepping
    // timer per dataref, in the datarefs' order.
    std::vector<const FlightLoop*> loops;
    for (const FlightLoop& l : host.loops().all())
        if (l.owner == plugin && l.fn != nullptr && !l.dead)
            loops.push_back(&l);
    const std::vector<const Dataref*> refs = host.datarefs().liveOf(plugin);
    for (std::size_t i = 0; i < refs.size(); ++i) {
        std::string interval = "?";
        // Dataref 0 takes loops[1], as loops[0] is the announcement timer. A timer that is missing
        // or not yet called leaves "?".
        if (i + 1 < loops.size() && loops[i + 1]->calls > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", double(loops[i + 1]->lastResult));
            interval = text;
        }
        out += "  " + refs[i]->name + " " + interval + "\n";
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
