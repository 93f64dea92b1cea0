// Whether a session start may go ahead once the account's current profile is in hand: the service
// must be one the Orvane service bills, then either the user's own key is configured or the
// account's balance covers one reservation window at the model's price. Pure; no I/O.
#pragma once

#include <optional>
#include <string_view>

#include "orvane/api/account_records.hpp"
#include "orvane/api/provider_kind.hpp"

namespace orvane {

namespace admission_text {
inline constexpr std::string_view kPriceUnavailable = "所选模型价格暂不可用";
inline constexpr std::string_view kPersonalKeyMissing = "请配置个人密钥";
inline constexpr std::string_view kInsufficientBalance = "余额不足";
inline constexpr std::string_view kTranslationStopped = "翻译已停止";
// Before a refusal whose cause is the profile check with the account service: the check's own
// text follows (the service unreachable, its error, a refused sign-in).
inline constexpr std::string_view kAccountCheckFailedPrefix = "账户服务校验失败：";
}  // namespace admission_text

struct AdmissionRequest {
    ProviderKind kind = ProviderKind::DoubaoAst;
    // The user's own API key is used instead of the Orvane service's.
    bool personal_access = false;
    bool personal_key_present = false;
    // The session was told to close before the decision.
    bool stopped = false;
};

// None when the start is admitted, else the text that refuses it.
std::optional<std::string_view> admission_refusal(const Profile& profile, const AdmissionRequest& request);

}  // namespace orvane
