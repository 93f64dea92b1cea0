// The Linux implementation of this process's calls.
#include "orvane/platform/this_process.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform {

std::uint32_t current_process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

std::filesystem::path running_program_path(std::error_code& error) {
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path program_file_name(std::string_view name) { return std::filesystem::path(std::string(name)); }

void set_os_thread_name(const std::string& name) noexcept { pthread_setname_np(pthread_self(), name.c_str()); }

void keep_standard_streams_reserved() noexcept {
    for (int stream = 0; stream <= 2; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, normally the stream's own.
        const int fd = ::open("/dev/null", O_RDONLY);
        if (fd < 0 || fd == stream) continue;
        ::dup2(fd, stream);
        ::close(fd);
    }
}

}  // namespace orvane::platform
