// The account page's handlers on the main window (sign-in by SMS or Google, binding a phone or a
// Google account, cancelling, sign-in methods, recharge, sign-out, access mode, copy, account
// refresh and sync, history deletion) and the functions that apply the account tasks' results.
//
// Thread contract: handlers and result functions run on the UI thread; the tasks run on their own
// worker threads and reach the window only through one posted result each. The attempt state of
// AccountHandlers (cancel slots and flags, challenge ids) is touched on the UI thread only; the
// tasks hold nothing of it but their cancel receivers.
#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_client.hpp"
#include "bindings/fault_texts.hpp"
#include "account/browser.hpp"
#include "account/cancel_race.hpp"
#include "account/pending_link.hpp"
#include "account/recharge_link.hpp"
#include "bindings/passing_toast.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"
#include "workers/task_worker.hpp"

namespace orvane::platform {
class Launcher;
}

namespace orvane {

inline constexpr char kSignedOutText[] = "已退出登录";
inline constexpr char kStopBeforeSwitchingText[] = "先停止翻译，再切换服务方式";
inline constexpr char kSyncingAccountText[] = "正在同步账户与账单…";
inline constexpr char kServiceNotConfiguredStatus[] = "Orvane 服务端尚未配置";
inline constexpr char kNoSavedSignInText[] = "请先登录 Orvane";
inline constexpr char kServiceUnavailableText[] = "Orvane 服务不可用";
inline constexpr char kInvalidPhoneText[] = "请输入有效的手机号";
inline constexpr char kSendingCodeText[] = "正在发送验证码…";
inline constexpr char kRequestCodeFirstText[] = "请先获取验证码";
inline constexpr char kSixDigitCodeText[] = "请输入 6 位数字验证码";
inline constexpr char kVerifyingText[] = "正在验证…";
inline constexpr char kLinkingText[] = "正在绑定…";
inline constexpr char kWaitingForBrowserText[] = "正在等待系统浏览器授权…";
inline constexpr char kSignedInText[] = "登录成功";
// The stored sign-in is kept while the account service cannot check it; the check is retried.
inline constexpr char kAccountServiceRetryingText[] = "账户服务暂不可用，正在重试…";
inline constexpr char kPhoneBoundText[] = "已绑定手机号";
inline constexpr char kGoogleBoundText[] = "已绑定 Google 账号";
inline constexpr char kRechargeLinkExpiredText[] = "充值链接已过期，请重试";
inline constexpr char kBrowserReopenedText[] = "已重新打开浏览器";
inline constexpr std::chrono::milliseconds kHistoryNoticeDuration{1800};
// How long after a recharge page was opened its account is refreshed at the fast pace.
inline constexpr std::chrono::seconds kRechargeFastRefreshWindow{900};
// Start-up's check of a stored sign-in that the account service did not answer usably is tried
// again after this, doubling with every failure up to kLongestRestoreRetry.
inline constexpr std::chrono::seconds kFirstRestoreRetry{2};
inline constexpr std::chrono::seconds kLongestRestoreRetry{30};

// The wait before the check after `failures` checks that the service did not answer usably.
std::chrono::milliseconds restore_retry_delay(unsigned failures);

// What the handlers work with; start-up fills it, tests build it by hand.
struct AccountHandlerContext {
    std::shared_ptr<ui::UiLoop> loop;
    std::optional<AccountClient> account;  // none: the service is not configured
    SharedSettings settings;
    SaveSettings save;
    std::shared_ptr<Guarded<bool>> personal_key_mode;
    SharedProviderIndex provider;
    SharedProviderKeys keys;
    std::optional<SessionCommands> commands;
    std::shared_ptr<SharedArchive> archive;  // null: running without history
    SharedPendingLink pending_link;
    // Shared with the account timers: one account refresh at a time.
    std::shared_ptr<std::atomic<bool>> refresh_in_flight = std::make_shared<std::atomic<bool>>(false);
    // When refresh_account last started a refresh, on the loop's clock; the account timers pace
    // their refreshes from it. UI thread only.
    std::shared_ptr<std::optional<ui::UiLoop::Clock::time_point>> last_refresh =
        std::make_shared<std::optional<ui::UiLoop::Clock::time_point>>();
    // Empty: the system's threads and the default runtime.
    workers::ThreadStarter starter;
    workers::RuntimeBuilder runtime;
    // Opens the browser for the Google flows and the recharge page; null: the system's launcher.
    std::shared_ptr<platform::Launcher> launcher;
    // Wall-clock Unix milliseconds for the links' expiry; empty: the system clock.
    std::function<std::int64_t()> unix_now_ms;
    // Told the account a recharge page was opened for (start-up refreshes that account faster for
    // a while); may be empty.
    std::function<void(const std::string& key)> recharge_started;
    // Told on sign-out that no recharge is pending any more (the faster refresh ends); may be
    // empty.
    std::function<void()> recharge_forgotten;
};

// What a sign-in task hands back: the new account's profile, and the session generation that
// sign-in created, so an unwanted sign-in can be withdrawn without touching a newer one.
struct SignInOutcome {
    AccountResult<Profile> profile;
    std::optional<std::uint64_t> session_generation;
};

// The cancel sender of one running attempt; empty when none runs. UI thread only.
using CancelSlot = std::optional<WatchSender<bool>>;

// The shared state created once with the handlers.
struct AccountHandlers : std::enable_shared_from_this<AccountHandlers> {
    explicit AccountHandlers(ui::WeakWindow window_handle, AccountHandlerContext handler_context)
        : window(std::move(window_handle)), context(std::move(handler_context)), clipboard(clipboard_of(window)) {}

