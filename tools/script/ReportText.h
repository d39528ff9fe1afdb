// Words the check and the aircraft's report both write, in text and JSON.
#pragma once

#include <string>

#include "tools/script/Report.h"

namespace zsim {

// Words both forms use: "0.03" for seconds; the frames a negative interval
// waits, as the host counts them; "F5 SHIFT", or "code 0" for a key no
// name has.
std::string secondsText(double seconds);
// A full run measured in several sessions, in seconds: "5.6-5.9", or one
// figure, "3.3", where the sessions differ by the frames' jitter alone.
std::string measuredRangeText(double shortest, double longest);
long long framesOf(float interval);
std::string bindingText(const Binding& binding);
// A JSON string of the text, each byte above ASCII standing for itself.
std::string jsonString(const std::string& text);

}  // namespace zsim
