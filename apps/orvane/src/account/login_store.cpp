#include "account/login_store.hpp"

#include <array>
#include <system_error>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "account/account_texts.hpp"
#include "account/official_origins.hpp"
#include "account/service_url.hpp"
#include "orvane/core/atomic_file.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/config_dir.hpp"
#include "settings/file_util.hpp"

namespace orvane {
namespace {

// A sealed refresh token is a few hundred bytes; anything far larger is not our file.
constexpr std::size_t kStoreReadCap = 1024 * 1024;

std::string sha256_hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        panic("SHA-256 is unavailable");
    }
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

}  // namespace

std::string login_store_file_name(std::string_view base_url) {
    const std::optional<std::string> origin = url_origin(base_url);
    if (origin && origin == url_origin(kOfficialAccountOrigin)) return "auth.dpapi";
    return fmt::format("auth-{}.dpapi", sha256_hex(origin.value_or(std::string(base_url))));
}

LoginStoreLocation default_login_store(std::string_view base_url) {
    return LoginStoreLocation{platform::app_config_dir() / login_store_file_name(base_url),
                              std::make_shared<const platform::CurrentUserSealer>()};
}

AccountResult<std::optional<std::string>> load_login_store(const LoginStoreLocation& store) {
    auto sealed = read_file_capped(store.file, kStoreReadCap);
    if (!sealed) {
        if (sealed.error().not_found()) return std::optional<std::string>{};
        return fail(sealed.error().display());
    }
    auto plain = store.sealer->unseal(*sealed);
    if (!plain && plain.error().no_key) {
        // This user has no sealing key any more: it was moved aside to start over, as the key
        // store's notice tells, and nothing it sealed can open again. That is a clean start, not
        // damage: the stale sign-in goes, so a key made later does not find it either.
        (void)clear_login_store(store);
        return std::optional<std::string>{};
    }
    if (!plain) {
        // Bytes that are not a sealed token of this user can never become one again.
        const auto kind = plain.error().kind;
        if (kind == platform::SealError::Kind::InvalidData || kind == platform::SealError::Kind::NotFound) {
            return fail(account_text::owned(account_text::kStoreDamaged));
        }
        return fail(plain.error().display());
    }
    if (!utf8::is_valid(*plain)) return fail(account_text::owned(account_text::kStoreDamaged));
    return std::optional<std::string>(std::move(*plain));
}

AccountStatus save_login_store(const LoginStoreLocation& store, std::string_view refresh_token) {
    if (auto made = make_folders(store.file.parent_path()); !made) return fail(made.error().display());
    auto sealed = store.sealer->seal(refresh_token);
    if (!sealed) return fail(sealed.error().display());
    auto written = replace_file_atomically(store.file, *sealed, ReplaceOptions{.owner_only = true});
    if (!written) return fail(written.error().display());
    return {};
}

AccountStatus clear_login_store(const LoginStoreLocation& store) {
    std::error_code error;
    std::filesystem::remove(store.file, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return fail(account_text::owned(account_text::kStoreClearFailed));
    }
    return {};
}

}  // namespace orvane
