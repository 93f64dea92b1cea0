// The standard streams of this process, closed by hand and given back afterwards.
#include "orvane/platform/this_process.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

bool is_null_device(int fd) {
    struct stat of_fd {};
    struct stat of_null {};
    return ::fstat(fd, &of_fd) == 0 && ::stat("/dev/null", &of_null) == 0 && of_fd.st_rdev == of_null.st_rdev &&
           S_ISCHR(of_fd.st_mode);
}

TEST(KeepStandardStreamsReserved, AClosedStreamGetsTheNullDeviceThatNoWriteGoesTo) {
    struct Case {
        const char* name;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"standard input", {0}},
        {"standard output", {1}},
        {"standard error", {2}},
        {"output and error", {1, 2}},
        {"all three", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int saved[3];
        for (int fd = 0; fd < 3; ++fd) saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
        for (const int fd : c.closed) ::close(fd);

        keep_standard_streams_reserved();
        // The next file opened does not take a standard stream's number.
        const int next = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
        struct Seen {
            bool open;
            bool null;
            int mode;
            long written;
            int error;
        } seen[3];
        for (int fd = 0; fd < 3; ++fd) {
            const int flags = ::fcntl(fd, F_GETFL);
            errno = 0;
            const char byte = 'x';
            const long written = fd == 0 ? 0 : static_cast<long>(::write(fd, &byte, 1));
            seen[fd] = {flags != -1, is_null_device(fd), flags & O_ACCMODE, written, errno};
        }

        for (int fd = 0; fd < 3; ++fd) {
            ::dup2(saved[fd], fd);
            ::close(saved[fd]);
        }
        ::close(next);
        EXPECT_GT(next, 2);
        for (const int fd : c.closed) {
            SCOPED_TRACE(fd);
            EXPECT_TRUE(seen[fd].open);
            EXPECT_TRUE(seen[fd].null);
            EXPECT_EQ(seen[fd].mode, O_RDONLY);
            if (fd != 0) {
                EXPECT_EQ(seen[fd].written, -1);
                EXPECT_EQ(seen[fd].error, EBADF);
            }
        }
    }
}

TEST(KeepStandardStreamsReserved, OpenStreamsAreLeftAlone) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int saved = ::fcntl(1, F_DUPFD_CLOEXEC, 10);
    ::dup2(ends[1], 1);
    keep_standard_streams_reserved();
    const char byte = 'y';
    const auto written = ::write(1, &byte, 1);
    ::dup2(saved, 1);
    ::close(saved);
    EXPECT_EQ(written, 1);
    char got = 0;
    EXPECT_EQ(::read(ends[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace orvane::platform
