// The order of the plug-in's registering and releasing calls, as the
// simulated host records them: start ends with the part commands, the
// reload command and its handler, then the menu; stop begins with the menu,
// the reload handler and the part commands, then the hotkeys and timers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Host.h"

namespace order {

inline std::vector<std::string> callsOf(const zsim::Host& host, XPLMPluginID id)
{
    std::vector<std::string> out;
    for (const zsim::SdkCall& c : host.calls())
        if (c.plugin == id)
            out.push_back(c.text);
    return out;
}

// Where in `calls` each of `names` first comes; they must come in this order.
inline void expectInOrder(const std::vector<std::string>& calls, const std::vector<std::string>& names)
{
    std::size_t at = 0;
    for (const std::string& name : names) {
        std::size_t found = at;
        while (found < calls.size() && calls[found] != name)
            ++found;
        ASSERT_LT(found, calls.size()) << name << " missing, or before what should come first";
        at = found + 1;
    }
}

// In order, and from the last part command on exactly so.
const std::vector<std::string> kStart = {
    "XPLMRegisterFlightLoopCallback",
    "XPLMRegisterHotKey 00",
    "XPLMRegisterCommandHandler tamrock/doors/tailstairs_toggle",
    "XPLMRegisterCommandHandler tamrock/doors/sparedoor3_close",
    "XPLMCreateCommand tamrock/doors/reload_setup",
    "XPLMRegisterCommandHandler tamrock/doors/reload_setup",
    "XPLMAppendMenuItem \"Plugins\" Zelvane",
    "XPLMCreateMenu Zelvane",
    "XPLMAppendMenuItem \"Zelvane\" Reload Zelvane.ini",
};
const std::size_t kStartEndsExactly = 6;

// In order, and up to the first part command exactly so.
const std::vector<std::string> kStop = {
    "XPLMDestroyMenu \"Zelvane\"",
    "XPLMRemoveMenuItem \"Plugins\" 0",
    "XPLMUnregisterCommandHandler tamrock/doors/reload_setup",
    "XPLMUnregisterCommandHandler tamrock/doors/tailstairs_toggle",
    "XPLMUnregisterCommandHandler tamrock/doors/sparedoor3_close",
    "XPLMUnregisterHotKey 00",  // the first part's binding and the last's
    "XPLMUnregisterHotKey 08",
    "XPLMUnregisterFlightLoopCallback",
};
const std::size_t kStopBeginsExactly = 4;

// The calls of one start, and of one stop.
inline void expectStartOrder(const std::vector<std::string>& calls)
{
    ASSERT_NO_FATAL_FAILURE(expectInOrder(calls, kStart));
    const std::vector<std::string> end(kStart.end() - kStartEndsExactly, kStart.end());
    ASSERT_GE(calls.size(), end.size());
    ASSERT_EQ(std::vector<std::string>(calls.end() - end.size(), calls.end()), end);
}

inline void expectStopOrder(const std::vector<std::string>& calls)
{
    ASSERT_NO_FATAL_FAILURE(expectInOrder(calls, kStop));
    const std::vector<std::string> begin(kStop.begin(), kStop.begin() + kStopBeginsExactly);
    ASSERT_GE(calls.size(), begin.size());
    ASSERT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + begin.size()), begin);
}

}  // namespace order
