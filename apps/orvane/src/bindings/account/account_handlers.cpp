/*
 * Answers the window's account callbacks: sign-out, access mode, account refresh and sync, copying
 * text and deleting a history record, and also runs the start-up check of a stored sign-in.
 * Account work is handed to start_account_task together with a closure that passes the result to
 * an apply function. Most of these closures carry the sign-in generation read at the start, and
 * the apply function drops the result when the counter has moved on, so an answer for a former
 * sign-in cannot change the window. The in-flight flag and the count of running syncs are settled
 * before any such test.
 */
#include "bindings/account/account_handlers.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "account/account_texts.hpp"
#include "bindings/account/account_handlers_tasks.hpp"
#include "bindings/fault_texts.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/core/log.hpp"
#include "bindings/history/archive_notices.hpp"
#include "bindings/history/history.hpp"
#include "engine/engine_ui.hpp"
#include "orvane/ui/list_model.hpp"
#include "startup/initial_window.hpp"
#include "startup/status_texts.hpp"

namespace orvane {

namespace {

using ui::MainWindow;
using namespace account_tasks;

// The cached profile when it belongs to the same user as the task's (it may be newer), else the
// task's own.
Profile freshest_profile(const AccountHandlers& handlers, Profile fetched) {
    // The account's cache is read when the result is applied, not when the task began, so a
    // profile stored in the meantime wins over the fetched one. The id test keeps a cached profile
    // of a different user from replacing the result.
    std::optional<Profile> cached = snapshot_of(handlers);
    if (cached && cached->user.id == fetched.user.id) return std::move(*cached);
    return fetched;
}

// The client is captured by value, so the task holds no reference to the handlers. The capture
// lives in the lambda object and not in the coroutine's frame, so the returned function has to
// stay alive until the coroutine has finished.
std::function<boost::asio::awaitable<ProfileResult>()> profile_task(const AccountClient& client) {
    return [client]() -> boost::asio::awaitable<ProfileResult> { co_return co_await load_account_profile(client); };
}

std::function<boost::asio::awaitable<ProfileCheck>()> checked_profile_task(const AccountClient& client) {
    return [client]() -> boost::asio::awaitable<ProfileCheck> {
        co_return co_await load_account_profile_checked(client);
    };
}

// The start-up check has ended: the landing page's restore notice goes.
void end_restore(MainWindow& window, AccountHandlers& handlers) {
    window.set_sign_in_restoring(false);
    handlers.restoring = false;
    // A later restore starts again from the shortest retry delay.
    handlers.restore_failures = 0;
    handlers.restore_retry_timer.reset();
    // The sign-in form is shown anew (unless the restore signed the user in): it asks for the
    // methods that could not be loaded meanwhile.
    if (std::exchange(handlers.sign_in_methods_wanted_after_restore, false)) on_load_sign_in_methods(handlers);
}

// The account service did not answer the check of a stored sign-in: the sign-in is kept and
// shown as being restored, and the check runs again later. False when it cannot be retried (no
// UI loop), so the caller ends the restoring.
bool retry_restore_later(MainWindow& window, AccountHandlers& handlers, std::string_view cause) {
    if (!handlers.context.loop) return false;
    // The delay is worked out before the count goes up, so the first failure waits exactly
    // kFirstRestoreRetry and the second twice that, within the limit.
    const std::chrono::milliseconds delay = restore_retry_delay(handlers.restore_failures);
    ++handlers.restore_failures;
    log_linef(LogStream::Err, "ORVANE_AUTH", "restore_retry in_ms={} error=\"{}\"", delay.count(),
              redact_secrets(cause));
    show_own_status(window, handlers.restore_status, kAccountServiceRetryingText);
    // The handlers own this timer, so its closure holds them only weakly; a strong pointer could
    // make the two keep each other alive. The retry goes through the normal start function, which
    // reads the sign-in generation afresh.
    handlers.restore_retry_timer =
        handlers.context.loop->start_single_shot(delay, [weak = std::weak_ptr<AccountHandlers>(shared_of(handlers))] {
            if (const std::shared_ptr<AccountHandlers> live = weak.lock()) start_startup_account_refresh(*live);
        });
    return true;
}

// Sends Stop for both directions whether or not they are running. The results are ignored on
// purpose, since the callers go on with their own state changes either way; without a command
// channel nothing is sent.
void stop_both_directions(const AccountHandlers& handlers) {
    if (!handlers.context.commands) return;
    (void)handlers.context.commands->send_stop(Direction::Speak);
    (void)handlers.context.commands->send_stop(Direction::Listen);
}

}  // namespace

// Each choice is copied in a statement of its own, so its lock is released before the next is
// taken and none is held while the header is updated. A choice the context does not provide falls
// back to managed access, provider 0 or empty keys.
void show_account_header(MainWindow& window, const AccountHandlers& handlers, const std::optional<Profile>& profile) {
    const AccountHandlerContext& context = handlers.context;
    const bool personal = context.personal_key_mode ? *lock_recovering(*context.personal_key_mode, "access mode") : false;
    const int provider = context.provider ? *lock_recovering(*context.provider, "provider choice") : 0;
    const ProviderKeys keys = context.keys ? *lock_recovering(*context.keys, "provider keys") : ProviderKeys{};
    update_account_header(window, profile, personal, provider, keys);
}

// Clears the local state of the sign-in at once and only then starts the account client's
// sign-out, whose result arrives later in apply_sign_out_result. The generation is raised before
// the cleanup, so answers of tasks already running are out of date from that moment.
void on_sign_out(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    window->cancel_audio_preparation();
    // The recharge that was pending and the link kept for it belong to the account signing out.
    if (handlers.context.recharge_forgotten) handlers.context.recharge_forgotten();
    if (handlers.context.pending_link) {
        if (auto link = handlers.context.pending_link->lock()) (*link)->reset();
    }
    // fetch_add returns the old value, so the added one gives the new generation: a counter at 7
    // becomes 8 and expected is 8. The sign-out result is applied only while the counter is still
    // 8, which a further sign-out, for example, would end.
    const std::uint64_t expected = handlers.sign_in_generation->fetch_add(1) + 1;
    handlers.binding_generation->fetch_add(1);
    // Running bindings stop; running sign-ins are dropped through the generation.
    handlers.binding_challenge.reset();
    cancel_attempt(handlers.google_binding_cancel);
    cancel_attempt(handlers.phone_binding_cancel);
    stop_both_directions(handlers);
    // Read before the next line clears it, because the decision about the status and notice texts
    // below depends on it.
    const bool was_translating = window->get_translating();
    window->set_translating(false);
    // Nothing of a meeting stays for the sign-in page that follows, which shows the window's
    // notice line: a failed or refused session's status, its notice and its cause go with the
    // account, and the page is idle again.
    const std::string status = window->get_status_text();
    // A failed session is recognised by its status text alone, so a change of wording where these
    // texts are set has to be made here too. With no translation running, any other status stays,
    // and so does its notice.
    if (was_translating || status == kConnectionFailedText || status == kAccessCheckFailedText || status == "配置错误") {
        window->set_status_text(kIdleStatusText);
        window->set_notice_text("");
    }
    window->set_meeting_failure_cause(0);
    window->set_google_binding_busy(false);
    window->set_sms_busy(false);
    window->set_sign_in_step(0);
    window->set_sign_in_open(false);
    window->set_recharge_url("");
    if (window->get_venue_running()) window->invoke_abort_venue_session();
    // The cleanup above is done even when no account service is configured; only the client's own
    // sign-out needs one.
    if (!handlers.context.account) return;
    const AccountClient client = *handlers.context.account;
    start_account_task<SignOutOutcome>(
        shared_of(handlers),
        [client]() -> boost::asio::awaitable<SignOutOutcome> {
            AccountStatus status = co_await client.sign_out();
            // An empty outcome means success; otherwise it holds the error text to show.
            if (status) co_return std::nullopt;
            co_return SignOutOutcome(std::move(status.error()));
        },
        [expected](MainWindow& w, AccountHandlers& h, SignOutOutcome error) {
            apply_sign_out_result(w, h, std::move(error), expected);
        });
}

// The cached profile, not the error, decides what the user sees. With a profile still present the
// user counts as signed in: an error is shown in the opened settings, and without one the window
// is left as it is. With no profile the header is cleared even if an error came back, and that
// error goes to the notice line.
void apply_sign_out_result(MainWindow& window, AccountHandlers& handlers, std::optional<std::string> error,
                           std::uint64_t expected_generation) {
    if (current_generation(handlers) != expected_generation) return;
    // The second raise drops the results of tasks that were started while the sign-out was running
    // and so took its generation. In the example of 7 and 8 above, the counter now stands at 9.
    handlers.sign_in_generation->fetch_add(1);
    const std::optional<Profile> profile = snapshot_of(handlers);
    if (profile) {
        if (!error) return;
        window.set_settings_tab(3);
        window.set_settings_open(true);
        window.set_account_status_text(*error);
        return;
    }
    show_account_header(window, handlers, std::nullopt);
    if (error) {
        window.set_notice_text(*error);
    } else {
        window.set_account_status_text(kSignedOutText);
    }
}

// Switches between managed access and the user's own key, and refuses while a translation or a
// venue session is running. The choice is saved first; the shared mode, the directions and the
// header change only after that, so a failed save leaves the previous mode in force.
void on_set_access_mode(AccountHandlers& handlers, bool managed) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (window->get_translating() || window->get_venue_running()) {
        window->set_notice_text(kStopBeforeSwitchingText);
        return;
    }
    AccountHandlerContext& context = handlers.context;
    if (context.settings) {
        auto guard = lock_settings(*context.settings);
        // The change is made on a copy, and the shared settings take it over only once the save
        // has succeeded. The guard is held throughout, so no other holder of this lock can change
        // the settings between the copy and the assignment, where its change would be overwritten.
        Settings changed = *guard;
        changed.access_mode = managed ? "managed" : "personal_key";
        changed.access_mode_user_selected = true;
        const SaveSettings& save = context.save ? context.save : default_settings_saver();
        if (auto saved = save(changed); !saved) {
            window->set_notice_text("保存设置失败：" + settings_save_fault_text(saved.error()));
            return;
        }
        *guard = std::move(changed);
    }
    // The stored flag is the opposite of the argument: managed true stores false. The settings
    // guard has already gone out of scope here, so the two locks are not held together.
    if (context.personal_key_mode) *lock_recovering(*context.personal_key_mode, "access mode") = !managed;
    stop_both_directions(handlers);
    window->set_translating(false);
    show_account_header(*window, handlers, snapshot_of(handlers));
}

