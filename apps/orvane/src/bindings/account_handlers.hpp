// The account page's handlers on the main window (sign-out, access mode, copy, account refresh
// and sync, history deletion) and the functions that apply the account tasks' results.
//
// Thread contract: handlers and result functions run on the UI thread; the tasks run on their own
// worker threads and reach the window only through one posted result each.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_client.hpp"
#include "account/pending_link.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/command_channel.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"
#include "workers/task_worker.hpp"

namespace orvane {

inline constexpr char kSignedOutText[] = "已退出登录";
inline constexpr char kStopBeforeSwitchingText[] = "先停止翻译，再切换服务方式";
inline constexpr char kSyncingAccountText[] = "正在同步账户与账单…";
inline constexpr char kServiceNotConfiguredStatus[] = "Orvane 服务端尚未配置";
inline constexpr char kNoSavedSignInText[] = "请先登录 Orvane";
inline constexpr std::chrono::milliseconds kToastDuration{2000};
inline constexpr std::chrono::milliseconds kHistoryNoticeDuration{1800};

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
    // Empty: the system's threads and the default runtime.
    workers::ThreadStarter starter;
    workers::RuntimeBuilder runtime;
};

// The shared state created once with the handlers.
struct AccountHandlers : std::enable_shared_from_this<AccountHandlers> {
    explicit AccountHandlers(ui::WeakWindow window_handle, AccountHandlerContext handler_context)
        : window(std::move(window_handle)), context(std::move(handler_context)) {}

    ui::WeakWindow window;
    AccountHandlerContext context;
    // Raised at sign-out (and once more when its result is applied): results of account tasks
    // started before carry an older value and are dropped.
    std::shared_ptr<std::atomic<std::uint64_t>> sign_in_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<std::atomic<std::uint64_t>> binding_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    // The toasts' clearing timers (every copy starts its own) and the history notice's.
    std::vector<std::unique_ptr<ui::UiTimer>> toast_timers;
    std::unique_ptr<ui::UiTimer> history_notice_timer;
};

// The account header from `profile` with the current access mode, service and keys.
void show_account_header(ui::MainWindow& window, const AccountHandlers& handlers, const std::optional<Profile>& profile);

// Handlers (each one upgrades the window first, except the clipboard step of copy_text).
void on_sign_out(AccountHandlers& handlers);
void on_set_access_mode(AccountHandlers& handlers, bool managed);
void on_copy_text(AccountHandlers& handlers, std::string text);
void on_refresh_account(AccountHandlers& handlers);
void on_sync_account(AccountHandlers& handlers);
void on_delete_history_session(AccountHandlers& handlers, std::string_view id);

// Shows `text` as the history page's notice and clears it after 1.8 s when it still shows.
void show_history_notice(ui::MainWindow& window, AccountHandlers& handlers, std::string text);

// Result functions (UI thread).
void apply_sign_out_result(ui::MainWindow& window, AccountHandlers& handlers, std::optional<std::string> error,
                           std::uint64_t expected_generation);
void apply_account_sync_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                               std::uint64_t expected_generation);
void apply_account_refresh_result(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                  std::uint64_t expected_generation);
void apply_periodic_account_refresh(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result);
void apply_startup_account_refresh(ui::MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                   std::uint64_t expected_generation);

// Start-up's account check: clears sign_in_restoring when it ends (at once without a client).
void start_startup_account_refresh(AccountHandlers& handlers);
// The periodic refresh during a managed session; the caller has set refresh_in_flight.
Status<std::string> start_periodic_account_refresh(AccountHandlers& handlers);

// Creates the shared state and registers the six handlers on `window`.
std::shared_ptr<AccountHandlers> install_account_handlers(const std::shared_ptr<ui::MainWindow>& window,
                                                          AccountHandlerContext context);

// Registers one handler of `handlers` for `id` (copy_text, delete_history_session,
// refresh_account, sync_account, sign_out, set_access_mode); false for any other callback.
bool install_account_handler(ui::MainWindow& window, const std::shared_ptr<AccountHandlers>& handlers,
                             ui::CallbackId id);

}  // namespace orvane
