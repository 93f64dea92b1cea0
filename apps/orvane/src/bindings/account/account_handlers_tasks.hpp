// What the account handler files share: starting one account task whose result is applied on
// the UI thread, and the small readers of the handlers' state.
//
// Thread contract: UI thread, except the tasks themselves (their own worker threads).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "account/account_snapshot.hpp"
#include "bindings/account/account_handlers.hpp"

namespace orvane::account_tasks {

using ProfileResult = AccountResult<Profile>;
using ProfileCheck = CheckedAccountResult<Profile>;
using SignOutOutcome = std::optional<std::string>;

inline std::optional<Profile> snapshot_of(const AccountHandlers& handlers) {
    if (!handlers.context.account) return std::nullopt;
    return account_snapshot(*handlers.context.account);
}

// The signed-in account's key (its user id); empty when signed out.
inline std::string account_key_of(const AccountHandlers& handlers) {
    std::optional<Profile> profile = snapshot_of(handlers);
    return profile ? std::move(profile->user.id) : std::string();
}

inline std::uint64_t current_generation(const AccountHandlers& handlers) { return handlers.sign_in_generation->load(); }

inline std::shared_ptr<AccountHandlers> shared_of(AccountHandlers& handlers) {
    // The handlers always live in a shared_ptr (install_account_handlers); tasks hold it.
    return handlers.shared_from_this();
}

// Writes `text` on the account status line as a task's own (`own` remembers it).
inline void show_own_status(ui::MainWindow& window, std::optional<std::string>& own, std::string text) {
    window.set_account_status_text(text);
    own = std::move(text);
}

// Takes the task's own text off the account status line, but only while the line still shows
// it: the answer to a press written there since is the user's to read.
inline void take_own_status_away(ui::MainWindow& window, std::optional<std::string>& own) {
    if (own && window.get_account_status_text() == *own) window.set_account_status_text("");
    own.reset();
}

// The failure form of a task's result carrying `text`.
template <class R>
R failed_result(std::string text) {
    if constexpr (std::is_same_v<R, SignOutOutcome>) {
        return SignOutOutcome(std::move(text));
    } else if constexpr (std::is_same_v<R, SignInOutcome>) {
        return SignInOutcome{fail(std::move(text)), std::nullopt};
    } else if constexpr (std::is_same_v<R, ProfileCheck>) {
        return ProfileCheck(fail(AccountFailure{std::move(text), false}));
    } else {
        return R(fail(std::move(text)));
    }
}

// Starts one account task whose result `apply` takes on the UI thread with the live window. A
// thread that cannot start posts the failure form with "failed to spawn thread: …" instead, so
// the result function clears what the handler set.
template <class R>
void start_account_task(const std::shared_ptr<AccountHandlers>& handlers,
                        std::function<boost::asio::awaitable<R>()> task,
                        std::function<void(ui::MainWindow&, AccountHandlers&, R)> apply) {
    workers::TaskJob<R> job;
    job.task = std::move(task);
    job.failure = [](std::string text) { return failed_result<R>(std::move(text)); };
    job.loop = handlers->context.loop;
    job.window = handlers->window;
    job.apply = [handlers, apply = std::move(apply)](ui::MainWindow& window, R result) {
        apply(window, *handlers, std::move(result));
    };
    job.runtime = handlers->context.runtime;
    job.starter = handlers->context.starter;
    workers::start_task_worker(std::move(job));
}

// Withdraws a sign-in nobody wants any more (cancelled, or overtaken by a sign-out), on the
// service and locally; a newer sign-in is left alone. Its outcome is not shown.
void withdraw_unwanted_sign_in(AccountHandlers& handlers, std::optional<std::uint64_t> session_generation);

// The launcher of the browser flows (the system's, made on first use, when none was given).
std::shared_ptr<platform::Launcher> launcher_of(AccountHandlers& handlers);

// Takes the attempt's cancel sender out of `slot`, signals the cancel and drops it (which
// closes the attempt's watch). False when the slot was empty.
bool cancel_attempt(CancelSlot& slot);

// A fresh cancel watch: its sender goes into `slot` (dropping the previous attempt's), its
// receiver to the task.
CancelReceiver new_attempt(CancelSlot& slot);

}  // namespace orvane::account_tasks
