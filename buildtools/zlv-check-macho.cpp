// zlv-check-macho FILE: holds a 32-bit Mach-O file to the rules of Apple's
// loader in its strict mode and to what Apple's linker writes (see
// MachOStrict.h), one line a rule the file breaks.
//
// Exit status: 0 when it keeps every rule, 1 when it breaks one, 65 when it
// is no 32-bit Mach-O file, 66 when it cannot be read (not a regular file,
// say), 64 for a wrong command line.
#include "buildtools/MachOStrict.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kBroken = 1, kUsage = 64, kNotMachO = 65, kNoInput = 66;
// Far more than any plug-in; a bigger file is no file of ours.
constexpr off_t kMaxSize = off_t(64) << 20;

const char kUsageText[] =
    "usage: zlv-check-macho FILE\n"
    "Holds a 32-bit Mach-O file to the rules of Apple's loader in its strict mode\n"
    "(dyld-655, ImageLoaderMachO::sniffLoadCommands) and to what Apple's linker\n"
    "writes; prints each rule it breaks and exits 1, or 0 when it keeps them all.\n";

// The whole of a regular file, never waiting on what is no file (a FIFO, a
// device) and never reading more than kMaxSize.
bool ReadFile(const std::string& path, zlv::strict::Bytes& bytes, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ok = false;
    } else if (st.st_size > kMaxSize) {
        error = "larger than " + std::to_string(kMaxSize >> 20) + " MiB";
        ok = false;
    }
    if (ok) {
        bytes.resize(std::size_t(st.st_size) + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            got += std::size_t(n);
        }
        if (ok && got != std::size_t(st.st_size)) {
            error = "changed while it was read";
            ok = false;
        }
        bytes.resize(got);
    }
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsageText, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0') {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    const std::string path = argv[1];
    zlv::strict::Bytes image;
    std::string error;
    if (!ReadFile(path, image, error)) {
        std::fprintf(stderr, "zlv-check-macho: %s: %s\n", path.c_str(), error.c_str());
        return kNoInput;
    }
    const std::vector<std::string> faults = zlv::strict::Faults(image);
    if (faults.size() == 1 && faults[0].rfind("dyld: ", 0) != 0 && faults[0].rfind("link: ", 0) != 0) {
        std::fprintf(stderr, "zlv-check-macho: %s: %s\n", path.c_str(), faults[0].c_str());
        return kNotMachO;
    }
    for (const std::string& fault : faults) {
        std::printf("%s: %s\n", path.c_str(), fault.c_str());
    }
    if (!faults.empty()) {
        return kBroken;
    }
    std::printf("%s: keeps dyld's strict-mode rules and Apple's link\n", path.c_str());
    return 0;
}
