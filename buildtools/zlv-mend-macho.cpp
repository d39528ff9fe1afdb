// zlv-mend-macho INPUT OUTPUT: writes OUTPUT, the i386 bundle INPUT as
// ld64.lld.darwinold-13 linked it, mended so the Mac's loader can load it
// (see MachOMend.h). The build runs it after each link of the 32-bit
// mac.xpl.
//
// Exit status: 0 mended, 64 usage, 65 INPUT cannot be mended, 74 a file
// could not be read or written (OUTPUT is then left as it was). OUTPUT must
// be absent or a regular file: a device, a FIFO, a folder or a link there is
// never replaced.
#include "buildtools/MachOMend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUsage = 64;
constexpr int kBadInput = 65;
constexpr int kIoError = 74;
// Far above any plug-in, so a wrong or endless input ends quickly.
constexpr off_t kMaxInput = 64 << 20;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

int Complain(const std::string& path, const std::string& what, int status)
{
    std::fprintf(stderr, "zlv-mend-macho: %s: %s\n", path.c_str(), what.c_str());
    return status;
}

// Reads a regular file whole; never waits on a FIFO or a device.
bool ReadFile(const std::string& path, zlv::mend::Bytes& bytes, struct stat& info, std::string& error)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (info.st_size > kMaxInput) {
        error = "larger than any plug-in (" + std::to_string(info.st_size) + " bytes)";
        return false;
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "shorter than its size";
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

// Writes a file of a fresh name beside the output, made by an exclusive
// create (so never one already there, a link or the input), and renames it
// into place, so a failed write leaves no half file under the output's name.
bool WriteFile(const std::string& path, const zlv::mend::Bytes& bytes, std::string& error)
{
    const std::size_t slash = path.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                            path.substr(slash == std::string::npos ? 0 : slash + 1) + ".mending-XXXXXX";
    Fd fd(mkostemp(&temporary[0], O_CLOEXEC));
    if (fd.get() < 0) {
        error = temporary + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            error = temporary + ": " + std::strerror(errno);
            unlink(temporary.c_str());
            return false;
        }
        done += std::size_t(put);
    }
    // A plug-in is a program: its execute bits as the linker gives them.
    if (fchmod(fd.get(), 0755) != 0 || close(fd.release()) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zlv-mend-macho INPUT OUTPUT\n");
        return kUsage;
    }
    const std::string input = argv[1], output = argv[2];

    zlv::mend::Bytes image;
    struct stat inputInfo {};
    std::string error;
    if (!ReadFile(input, image, inputInfo, error)) {
        return Complain(input, error, kIoError);
    }
    struct stat outputInfo {};
    if (lstat(output.c_str(), &outputInfo) == 0) {
        if (!S_ISREG(outputInfo.st_mode)) {
            return Complain(output, "is not a regular file (a device, a FIFO, a folder or a link): not replaced",
                            kIoError);
        }
        if (outputInfo.st_dev == inputInfo.st_dev && outputInfo.st_ino == inputInfo.st_ino) {
            return Complain(output, "is the input; the linker's own file is kept as it is", kUsage);
        }
    }

    zlv::mend::MendReport report;
    zlv::mend::Failure failure;
    if (!zlv::mend::MendImage(image, report, failure)) {
        return Complain(input, failure.what, kBadInput);
    }
    if (!WriteFile(output, image, error)) {
        return Complain(output, error, kIoError);
    }
    std::printf("%s: %zu binds and %zu lazy binds made flat lookups, %zu bound to a library, "
                "%zu stub operands rebased\n",
                output.c_str(), report.flatBinds, report.flatLazyBinds, report.libraryBinds, report.textRebases);
    return 0;
}
