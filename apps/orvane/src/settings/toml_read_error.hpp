// The error of reading our TOML files.
#pragma once

#include <string>

namespace orvane::toml_in {

struct ReadError {
    std::string message;
    std::string display() const { return message; }
};

}  // namespace orvane::toml_in