void on_copy_text(AccountHandlers& handlers, std::string text) {
    // A missing clipboard function counts as a failed copy. The copy is attempted before the
    // window is looked up, so it does not depend on the window; only the toast does.
    const bool copied = handlers.clipboard && handlers.clipboard(text);
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    window->set_text_in_language(ui::Prop::toast_text, copied ? ui::BilingualText{"已复制", "Copied"}
                                                              : ui::BilingualText{"复制失败", "Copy failed"});
    if (!handlers.context.loop) return;
    // Timers that have run are removed when the next toast appears, which keeps the list from
    // growing with every copy.
    std::erase_if(handlers.toast_timers, [](const std::unique_ptr<ui::UiTimer>& timer) { return !timer->active(); });
    handlers.toast_timers.push_back(
        handlers.context.loop->start_single_shot(kToastDuration, [weak = handlers.window] {
            if (const std::shared_ptr<MainWindow> live = weak.upgrade()) live->set_toast_text("");
        }));
}

// Starts a refresh that shows no progress, and only when no other refresh holds the shared
// in-flight flag, which the periodic refresh also clears. A press during a running refresh does
// nothing.
void on_refresh_account(AccountHandlers& handlers) {
    if (!handlers.context.account) return;
    // exchange sets the flag and returns its former value in one step, so of two callers only one
    // can see false and go on. From here on the flag must be cleared by the result, which
    // apply_account_refresh_result does.
    if (handlers.context.refresh_in_flight->exchange(true)) return;
    // A started refresh restarts the timers' pace; a refused one (another runs) records nothing.
    *handlers.context.last_refresh =
        handlers.context.loop ? handlers.context.loop->now() : ui::UiLoop::Clock::now();
    const std::uint64_t expected = current_generation(handlers);
    start_account_task<ProfileResult>(shared_of(handlers), profile_task(*handlers.context.account),
                                      [expected](MainWindow& w, AccountHandlers& h, ProfileResult result) {
                                          apply_account_refresh_result(w, h, std::move(result), expected);
                                      });
}

