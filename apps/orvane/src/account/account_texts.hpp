// The texts the account client hands to the user. Each is a whole message, shown unchanged (the UI
// maps it to English through its runtime texts).
#pragma once

#include <string>
#include <string_view>

namespace orvane::account_text {

inline constexpr std::string_view kStateUnavailable = "账户状态不可用";
inline constexpr std::string_view kSignInFirst = "请先登录 Orvane";
inline constexpr std::string_view kSignInSwitched = "账号已切换，绑定已停止";
inline constexpr std::string_view kServerUrlInvalid = "ORVANE_SERVER_URL 无效";
inline constexpr std::string_view kOfficialServiceOnly = "正式客户端仅信任官方 Orvane 服务；自定义地址仅限开发构建";
inline constexpr std::string_view kHttpsRequired = "Orvane 服务必须使用 HTTPS；本机 loopback 例外仅限开发构建";
inline constexpr std::string_view kServiceUrlInvalid = "服务地址无效";
inline constexpr std::string_view kServicePageUrlInvalid = "服务网页地址无效";
inline constexpr std::string_view kServerUnreachable = "Orvane 服务端不可达";
inline constexpr std::string_view kInvalidServiceData = "服务返回的数据无效";
// Followed by what the status means to the user: "登录被拒绝" (401), "访问被拒绝" (403), "请求过于频繁"
// (429), else "服务错误 " and the code; the status line itself goes to the log only.
inline constexpr std::string_view kRequestFailedPrefix = "服务请求失败：";
inline constexpr std::string_view kPhoneBelongsToAnotherAccount =
    "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。";
inline constexpr std::string_view kRequestNotRepeatable = "登录请求无法重试";
inline constexpr std::string_view kStoreDamaged = "账户令牌存储损坏";
// A damaged store holds no sign-in: the user is signed out, and signing in again replaces it.
inline constexpr std::string_view kStoreDamagedSignedOut = "账户令牌存储损坏；登录已失效，请重新登录";
inline constexpr std::string_view kStoreClearFailed = "无法清除安全存储中的登录状态，请重试退出登录";
inline constexpr std::string_view kLoginFailed = "登录失败";
inline constexpr std::string_view kServiceVersionInvalid = "服务版本信息无效";
inline constexpr std::string_view kClientVersionInvalid = "客户端版本信息无效";
inline constexpr std::string_view kClientIncompatible = "客户端版本与 Orvane 服务不兼容，请更新客户端";
inline constexpr std::string_view kSignInChangedDuringRequest = "登录状态已改变";
inline constexpr std::string_view kBindingResultDiscarded = "账号已切换，绑定结果未生效";
inline constexpr std::string_view kRevocationUnconfirmed = "服务端撤销尚未确认，请联网后重试退出登录";
inline constexpr std::string_view kGoogleBindingNotVisible = "Google 绑定尚未生效，请刷新账户后确认";
inline constexpr std::string_view kSignInCancelled = "登录已取消";
inline constexpr std::string_view kBindingCancelled = "绑定已取消";
inline constexpr std::string_view kGoogleAuthorizationFailed = "Google 授权失败";
// Followed by why the service's sign-in methods could not be read ("Orvane 服务端不可达", ...).
inline constexpr std::string_view kSignInMethodsUnavailablePrefix = "无法获取登录方式：";
inline constexpr std::string_view kSignInCallbackInvalid = "登录回调无效";
inline constexpr std::string_view kSignInTimedOut = "登录超时，请返回 App 重新开始 Google 登录";
inline constexpr std::string_view kBindingTimedOut = "绑定超时，请返回 App 重试";
inline constexpr std::string_view kCallbackAcceptFailed = "无法接收本机登录回调";
inline constexpr std::string_view kGoogleIdentityConflict = "该 Google 账号已绑定到其他 Orvane 账号，当前账号未改动";
inline constexpr std::string_view kReauthenticationRequired = "请重新登录 Orvane 后再绑定新的登录方式";
inline constexpr std::string_view kGoogleBindingDenied = "Google 授权失败，账号未绑定";
inline constexpr std::string_view kBindingCallbackInvalid = "绑定回调无效";
inline constexpr std::string_view kGoogleBindingUnconfirmed = "绑定未确认";
inline constexpr std::string_view kPhoneBindingUnconfirmed = "绑定未确认，请重试";
inline constexpr std::string_view kRechargeUrlInvalid = "充值网页地址无效";
inline constexpr std::string_view kRechargeSourceMissing = "充值链接缺少账号来源，请重试";
inline constexpr std::string_view kAccountSwitchedRetry = "账号已切换，请重试";

// An owned copy of one of the texts above, as an operation returns it.
inline std::string owned(std::string_view text) { return std::string(text); }

}  // namespace orvane::account_text
