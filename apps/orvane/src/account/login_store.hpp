// The sealed login store: one file in the configuration folder holding the refresh token, sealed
// for the current user, named after the account service's origin so tokens of different services
// never mix.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "account/account_state.hpp"
#include "orvane/platform/user_seal.hpp"

namespace orvane {

// "auth.dpapi" for the official origin, else "auth-" + the lower-case hex SHA-256 of the origin's
// ASCII serialization + ".dpapi". `base_url` must be absolute.
std::string login_store_file_name(std::string_view base_url);

// Where the store lives and how it is sealed.
struct LoginStoreLocation {
    std::filesystem::path file;
    std::shared_ptr<const platform::UserDataSealer> sealer;
};

// The store for `base_url` in the configuration folder, sealed for the current user.
LoginStoreLocation default_login_store(std::string_view base_url);

// The refresh token, none when there is no file, or an error text: "账户令牌存储损坏" when the
// file is not a token sealed for this user (damaged, or sealed under another key) or the
// unsealed bytes are not UTF-8, the system's text for other read or unseal failures. A file
// sealed while this user had a sealing key that is gone now (moved aside to start over) is
// deleted and reads as none. An empty unsealed content is an empty token, not none.
AccountResult<std::optional<std::string>> load_login_store(const LoginStoreLocation& store);

// Seals `refresh_token` and replaces the file atomically (mode 0600, file and folder flushed),
// creating the folder when missing. A failure leaves the previous file as it was.
AccountStatus save_login_store(const LoginStoreLocation& store, std::string_view refresh_token);

// Deletes the file; a file that does not exist counts as deleted. Any other failure:
// "无法清除安全存储中的登录状态，请重试退出登录".
AccountStatus clear_login_store(const LoginStoreLocation& store);

}  // namespace orvane