void apply_account_refresh_result(MainWindow& window, AccountHandlers& handlers, ProfileResult result,
                                  std::uint64_t expected_generation) {
    // Cleared before the generation test: if an out-of-date result returned first, the flag would
    // stay set and every later refresh from on_refresh_account would be refused.
    handlers.context.refresh_in_flight->store(false);
    if (current_generation(handlers) != expected_generation) return;
    if (!result) {
        // Without a saved sign-in there is nothing to refresh and nothing to say.
        if (result.error() != kNoSavedSignInText) window.set_account_status_text(result.error());
        return;
    }
    show_account_header(window, handlers, freshest_profile(handlers, std::move(*result)));
}

// Unlike the refresh, a sync shows its progress and does not look at the in-flight flag, so
// several can overlap. They are counted, and the progress text is taken away by a successful
// result only when the count has reached zero.
void on_sync_account(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (!handlers.context.account) {
        window->set_account_status_text(kServiceNotConfiguredStatus);
        return;
    }
    show_own_status(*window, handlers.sync_status, kSyncingAccountText);
    ++handlers.syncs_running;
    const std::uint64_t expected = current_generation(handlers);
    const AccountClient client = *handlers.context.account;
    // The header follows the account's cache as soon as the profile is in, before the result.
    std::function<boost::asio::awaitable<ProfileResult>()> task =
        [client, loop = handlers.context.loop, shared = shared_of(handlers),
         expected]() -> boost::asio::awaitable<ProfileResult> {
        ProfileResult result = co_await load_account_profile(client);
        // Only a loaded profile is announced early, and only when there is a UI loop to post to.
        // The closure takes a copy of the user id because the result itself is moved on to the
        // final handler; the shared pointer keeps the handlers alive until the closure has run.
        if (result && loop) {
            (void)loop->post([shared, expected, user = result->user.id] {
                refresh_account_header_from_cache(*shared, expected, user);
            });
        }
        co_return result;
    };
    start_account_task<ProfileResult>(shared_of(handlers), std::move(task),
                                      [expected](MainWindow& w, AccountHandlers& h, ProfileResult result) {
                                          apply_account_sync_result(w, h, std::move(result), expected);
                                      });
}

