// The SDK versions a simulator may have, and which SDK calls each offers
// (SdkVersions.def): a simulator leaves a call newer than its SDK unbound.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zsim {

enum class SdkVersion {
    v200 = 200,  // X-Plane 9
    v210 = 210,  // X-Plane 10: native paths, XPLMRemoveMenuItem
    v300 = 300,  // X-Plane 11
    v400 = 400,  // X-Plane 12
};

struct SdkFunction {
    const char* name;
    int version;  // 100 for 1.0, 200 for 2.0, 210 for 2.1, ...
};

// Every call the host offers, in SdkVersions.def's order.
const std::vector<SdkFunction>& sdkFunctions();
// The version that introduced the call; none for a call the SDK the host
// mirrors does not have.
std::optional<int> sdkVersionOf(const std::string& call);
// "2.1" for 210, "1.0" for 100, "3.x" for 300.
std::string sdkVersionText(int version);
// "2.0", "2.1", "3" (or "3.x") and "4" (or "4.x"), as the command line
// takes them.
std::optional<SdkVersion> parseSdkVersion(const std::string& text);

}  // namespace zsim
