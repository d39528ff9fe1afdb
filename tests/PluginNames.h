// The nine dataref names the plug-in publishes, in part order, as aircraft
// authors key their animations to them.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> kDatarefNames = {
    "tamrock/doors/tailstairs_transit",      "tamrock/doors/cargo_bay_door_transit",
    "tamrock/doors/boarding_door_transit",   "tamrock/doors/cabin_cargo_boarding_door_transit",
    "tamrock/doors/engine_nacelle1_transit", "tamrock/doors/engine_nacelle2_transit",
    "tamrock/doors/sparedoor1_transit",      "tamrock/doors/sparedoor2_transit",
    "tamrock/doors/sparedoor3_transit",
};