// Updates the header from the cache, and only if the cache holds the user the sync has just
// loaded. With no cached profile or a different user the header is left alone, and the sync result
// that follows updates it.
void refresh_account_header_from_cache(AccountHandlers& handlers, std::uint64_t expected_generation,
                                       std::string_view expected_user_id) {
    if (current_generation(handlers) != expected_generation) return;
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    std::optional<Profile> cached = snapshot_of(handlers);
    if (cached && cached->user.id == expected_user_id) show_account_header(*window, handlers, cached);
}

void apply_account_sync_result(MainWindow& window, AccountHandlers& handlers, ProfileResult result,
                               std::uint64_t expected_generation) {
    // Lowered before the generation test, so that a sync overtaken by a sign-out still leaves the
    // count; otherwise later syncs could never bring it to zero and their progress would remain.
    // The test for more than zero keeps the count from running below it.
    if (handlers.syncs_running > 0) --handlers.syncs_running;
    if (current_generation(handlers) != expected_generation) return;
    if (!result) {
        window.set_account_status_text(result.error());
        return;
    }
    show_account_header(window, handlers, freshest_profile(handlers, std::move(*result)));
    // The progress goes; what a press answered meanwhile (a refused top-up) stays. A sync that
    // still runs keeps showing its own progress.
    if (handlers.syncs_running == 0) take_own_status_away(window, handlers.sync_status);
}

