// The sealed blob's format, shared by every sealer of this layer: what an implementation that
// keeps its own key (the Linux key file) seals and opens with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <openssl/crypto.h>

#include "orvane/core/result.hpp"
#include "orvane/platform/user_seal.hpp"

namespace orvane::platform::seal_detail {

using Key = MemorySealer::Key;
constexpr std::size_t kKeyBytes = 32;

// Wipes the key bytes when it leaves scope.
struct KeyHolder {
    Key bytes{};
    ~KeyHolder() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

SealError seal_error(SealError::Kind kind, std::string message);

// Fails with Other for inputs of 4 GiB or more.
Status<SealError> check_size(std::string_view input);

// unseal_with_key's text for a blob in the sealed format that does not open under the key.
inline constexpr std::string_view kUnopenedUnderKeyText = "sealed data was not sealed for this user or is damaged";

// The blob of `plain` under `key`, and the plain bytes of a blob (InvalidData when it is damaged
// or was sealed under another key). Any thread.
Result<std::string, SealError> seal_with_key(const Key& key, std::string_view plain);
Result<std::string, SealError> unseal_with_key(const Key& key, std::string_view blob);

}  // namespace orvane::platform::seal_detail
