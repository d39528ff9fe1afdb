/*
 * Answers which SDK version brought a call in, and turns versions into text and back.
 * sdkFunctions() builds its table once, from SdkVersions.def, and sdkVersionOf() searches it by
 * exact name.
 */
#include "sim/SdkVersions.h"

namespace zsim {

const std::vector<SdkFunction>& sdkFunctions()
{
    static const std::vector<SdkFunction> calls = {
#define ZLV_SDK_CALL(name, version) {#name, version},
#include "sim/SdkVersions.def"
#undef ZLV_SDK_CALL
    };
    return calls;
}

std::optional<int> sdkVersionOf(const std::string& call)
{
    for (const SdkFunction& c : sdkFunctions())
        if (call == c.name)
            return c.version;
    return std::nullopt;
}

std::string sdkVersionText(int version)
{
    if (version >= 300)
        return std::to_string(version / 100) + ".x";
    // For 210, 210 / 100 is 2 and 210 / 10 % 10 is 1, giving "2.1".
    return std::to_string(version / 100) + "." + std::to_string(version / 10 % 10);
}

std::optional<SdkVersion> parseSdkVersion(const std::string& text)
{
    if (text == "2.0")
        return SdkVersion::v200;
    if (text == "2.1")
        return SdkVersion::v210;
    if (text == "3" || text == "3.x")
        return SdkVersion::v300;
    if (text == "4" || text == "4.x")
        return SdkVersion::v400;
    return std::nullopt;
}

}  // namespace zsim
