// What the window's notice line says about a key store this run cannot use: which file is at
// fault and how to start over without it. The texts are stored in Chinese and shown through the
// runtime localizer. Paths are written as platform::shown_path gives them ("~/…" below the home
// folder), so the file's name at their end fits the status row.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/credentials.hpp"
#include "settings/io_error.hpp"

namespace orvane {

inline constexpr char kCredentialsUnreadableNotice[] = "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥";
inline constexpr char kSealKeyUnusableNotice[] = "本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件";
inline constexpr char kKeySaveRefusedNotice[] = "凭据文件读取失败，未写入新密钥";
inline constexpr char kSealKeyKeptForThisRunNotice[] = "密封密钥无法使用，新密钥仅本次运行可用";

// The start-up's notice for a store that could not be read. When its sealing key is at fault:
// kSealKeyUnusableNotice, "。文件：KEY；如需重新开始，请移走该文件和 FILE 后重启 Orvane，再重新登录并
// 保存 API 密钥" (everything the old key sealed stays closed, the sign-in too); otherwise
// kCredentialsUnreadableNotice, "。文件：FILE；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API
// 密钥"; or, when the file does not open under its sealing key (which may then be what changed),
// "。文件：FILE，或其密封密钥 KEY；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥".
std::string credentials_unreadable_notice(const CredentialsStore& store);
std::string credentials_unreadable_notice(const std::filesystem::path& file,
                                          const std::filesystem::path& seal_key = {},
                                          const std::filesystem::path& seal_key_in_doubt = {});

// The key handler's refusal while the store could not be read: kKeySaveRefusedNotice, then the
// same way out as the start-up's notice ("。文件：FILE；…" or "。密封密钥无法使用：KEY；…和 FILE…").
std::string key_save_refused_notice(const CredentialsStore& store);

// For a save that failed because of the sealing key: kSealKeyKeptForThisRunNotice, "。文件：KEY；
// 如需重新开始，请移走该文件后重启 Orvane，再重新登录并保存 API 密钥". None for any other failure.
std::optional<std::string> key_save_failed_notice(const IoError& error);

// Whether `notice` is one of the start-up's notices about an unusable key store.
bool is_credentials_unreadable_notice(std::string_view notice);

}  // namespace orvane
