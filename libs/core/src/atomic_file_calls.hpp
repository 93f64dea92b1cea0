// The system calls of a file replacement whose rare failures a test cannot provoke on a healthy
// disk (a write that accepts nothing, a folder that cannot be flushed). Tests swap them for the
// duration of a case; nothing else touches them.
#pragma once

#include <cstddef>

namespace orvane::file_detail {

// The system's own contract: bytes written, or -1 with errno set; 0, or -1 with errno set.
struct ReplaceCalls {
    std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
};

// The calls in use: the platform's write and flush unless a test swapped them. Not thread-safe
// to swap.
ReplaceCalls& replace_calls();

}  // namespace orvane::file_detail