    ui::WeakWindow window;
    AccountHandlerContext context;
    // The window's clipboard, which copy_text fills before it looks for the window.
    ui::MainWindow::ClipboardWriter clipboard;
    // Raised at sign-out (and once more when its result is applied): results of account tasks
    // started before carry an older value and are dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> sign_in_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint64_t>> binding_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Set by cancel_sign_in, cleared when the attempt of that kind starts; read once by the result.
    bool google_sign_in_cancel_requested = false;
    bool sms_sign_in_cancel_requested = false;
    // The running attempts' cancel senders (the SMS code request and verification share one slot,
    // so do the phone binding's code request and verification).
    CancelSlot google_sign_in_cancel;
    CancelSlot sms_sign_in_cancel;
    CancelSlot google_binding_cancel;
    CancelSlot phone_binding_cancel;
    // The challenge ids of the last sign-in and phone-binding codes sent.
    std::optional<std::string> sms_challenge;
    std::optional<std::string> binding_challenge;
    // The toasts' clearing timers (every copy starts its own) and the history notice's.
    std::vector<std::unique_ptr<ui::UiTimer>> toast_timers;
    std::unique_ptr<ui::UiTimer> history_notice_timer;
    // Start-up's check of the stored sign-in: whether it still runs (sign_in_restoring shows it),
    // how many checks the account service did not answer usably, and the timer of the next one.
    bool restoring = false;
    unsigned restore_failures = 0;
    std::unique_ptr<ui::UiTimer> restore_retry_timer;
    // The account status texts the account tasks write for themselves, each taken away by its
    // own good news (take_own_status_away): the sync's progress, the start-up check's reason and
    // the sign-in methods' failure. An answer written over one of them since stays until the
    // user's next press. The syncs still running: the last one to end takes its progress away.
    std::optional<std::string> sync_status;
    unsigned syncs_running = 0;
    std::optional<std::string> restore_status;
    std::optional<std::string> sign_in_methods_status;
    // The sign-in methods could not be loaded while a stored sign-in was being restored.
    bool sign_in_methods_wanted_after_restore = false;

private:
    static ui::MainWindow::ClipboardWriter clipboard_of(const ui::WeakWindow& handle) {
        const std::shared_ptr<ui::MainWindow> live = handle.upgrade();
        return live ? live->clipboard_writer() : ui::MainWindow::ClipboardWriter{};
    }
};

// The account header from `profile` with the current access mode, service and keys.
void show_account_header(ui::MainWindow& window, const AccountHandlers& handlers, const std::optional<Profile>& profile);
// After a sign-in was installed or restored: when it could not be written to the sealed store
// (AccountClient::login_in_memory_only), the notice kLoginNotSavedNotice, beside a failed
// settings save the notice line already tells (login_not_saved_notice).
void say_if_login_not_saved(ui::MainWindow& window, const AccountHandlers& handlers);
// A sign-in whose tokens were stored but whose profile did not load (`cause`): it is kept and
// restored as a stored sign-in is at start-up (the landing page's restore notice, the check
// and its retries).
void restore_kept_sign_in(ui::MainWindow& window, AccountHandlers& handlers, std::string_view cause);

// Handlers (each one upgrades the window first, except the clipboard step of copy_text).
void on_sign_out(AccountHandlers& handlers);
void on_set_access_mode(AccountHandlers& handlers, bool managed);
void on_copy_text(AccountHandlers& handlers, std::string text);
void on_refresh_account(AccountHandlers& handlers);
void on_sync_account(AccountHandlers& handlers);
void on_delete_history_session(AccountHandlers& handlers, std::string_view id);
void on_send_sign_in_sms_code(AccountHandlers& handlers);
void on_verify_sign_in_sms_code(AccountHandlers& handlers);
void on_send_binding_sms_code(AccountHandlers& handlers);
void on_verify_binding_sms_code(AccountHandlers& handlers);
void on_cancel_sign_in(AccountHandlers& handlers);
void on_load_sign_in_methods(AccountHandlers& handlers);
void on_start_google_sign_in(AccountHandlers& handlers);
void on_start_google_binding(AccountHandlers& handlers);
void on_begin_phone_binding(AccountHandlers& handlers);
void on_cancel_binding(AccountHandlers& handlers);
void on_start_recharge(AccountHandlers& handlers);
void on_reopen_browser(AccountHandlers& handlers);
void on_open_venue_recharge(AccountHandlers& handlers);

// The number an SMS code goes to, from the prefix and number fields (format_phone_number); none
// unless it is "+" and 8 to 15 ASCII digits, the first not "0".
std::optional<std::string> sms_phone_number(std::string_view number, std::string_view prefix);
// The typed code without white space around it (Unicode, the ideographic space included) when it
// is exactly six ASCII digits.
std::optional<std::string> six_digit_code(std::string_view typed);
// The sent-code status line of a receipt ("绑定验证码已发送至 …" for a binding code).
std::string sms_sent_text(const SmsSendResponse& receipt, bool binding);

// Shows `text` as the history page's notice and clears it after 1.8 s when it still shows.
void show_history_notice(ui::MainWindow& window, AccountHandlers& handlers, ui::BilingualText text);

// Result functions (UI thread).
void apply_sign_out_result(ui::MainWindow& window, AccountHandlers& handlers, std::optional<std::string> error,
                           std::uint64_t expected_generation);
void apply_account_sync_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                               std::uint64_t expected_generation);
// Posted by the account sync while it runs: the header shows the cached profile when it is
// still the account of `expected_user_id` and no sign-in or sign-out came in between.
void refresh_account_header_from_cache(AccountHandlers& handlers, std::uint64_t expected_generation,
                                       std::string_view expected_user_id);
