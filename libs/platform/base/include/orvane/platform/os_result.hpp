// The result of a call into the operating system.
#pragma once

#include <expected>

namespace orvane::platform {

// The value, or the errno value of the failure (ENOENT, EEXIST, ...).
template <class T>
using OsResult = std::expected<T, int>;

}  // namespace orvane::platform