// Takes no generation and relies on the window's state instead: the result counts only while a
// translation runs with managed access, and a sign-out in between ends that by clearing the
// translating flag. A failure is dropped without a message. The in-flight flag is cleared in every
// case.
void apply_periodic_account_refresh(MainWindow& window, AccountHandlers& handlers, ProfileResult result) {
    handlers.context.refresh_in_flight->store(false);
    if (!window.get_translating() || !window.get_managed_access() || !result) return;
    show_account_header(window, handlers, freshest_profile(handlers, std::move(*result)));
}

// Doubles the first delay once per earlier failure and cuts the result at the limit. Supposing a
// first delay of 5 s and a limit of 60 s, the waits would be 5, 10, 20, 40 and then 60, as 80 is
// cut. The loop ends as soon as the limit is reached, so a large failure count neither overflows
// the delay nor costs time.
std::chrono::milliseconds restore_retry_delay(unsigned failures) {
    std::chrono::milliseconds delay = kFirstRestoreRetry;
    for (unsigned i = 0; i < failures && delay < kLongestRestoreRetry; ++i) delay *= 2;
    return std::min<std::chrono::milliseconds>(delay, kLongestRestoreRetry);
}

// Ends the restoring state on every path but one: when the service is unavailable, a sign-in is
// still stored and a retry could be scheduled, the notice stays for the next attempt.
void apply_startup_account_refresh(MainWindow& window, AccountHandlers& handlers, ProfileCheck result,
                                   std::uint64_t expected_generation) {
    // The sign-in has changed since the check began, so its answer is ignored, but the restoring
    // state must still end or the landing page would keep showing it.
    if (current_generation(handlers) != expected_generation) {
        end_restore(window, handlers);
        return;
    }
    if (!result) {
        // In the condition below, retry_restore_later has to come last: it raises the failure
        // count and starts the timer, which must happen only when the three tests before it hold.
        // If it returns false, the failure is handled as a final answer.
        const AccountFailure& failure = result.error();
        // Nothing is known about the sign-in yet: it stays, and so does the restoring notice.
        if (failure.service_unavailable && handlers.context.account &&
            account_has_sign_in(*handlers.context.account) && retry_restore_later(window, handlers, failure.text)) {
            return;
        }
        end_restore(window, handlers);
        // The check's own reason goes with it; its failure is an answer that stays.
        take_own_status_away(window, handlers.restore_status);
        if (failure.text != kNoSavedSignInText) window.set_account_status_text(failure.text);
        // The stored sign-in was lost: the user is told why, and that signing in again fixes it;
        // the account status says so too. A start-up notice about the user's files stays: an
        // unusable sealing key, which took the sign-in with it, is named there and nowhere else.
        if (failure.text == account_text::kStoreDamagedSignedOut && !is_startup_file_notice(window.get_notice_text())) {
            window.set_notice_text(failure.text);
        }
        return;
    }
    end_restore(window, handlers);
    show_account_header(window, handlers, freshest_profile(handlers, std::move(*result)));
    take_own_status_away(window, handlers.restore_status);
    say_if_login_not_saved(window, handlers);
}

// Puts the window back into the restoring state for a sign-in that is kept although its profile is
// missing, and has the start-up check fetch the profile. The cause is shown as the restore status,
// which the check takes away when it gets a final answer for the same sign-in.
void restore_kept_sign_in(MainWindow& window, AccountHandlers& handlers, std::string_view cause) {
    log_linef(LogStream::Err, "ORVANE_AUTH", "sign_in_kept_without_profile error=\"{}\"", redact_secrets(cause));
    // The landing page shows the restore notice in place of the sign-in form until the check
    // below (and its retries) ends; the used code is not asked for again.
    handlers.sms_challenge.reset();
    window.set_sign_in_open(false);
    window.set_sign_in_restoring(true);
    show_own_status(window, handlers.restore_status, std::string(cause));
    // A fresh round of retries: the count and the timer of an earlier restore must not affect its
    // delays.
    handlers.restore_failures = 0;
    handlers.restore_retry_timer.reset();
    // Called after the window is set to restoring, because without an account service this call
    // returns at once and has to clear that state again.
    start_startup_account_refresh(handlers);
}

