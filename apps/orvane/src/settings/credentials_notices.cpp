#include "settings/credentials_notices.hpp"

#include <fmt/format.h>

#include "orvane/platform/config_dir.hpp"

namespace orvane {
namespace {

// The way out when only the store is unreadable: without it, the next start finds no store
// and the dialog saves a new one.
std::string store_start_over(const std::filesystem::path& file) {
    return fmt::format("文件：{}；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥", platform::shown_path(file));
}

// The way out when the sealing key is at fault: the store it sealed goes aside with it, or the
// next start could not read the store under the new key; the sign-in it sealed is gone too.
std::string seal_key_start_over(std::string_view label, const std::filesystem::path& seal_key,
                                const std::filesystem::path& file) {
    return fmt::format("{}{}；如需重新开始，请移走该文件和 {} 后重启 Orvane，再重新登录并保存 API 密钥", label,
                       platform::shown_path(seal_key), platform::shown_path(file));
}

// The way out when the store does not open under its sealing key: the store's bytes or the key
// (a key of the right size that was damaged or replaced) may be at fault, and nothing tells
// which; both go aside, and the sign-in the key sealed is gone too.
std::string store_or_key_start_over(const std::filesystem::path& file, const std::filesystem::path& seal_key) {
    return fmt::format("文件：{}，或其密封密钥 {}；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥",
                       platform::shown_path(file), platform::shown_path(seal_key));
}

std::string store_way_out(const std::filesystem::path& file, const std::filesystem::path& seal_key_in_doubt) {
    return seal_key_in_doubt.empty() ? store_start_over(file) : store_or_key_start_over(file, seal_key_in_doubt);
}

}  // namespace

std::string credentials_unreadable_notice(const std::filesystem::path& file, const std::filesystem::path& seal_key,
                                          const std::filesystem::path& seal_key_in_doubt) {
    if (!seal_key.empty()) {
        return fmt::format("{}。{}", kSealKeyUnusableNotice, seal_key_start_over("文件：", seal_key, file));
    }
    return fmt::format("{}。{}", kCredentialsUnreadableNotice, store_way_out(file, seal_key_in_doubt));
}

std::string credentials_unreadable_notice(const CredentialsStore& store) {
    return credentials_unreadable_notice(store.file(), store.unusable_seal_key(), store.seal_key_in_doubt());
}

std::string key_save_refused_notice(const CredentialsStore& store) {
    if (!store.unusable_seal_key().empty()) {
        return fmt::format("{}。{}", kKeySaveRefusedNotice,
                           seal_key_start_over("密封密钥无法使用：", store.unusable_seal_key(), store.file()));
    }
    return fmt::format("{}。{}", kKeySaveRefusedNotice, store_way_out(store.file(), store.seal_key_in_doubt()));
}

std::optional<std::string> key_save_failed_notice(const IoError& error) {
    if (error.seal_key.empty()) return std::nullopt;
    return fmt::format("{}。文件：{}；如需重新开始，请移走该文件后重启 Orvane，再重新登录并保存 API 密钥",
                       kSealKeyKeptForThisRunNotice, platform::shown_path(error.seal_key));
}

bool is_credentials_unreadable_notice(std::string_view notice) {
    return notice.starts_with(kCredentialsUnreadableNotice) || notice.starts_with(kSealKeyUnusableNotice);
}

}  // namespace orvane
