// Arbitrary bytes through the line reader and the setup-file parser, as a
// Zelvane.ini a pilot might leave behind. Sanitizers turn any write past a
// buffer or undefined behaviour into a finding.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "sim/Host.h"
#include "setup/ZLV_LineReader.h"
#include "setup/ZLV_SetupFile.h"

namespace {

zsim::Host& host()
{
    static zsim::HostOptions options = [] {
        zsim::HostOptions o;
        o.dataRefEditor = o.dataRefTool = false;
        return o;
    }();
    static zsim::Host h(options);
    return h;
}

// Every line the reader gives, with a buffer size picked by the input and
// in whatever encoding the input's first bytes announce, must be
// NUL-terminated inside the buffer.
void readAllLines(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // Small sizes reach the edge cases. Size 1 is left out: it reads
    // nothing and gives an empty line every time, as fgets does.
    const int bufferSize = 2 + data[0] % 20;
    ZLV_SetupSource source;
    ZLV_StartSetupText(&source, data + 1, size - 1);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    while (ZLV_fgets_multiplatform(buffer, bufferSize, &source) != nullptr) {
        if (memchr(buffer, '\0', static_cast<size_t>(bufferSize)) == nullptr)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zsim::Host& h = host();
    readAllLines(data, size);

    static const std::string path = h.root() + "fuzz-Zelvane.ini";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    const int result = ZLV_ParseSetupFile(path.c_str());
    if (result != ZLV_SetupBadSection && result != ZLV_SetupBadKey && result != ZLV_SetupApplied)
        __builtin_trap();
    // Keep the log from growing without bound over millions of inputs.
    h.log().clear();
    return 0;
}
