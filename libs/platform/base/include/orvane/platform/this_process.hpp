// This process as the operating system knows it: its id, its program file, its threads' names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orvane::platform {

std::uint32_t current_process_id() noexcept;

// The running program's file; empty with `error` set when the system cannot say.
std::filesystem::path running_program_path(std::error_code& error);

// The file name of the program called `name` on this system: `name` itself on Linux, with the
// executable suffix where the system has one (".exe" on Windows). Any thread.
std::filesystem::path program_file_name(std::string_view name);

// Names the calling thread for debuggers and process listings. The caller fits the name to the
// system's limit (15 bytes on Linux); a longer one is left unset.
void set_os_thread_name(const std::string& name) noexcept;

// Gives each standard stream (input, output, error) that the starter left closed the null
// device, opened for reading only: reads see the end and writes fail (EBADF), as on a closed
// stream, but no file this program opens later can take the stream's number and receive what
// was meant for the stream. Call first in main, before anything opens a file.
void keep_standard_streams_reserved() noexcept;

}  // namespace orvane::platform