void apply_account_refresh_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                  std::uint64_t expected_generation);
void apply_periodic_account_refresh(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result);
// Start-up's check of the stored sign-in. A check the account service did not answer usably (no
// answer, a 5xx answer, an unreadable one) while the stored sign-in is still held leaves
// sign_in_restoring set, shows kAccountServiceRetryingText as the account status and tries again
// after restore_retry_delay (the cause goes to the log as "ORVANE_AUTH restore_retry in_ms=N
// error=\"TEXT\""); any other outcome ends the restoring.
void apply_startup_account_refresh(ui::MainWindow& window, AccountHandlers& handlers,
                                   CheckedAccountResult<Profile> result, std::uint64_t expected_generation);

void apply_google_login_result(ui::MainWindow& window, AccountHandlers& handlers, SignInOutcome outcome,
                               std::uint64_t expected_generation);
void apply_sms_login_result(ui::MainWindow& window, AccountHandlers& handlers, SignInOutcome outcome,
                            std::uint64_t expected_generation);
void apply_sms_code_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<SmsSendResponse> result,
                           std::uint64_t expected_generation);
void apply_binding_code_result(ui::MainWindow& window, AccountHandlers& handlers,
                               AccountResult<SmsSendResponse> result, std::uint64_t expected_binding,
                               std::uint64_t expected_generation);
void apply_phone_binding_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                std::uint64_t expected_binding, std::uint64_t expected_generation);
void apply_google_binding_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                 std::uint64_t expected_binding, std::uint64_t expected_generation);
void apply_auth_capabilities_result(ui::MainWindow& window, AccountHandlers& handlers,
                                    AccountResult<AuthCapabilities> result, std::uint64_t expected_generation);
// `purpose`: 1 opens the page's venue part, 0 the plain page.
void apply_recharge_intent_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<RechargeLink> result,
                                  std::uint64_t expected_generation, const std::string& expected_user, int purpose);

// Start-up's account check: clears sign_in_restoring when it ends (at once without a client);
// see apply_startup_account_refresh for a service that does not answer.
void start_startup_account_refresh(AccountHandlers& handlers);
// The periodic refresh during a managed session; the caller has set refresh_in_flight.
Status<std::string> start_periodic_account_refresh(AccountHandlers& handlers);

// Creates the shared state and registers every account handler on `window`.
std::shared_ptr<AccountHandlers> install_account_handlers(const std::shared_ptr<ui::MainWindow>& window,
                                                          AccountHandlerContext context);

// Registers one handler of `handlers` for `id` (one of account_handler_callbacks()); false for
// any other callback.
bool install_account_handler(ui::MainWindow& window, const std::shared_ptr<AccountHandlers>& handlers,
                             ui::CallbackId id);
// The callbacks the account handlers serve.
std::span<const ui::CallbackId> account_handler_callbacks();

}  // namespace orvane
