// The Linux sealer, reachable by the layer's own tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "orvane/platform/user_seal.hpp"

namespace orvane::platform {

// The key file is created by the first seal (never by unseal) with O_EXCL
// under a temporary name and published with link(2), so two processes racing to create it end
// up sharing one key. A key file that is not a regular file, belongs to another user, allows
// any group or other access or is not exactly 32 bytes is refused, as is a key folder that
// belongs to another user or that others may write.
class KeyFileSealer final : public UserDataSealer {
public:
    explicit KeyFileSealer(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

    Result<std::string, SealError> seal(std::string_view plain) const override;
    Result<std::string, SealError> unseal(std::string_view sealed) const override;

    const std::filesystem::path& key_file() const { return key_file_; }

private:
    std::filesystem::path key_file_;
};

}  // namespace orvane::platform