void say_if_login_not_saved(MainWindow& window, const AccountHandlers& handlers) {
    if (handlers.context.account && handlers.context.account->login_in_memory_only()) {
        window.set_notice_text(login_not_saved_notice(window.get_notice_text()));
    }
}

// Used for the first check and for each retry. The generation is read at every start, so a retry
// is measured against the sign-in that is current when it begins, not against the one the first
// check saw.
void start_startup_account_refresh(AccountHandlers& handlers) {
    if (!handlers.context.account) {
        if (const std::shared_ptr<MainWindow> window = handlers.window.upgrade()) window->set_sign_in_restoring(false);
        return;
    }
    handlers.restoring = true;
    const std::uint64_t expected = current_generation(handlers);
    start_account_task<ProfileCheck>(shared_of(handlers), checked_profile_task(*handlers.context.account),
                                     [expected](MainWindow& w, AccountHandlers& h, ProfileCheck result) {
                                         apply_startup_account_refresh(w, h, std::move(result), expected);
                                     });
}

// Expects the caller to have set the in-flight flag, since nothing here sets it: without an
// account service it is cleared at once, otherwise when the result is applied. The returned status
// is success in both cases; a failed load arrives only through the result.
Status<std::string> start_periodic_account_refresh(AccountHandlers& handlers) {
    if (!handlers.context.account) {
        handlers.context.refresh_in_flight->store(false);
        return {};
    }
    // A refused thread posts its failure as the result, which clears the in-flight flag.
    start_account_task<ProfileResult>(shared_of(handlers), profile_task(*handlers.context.account),
                                      [](MainWindow& w, AccountHandlers& h, ProfileResult result) {
                                          apply_periodic_account_refresh(w, h, std::move(result));
                                      });
    return {};
}

void show_history_notice(MainWindow& window, AccountHandlers& handlers, ui::BilingualText text) {
    show_passing_history_notice(window, handlers.window, handlers.context.loop.get(), handlers.history_notice_timer,
                                kHistoryNoticeDuration, std::move(text));
}

// Deletes one record and rebuilds the list. The archive guard is kept until the function returns,
// so the view is refreshed from the archive just as the deletion left it.
void on_delete_history_session(AccountHandlers& handlers, std::string_view id) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || !handlers.context.archive) return;
    auto archive = lock_archive(*handlers.context.archive);
    if (auto deleted = archive->delete_session(id); !deleted) {
        log_line(LogStream::Err, "ORVANE_ARCHIVE", "delete failed: " + deleted.error().display());
        const std::string why = archive_error_text(deleted.error());
        // Set directly, without the timer that show_history_notice uses for the success message.
        // The open record and the list stay as they were, since nothing was deleted.
        window->set_text_in_language(ui::Prop::history_notice_text, {"删除失败：" + why, "Delete failed: " + why});
        return;
    }
    // The open record is closed whichever one was deleted, so captions of a deleted session cannot
    // stay on screen.
    window->set_history_session_id("");
    window->set_history_session_captions(ui::ListModel::make());
    refresh_history_view(*window, *archive);
    show_history_notice(*window, handlers, {"已删除这条记录", "Record deleted"});
}

// The ids that install_account_handlers goes through. Each needs a case in
// install_account_handler: one without it would be passed over silently, because the false
// returned there is not looked at. The array is static, so the returned span stays valid.
std::span<const ui::CallbackId> account_handler_callbacks() {
    using ui::CallbackId;
    static constexpr CallbackId kCallbacks[] = {
        CallbackId::copy_text,          CallbackId::delete_history_session, CallbackId::refresh_account,
        CallbackId::sync_account,       CallbackId::sign_out,               CallbackId::set_access_mode,
        CallbackId::start_recharge,     CallbackId::reopen_browser,         CallbackId::cancel_sign_in,
        CallbackId::start_google_sign_in, CallbackId::load_sign_in_methods, CallbackId::send_sign_in_sms_code,
        CallbackId::verify_sign_in_sms_code, CallbackId::cancel_binding,    CallbackId::start_google_binding,
        CallbackId::begin_phone_binding, CallbackId::send_binding_sms_code, CallbackId::verify_binding_sms_code,
        CallbackId::request_venue_recharge,
    };
    return kCallbacks;
}

