// The Linux implementation of this process's calls.
#include "orvane/platform/this_process.hpp"

#include <pthread.h>
#include <unistd.h>

namespace orvane::platform {

std::uint32_t current_process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

std::filesystem::path running_program_path(std::error_code& error) {
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path program_file_name(std::string_view name) { return std::filesystem::path(std::string(name)); }

void set_os_thread_name(const std::string& name) noexcept { pthread_setname_np(pthread_self(), name.c_str()); }

}  // namespace orvane::platform