// Connects one callback and returns false for an id that has no case here. The helper for handlers
// without arguments takes the window's registration method and the function to run; it captures by
// reference because it is used only during this call, while the closure it registers keeps its own
// copies.
bool install_account_handler(MainWindow& window, const std::shared_ptr<AccountHandlers>& handlers, ui::CallbackId id) {
    using ui::CallbackId;
    // The handlers without arguments.
    const auto plain = [&](void (MainWindow::*on)(std::function<void()>), void (*handler)(AccountHandlers&)) {
        (window.*on)([handlers, handler] { handler(*handlers); });
        return true;
    };
    switch (id) {
        case CallbackId::copy_text:
            window.on_copy_text([handlers](std::string text) { on_copy_text(*handlers, std::move(text)); });
            return true;
        case CallbackId::delete_history_session:
            window.on_delete_history_session([handlers](std::string id) { on_delete_history_session(*handlers, id); });
            return true;
        case CallbackId::set_access_mode:
            window.on_set_access_mode([handlers](bool managed) { on_set_access_mode(*handlers, managed); });
            return true;
        case CallbackId::refresh_account: return plain(&MainWindow::on_refresh_account, on_refresh_account);
        case CallbackId::sync_account: return plain(&MainWindow::on_sync_account, on_sync_account);
        case CallbackId::sign_out: return plain(&MainWindow::on_sign_out, on_sign_out);
        case CallbackId::start_recharge: return plain(&MainWindow::on_start_recharge, on_start_recharge);
        case CallbackId::reopen_browser: return plain(&MainWindow::on_reopen_browser, on_reopen_browser);
        case CallbackId::cancel_sign_in: return plain(&MainWindow::on_cancel_sign_in, on_cancel_sign_in);
        case CallbackId::start_google_sign_in:
            return plain(&MainWindow::on_start_google_sign_in, on_start_google_sign_in);
        case CallbackId::load_sign_in_methods:
            return plain(&MainWindow::on_load_sign_in_methods, on_load_sign_in_methods);
        case CallbackId::send_sign_in_sms_code:
            return plain(&MainWindow::on_send_sign_in_sms_code, on_send_sign_in_sms_code);
        case CallbackId::verify_sign_in_sms_code:
            return plain(&MainWindow::on_verify_sign_in_sms_code, on_verify_sign_in_sms_code);
        case CallbackId::cancel_binding: return plain(&MainWindow::on_cancel_binding, on_cancel_binding);
        case CallbackId::start_google_binding:
            return plain(&MainWindow::on_start_google_binding, on_start_google_binding);
        case CallbackId::begin_phone_binding: return plain(&MainWindow::on_begin_phone_binding, on_begin_phone_binding);
        case CallbackId::send_binding_sms_code:
            return plain(&MainWindow::on_send_binding_sms_code, on_send_binding_sms_code);
        case CallbackId::verify_binding_sms_code:
            return plain(&MainWindow::on_verify_binding_sms_code, on_verify_binding_sms_code);
        case CallbackId::request_venue_recharge:
            return plain(&MainWindow::on_request_venue_recharge, on_open_venue_recharge);
        default:
            return false;
    }
}

std::shared_ptr<AccountHandlers> install_account_handlers(const std::shared_ptr<MainWindow>& window,
                                                          AccountHandlerContext context) {
    // The registered closures share ownership of the handlers, whereas the handlers hold the
    // window weakly, so the window and its handlers do not keep each other alive.
    auto handlers = std::make_shared<AccountHandlers>(ui::WeakWindow(window), std::move(context));
    for (ui::CallbackId id : account_handler_callbacks()) install_account_handler(*window, handlers, id);
    return handlers;
}

}  // namespace orvane
