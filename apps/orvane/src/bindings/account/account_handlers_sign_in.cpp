// Sign-in (SMS and Google), binding (phone and Google), cancelling, the sign-in methods, and the
// result functions of those tasks.
#include <utility>

#include <fmt/format.h>

#include "account/account_snapshot.hpp"
#include "account/account_texts.hpp"
#include "account/sign_in_flows.hpp"
#include "bindings/account/account_handlers.hpp"
#include "bindings/account/account_handlers_tasks.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/launcher.hpp"
#include "startup/callback_table.hpp"
#include "startup/status_texts.hpp"

namespace orvane {

namespace account_tasks {

bool cancel_attempt(CancelSlot& slot) {
    std::optional<WatchSender<bool>> sender = std::exchange(slot, std::nullopt);
    if (!sender) return false;
    sender->send(true);
    return true;  // dropping the sender closes the watch
}

CancelReceiver new_attempt(CancelSlot& slot) {
    Watch<bool> watch = make_watch(false);
    slot.emplace(std::move(watch.sender));
    return std::move(watch.receiver);
}

std::shared_ptr<platform::Launcher> launcher_of(AccountHandlers& handlers) {
    if (!handlers.context.launcher) handlers.context.launcher = platform::system_launcher();
    return handlers.context.launcher;
}

void withdraw_unwanted_sign_in(AccountHandlers& handlers, std::optional<std::uint64_t> session_generation) {
    if (!handlers.context.account) return;
    const AccountClient client = *handlers.context.account;
    // Without the generation the sign-in made, nothing tells it from a newer one: leave it.
    if (!session_generation) return;
    start_account_task<SignOutOutcome>(
        shared_of(handlers),
        [client, session_generation]() -> boost::asio::awaitable<SignOutOutcome> {
            AccountStatus withdrawn = co_await client.withdraw_sign_in(session_generation);
            if (withdrawn) co_return std::nullopt;
            co_return SignOutOutcome(std::move(withdrawn.error()));
        },
        // discard_task_outcome: a failed withdrawal shows nothing.
        [](ui::MainWindow&, AccountHandlers&, SignOutOutcome) {});
}

}  // namespace account_tasks

namespace {

using ui::MainWindow;
using namespace account_tasks;

// Starts a sign-in flow as a task whose outcome also carries the session generation it left
// behind; `apply` gets it with the sign-in generation it started under.
void start_sign_in_task(AccountHandlers& handlers, std::function<boost::asio::awaitable<AccountResult<Profile>>()> flow,
                        void (*apply)(MainWindow&, AccountHandlers&, SignInOutcome, std::uint64_t)) {
    const std::uint64_t expected = current_generation(handlers);
    const AccountClient client = *handlers.context.account;
    start_account_task<SignInOutcome>(
        shared_of(handlers),
        [client, flow = std::move(flow)]() -> boost::asio::awaitable<SignInOutcome> {
            const std::optional<std::uint64_t> before = client.session_generation();
            AccountResult<Profile> profile = co_await flow();
            const std::optional<std::uint64_t> after = client.session_generation();
            // A failed flow that adopted a sign-in and kept it (only its profile is missing) names
            // it too, so a cancel or a sign-out can still withdraw it.
            std::optional<std::uint64_t> generation;
            if (profile || (after != before && account_has_sign_in(client))) generation = after;
            co_return SignInOutcome{std::move(profile), generation};
        },
        [apply, expected](MainWindow& w, AccountHandlers& h, SignInOutcome outcome) {
            apply(w, h, std::move(outcome), expected);
        });
}

// The flows that need the service say so where the user looks when there is none.
bool require_client(MainWindow& window, const AccountHandlers& handlers, void (MainWindow::*set_status)(std::string_view)) {
    if (handlers.context.account) return true;
    (window.*set_status)(kServiceUnavailableText);
    return false;
}

// A binding may start only while nothing else of the account page runs and someone is signed in.
bool binding_refused(MainWindow& window) {
    return window.get_google_binding_busy() || window.get_google_sign_in_busy() || window.get_sms_busy() ||
           !window.get_signed_in();
}

// The sign-in card is open in its phone-linking form, which needs the SMS method.
bool linking_a_phone(MainWindow& window) { return window.get_sign_in_open() && window.get_sign_in_step() == 2; }

// One kind of attempt: its cancel slot, its busy flag and the status line its failures go to.
struct AttemptKind {
    CancelSlot AccountHandlers::*slot;
    void (MainWindow::*set_busy)(bool);
    void (MainWindow::*set_status)(std::string_view);
};

constexpr AttemptKind kGoogleSignIn{&AccountHandlers::google_sign_in_cancel, &MainWindow::set_google_sign_in_busy,
                                    &MainWindow::set_account_status_text};
constexpr AttemptKind kSmsSignIn{&AccountHandlers::sms_sign_in_cancel, &MainWindow::set_sms_busy,
                                 &MainWindow::set_sms_status_text};
constexpr AttemptKind kPhoneBinding{&AccountHandlers::phone_binding_cancel, &MainWindow::set_sms_busy,
                                    &MainWindow::set_sms_status_text};
constexpr AttemptKind kGoogleBinding{&AccountHandlers::google_binding_cancel, &MainWindow::set_google_binding_busy,
                                     &MainWindow::set_account_status_text};

// The attempt has ended: its slot is emptied and its busy flag cleared.
void end_attempt(MainWindow& window, AccountHandlers& handlers, const AttemptKind& kind) {
    (handlers.*kind.slot).reset();
    (window.*kind.set_busy)(false);
}

// The part of a sign-in result both sign-ins share. A result that a sign-out overtook is dropped
// silently, a cancelled one shows the cancel; the sign-in either left behind is withdrawn. A
// sign-in kept without its profile is restored: its profile is loaded again as at start-up. True
// when the caller goes on to show the new sign-in.
bool sign_in_still_wanted(MainWindow& window, AccountHandlers& handlers, const SignInOutcome& outcome,
                          std::uint64_t expected_generation, const AttemptKind& kind, bool& cancel_requested) {
    end_attempt(window, handlers, kind);
    if (current_generation(handlers) != expected_generation) {
        withdraw_unwanted_sign_in(handlers, outcome.session_generation);
        return false;
    }
    if (std::exchange(cancel_requested, false)) {
        withdraw_unwanted_sign_in(handlers, outcome.session_generation);
        (window.*kind.set_status)(account_text::kSignInCancelled);
        return false;
    }
    if (!outcome.profile) {
        (window.*kind.set_status)(outcome.profile.error());
        if (outcome.session_generation) restore_kept_sign_in(window, handlers, outcome.profile.error());
        return false;
    }
    return true;
}

// The part of a binding result both bindings share: a binding cancelled or replaced meanwhile
// owns the page and the result changes nothing; a stale result is dropped; a failure is shown.
// True when the caller goes on to show the success.
template <class T>
bool binding_still_wanted(MainWindow& window, AccountHandlers& handlers, const AccountResult<T>& result,
                          std::uint64_t expected_binding, std::uint64_t expected_generation, const AttemptKind& kind) {
    if (handlers.binding_generation->load() != expected_binding) return false;
    end_attempt(window, handlers, kind);
    if (current_generation(handlers) != expected_generation) return false;
    if (!result) {
        (window.*kind.set_status)(result.error());
        return false;
    }
    return true;
}

// A sent code: its challenge kept for the verification, the resend wait and the sent line.
void show_code_receipt(MainWindow& window, std::optional<std::string>& challenge, const SmsSendResponse& receipt,
                       bool binding) {
    challenge = receipt.challenge_id;
    window.set_sms_resend_seconds(static_cast<int>(std::min<std::uint64_t>(receipt.resend_after_seconds, 3600)));
    window.set_sms_status_text(sms_sent_text(receipt, binding));
}

// Starts a binding task; its result is applied with the binding and sign-in generations it
// started under.
template <class T>
void start_binding_task(AccountHandlers& handlers, std::uint64_t binding,
                        std::function<boost::asio::awaitable<AccountResult<T>>()> task,
                        void (*apply)(MainWindow&, AccountHandlers&, AccountResult<T>, std::uint64_t, std::uint64_t)) {
    const std::uint64_t expected = current_generation(handlers);
    start_account_task<AccountResult<T>>(shared_of(handlers), std::move(task),
                                         [apply, binding, expected](MainWindow& w, AccountHandlers& h,
                                                                    AccountResult<T> result) {
                                             apply(w, h, std::move(result), binding, expected);
                                         });
}

}  // namespace

std::optional<std::string> sms_phone_number(std::string_view number, std::string_view prefix) {
    std::string phone = format_phone_number(number, prefix);
    if (phone.size() < 9 || phone.size() > 16 || phone[0] != '+' || phone[1] == '0') return std::nullopt;
    for (std::size_t i = 1; i < phone.size(); ++i) {
        if (phone[i] < '0' || phone[i] > '9') return std::nullopt;
    }
    return phone;
}

std::optional<std::string> six_digit_code(std::string_view typed) {
    const std::string_view code = utf8::trim(typed);
    if (code.size() != 6) return std::nullopt;
    for (const char c : code) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::string(code);
}

std::string sms_sent_text(const SmsSendResponse& receipt, bool binding) {
    if (receipt.send_state == "unknown") {
        return fmt::format("发送状态未知；若已收到验证码可直接输入，否则 {} 秒后重试", receipt.resend_after_seconds);
    }
    const std::uint64_t minutes = std::max<std::uint64_t>(receipt.expires_in_seconds / 60, 1);
    if (binding) return fmt::format("绑定验证码已发送至 {}，{} 分钟内有效", receipt.phone_masked, minutes);
    return fmt::format("验证码已发送至 {}，{} 分钟内有效", receipt.phone_masked, minutes);
}

// ---- The SMS forms of sign-in and phone binding ----

namespace {

// The phone number the form holds, in the form the service takes; none after telling the user
// that it is not a phone number.
std::optional<std::string> typed_phone_number(MainWindow& window) {
    std::optional<std::string> phone = sms_phone_number(window.get_phone_number_input(), window.get_phone_prefix_input());
    if (!phone) window.set_sms_status_text(kInvalidPhoneText);
    return phone;
}

// The six-digit code the form holds for `challenge`; none after telling the user what is missing
// (a code to ask for first, or six digits).
std::optional<std::string> typed_sms_code(MainWindow& window, const std::optional<std::string>& challenge) {
    if (!challenge) {
        window.set_sms_status_text(kRequestCodeFirstText);
        return std::nullopt;
    }
    std::optional<std::string> code = six_digit_code(window.get_sms_code_input());
    if (!code) window.set_sms_status_text(kSixDigitCodeText);
    return code;
}

}  // namespace

// ---- SMS sign-in ----

void on_send_sign_in_sms_code(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || window->get_sms_busy() || !window->get_sms_sign_in_offered()) return;
    if (!require_client(*window, handlers, &MainWindow::set_sms_status_text)) return;
    std::optional<std::string> phone = typed_phone_number(*window);
    if (!phone) return;
    CancelReceiver cancel = new_attempt(handlers.sms_sign_in_cancel);
    window->set_sms_busy(true);
    window->set_sms_status_text(kSendingCodeText);
    const std::uint64_t expected = current_generation(handlers);
    const AccountClient client = *handlers.context.account;
    start_account_task<AccountResult<SmsSendResponse>>(
        shared_of(handlers),
        [client, phone = std::move(*phone), cancel]() -> boost::asio::awaitable<AccountResult<SmsSendResponse>> {
            co_return co_await run_sms_code_request(client, phone, cancel);
        },
        [expected](MainWindow& w, AccountHandlers& h, AccountResult<SmsSendResponse> result) {
            apply_sms_code_result(w, h, std::move(result), expected);
        });
}

void apply_sms_code_result(MainWindow& window, AccountHandlers& handlers, AccountResult<SmsSendResponse> result,
                           std::uint64_t expected_generation) {
    end_attempt(window, handlers, kSmsSignIn);
    if (current_generation(handlers) != expected_generation) return;
    if (!result) {
        window.set_sms_status_text(result.error());
        return;
    }
    show_code_receipt(window, handlers.sms_challenge, *result, false);
}

void on_verify_sign_in_sms_code(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || window->get_sms_busy() || !window->get_sms_sign_in_offered()) return;
    if (!require_client(*window, handlers, &MainWindow::set_sms_status_text)) return;
    std::optional<std::string> code = typed_sms_code(*window, handlers.sms_challenge);
    if (!code) return;
    handlers.sms_sign_in_cancel_requested = false;
    CancelReceiver cancel = new_attempt(handlers.sms_sign_in_cancel);
    window->set_sms_busy(true);
    window->set_sms_status_text(kVerifyingText);
    start_sign_in_task(
        handlers,
        [client = *handlers.context.account, challenge = *handlers.sms_challenge, code = std::move(*code), cancel] {
            return run_sms_sign_in(client, challenge, code, cancel);
        },
        apply_sms_login_result);
}

void apply_sms_login_result(MainWindow& window, AccountHandlers& handlers, SignInOutcome outcome,
                            std::uint64_t expected_generation) {
    if (!sign_in_still_wanted(window, handlers, outcome, expected_generation, kSmsSignIn,
                              handlers.sms_sign_in_cancel_requested)) {
        return;
    }
    handlers.sms_challenge.reset();
    window.set_sign_in_open(false);
    window.set_account_status_text(kSignedInText);
    window.set_sms_status_text("");
    show_account_header(window, handlers, *outcome.profile);
    say_if_login_not_saved(window, handlers);
}

// ---- Google sign-in ----

void on_start_google_sign_in(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    if (!require_client(*window, handlers, &MainWindow::set_account_status_text)) return;
    if (window->get_google_sign_in_busy()) return;
    handlers.google_sign_in_cancel_requested = false;
    CancelReceiver cancel = new_attempt(handlers.google_sign_in_cancel);
    window->set_google_sign_in_busy(true);
    window->set_account_status_text(kWaitingForBrowserText);
    start_sign_in_task(
        handlers,
        [client = *handlers.context.account, cancel, launcher = launcher_of(handlers)] {
            return run_google_sign_in(client, cancel, launcher);
        },
        apply_google_login_result);
}

void apply_google_login_result(MainWindow& window, AccountHandlers& handlers, SignInOutcome outcome,
                               std::uint64_t expected_generation) {
    if (!sign_in_still_wanted(window, handlers, outcome, expected_generation, kGoogleSignIn,
                              handlers.google_sign_in_cancel_requested)) {
        return;
    }
    window.set_sign_in_open(false);
    window.set_account_status_text(kSignedInText);
    show_account_header(window, handlers, *outcome.profile);
    say_if_login_not_saved(window, handlers);
}

void on_cancel_sign_in(AccountHandlers& handlers) {
    handlers.google_sign_in_cancel_requested = true;
    handlers.sms_sign_in_cancel_requested = true;
    cancel_attempt(handlers.google_sign_in_cancel);
    cancel_attempt(handlers.sms_sign_in_cancel);
}

// ---- sign-in methods ----

void on_load_sign_in_methods(AccountHandlers& handlers) {
    if (!handlers.context.account) return;
    const std::uint64_t expected = current_generation(handlers);
    const AccountClient client = *handlers.context.account;
    start_account_task<AccountResult<AuthCapabilities>>(
        shared_of(handlers),
        [client]() -> boost::asio::awaitable<AccountResult<AuthCapabilities>> {
            co_return co_await fetch_auth_capabilities(client);
        },
        [expected](MainWindow& w, AccountHandlers& h, AccountResult<AuthCapabilities> result) {
            apply_auth_capabilities_result(w, h, std::move(result), expected);
        });
}

void apply_auth_capabilities_result(MainWindow& window, AccountHandlers& handlers,
                                    AccountResult<AuthCapabilities> result, std::uint64_t expected_generation) {
    if (current_generation(handlers) != expected_generation) return;
    if (!result) {
        // The offers stay as they were. Without SMS offered the phone form cannot be used: the
        // user is told why in the form's status line (the signed-out page's, or the sign-in
        // card's while it links a phone), where the page and the card also offer to ask again
        // (the page asks again whenever it is shown, too). While a stored sign-in is being
        // restored the form is not shown and the status line tells the restore: the methods
        // are asked for again once the restore has ended.
        if (handlers.restoring) {
            handlers.sign_in_methods_wanted_after_restore = true;
            return;
        }
        if (!window.get_sms_sign_in_offered() && (!window.get_signed_in() || linking_a_phone(window))) {
            show_own_status(window, handlers.sign_in_methods_status,
                            std::string(account_text::kSignInMethodsUnavailablePrefix) + result.error());
        }
        return;
    }
    // An answer ends what a failure said before, unless something else was written over it.
    take_own_status_away(window, handlers.sign_in_methods_status);
    window.set_google_sign_in_offered(result->google);
    window.set_sms_sign_in_offered(result->sms);
}

// ---- phone binding ----

void on_begin_phone_binding(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || binding_refused(*window)) return;
    handlers.binding_generation->fetch_add(1);
    window->set_settings_tab(3);
    window->set_settings_open(true);
    window->set_sms_code_input("");
    window->set_sms_status_text("");
    window->set_sign_in_step(2);
    window->set_sign_in_open(true);
    window->invoke_load_sign_in_methods();
}

void on_send_binding_sms_code(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || window->get_sms_busy() || window->get_google_binding_busy() || !window->get_sms_sign_in_offered()) {
        return;
    }
    if (!require_client(*window, handlers, &MainWindow::set_sms_status_text)) return;
    std::optional<std::string> phone = typed_phone_number(*window);
    if (!phone) return;
    const std::uint64_t binding = handlers.binding_generation->fetch_add(1) + 1;
    CancelReceiver cancel = new_attempt(handlers.phone_binding_cancel);
    window->set_sms_busy(true);
    window->set_sms_status_text(kSendingCodeText);
    const AccountClient client = *handlers.context.account;
    start_binding_task<SmsSendResponse>(
        handlers, binding,
        [client, phone = std::move(*phone), cancel]() -> boost::asio::awaitable<AccountResult<SmsSendResponse>> {
            co_return co_await run_phone_binding_code_request(client, phone, cancel);
        },
        apply_binding_code_result);
}

void apply_binding_code_result(MainWindow& window, AccountHandlers& handlers, AccountResult<SmsSendResponse> result,
                               std::uint64_t expected_binding, std::uint64_t expected_generation) {
    // A binding cancelled or replaced meanwhile owns the form: its challenge must not come back.
    if (!binding_still_wanted(window, handlers, result, expected_binding, expected_generation, kPhoneBinding)) return;
    show_code_receipt(window, handlers.binding_challenge, *result, true);
}

void on_verify_binding_sms_code(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || window->get_sms_busy() || window->get_google_binding_busy()) return;
    if (!require_client(*window, handlers, &MainWindow::set_sms_status_text)) return;
    std::optional<std::string> code = typed_sms_code(*window, handlers.binding_challenge);
    if (!code) return;
    CancelReceiver cancel = new_attempt(handlers.phone_binding_cancel);
    window->set_sms_busy(true);
    window->set_sms_status_text(kLinkingText);
    const AccountClient client = *handlers.context.account;
    start_binding_task<Profile>(
        handlers, handlers.binding_generation->load(),
        [client, challenge = *handlers.binding_challenge, code = std::move(*code),
         cancel]() -> boost::asio::awaitable<AccountResult<Profile>> {
            co_return co_await run_phone_binding(client, challenge, code, cancel);
        },
        apply_phone_binding_result);
}

void apply_phone_binding_result(MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                std::uint64_t expected_binding, std::uint64_t expected_generation) {
    if (!binding_still_wanted(window, handlers, result, expected_binding, expected_generation, kPhoneBinding)) return;
    handlers.binding_challenge.reset();
    window.set_sign_in_open(false);
    window.set_sign_in_step(0);
    window.set_sms_status_text("");
    window.set_account_status_text(kPhoneBoundText);
    show_account_header(window, handlers, *result);
}

// ---- Google binding ----

void on_start_google_binding(AccountHandlers& handlers) {
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window || binding_refused(*window)) return;
    if (!require_client(*window, handlers, &MainWindow::set_account_status_text)) return;
    const std::uint64_t binding = handlers.binding_generation->fetch_add(1) + 1;
    CancelReceiver cancel = new_attempt(handlers.google_binding_cancel);
    window->set_google_binding_busy(true);
    window->set_settings_tab(3);
    window->set_settings_open(true);
    window->set_sign_in_step(1);
    window->set_sign_in_open(true);
    window->set_account_status_text(kWaitingForBrowserText);
    const AccountClient client = *handlers.context.account;
    start_binding_task<Profile>(
        handlers, binding,
        [client, cancel, launcher = launcher_of(handlers)]() -> boost::asio::awaitable<AccountResult<Profile>> {
            co_return co_await run_google_binding(client, cancel, launcher);
        },
        apply_google_binding_result);
}

void apply_google_binding_result(MainWindow& window, AccountHandlers& handlers, AccountResult<Profile> result,
                                 std::uint64_t expected_binding, std::uint64_t expected_generation) {
    if (!binding_still_wanted(window, handlers, result, expected_binding, expected_generation, kGoogleBinding)) return;
    window.set_sign_in_open(false);
    window.set_sign_in_step(0);
    window.set_account_status_text(kGoogleBoundText);
    show_account_header(window, handlers, *result);
}

void on_cancel_binding(AccountHandlers& handlers) {
    handlers.binding_generation->fetch_add(1);
    handlers.binding_challenge.reset();
    const bool google = cancel_attempt(handlers.google_binding_cancel);
    const bool phone = cancel_attempt(handlers.phone_binding_cancel);
    const std::shared_ptr<MainWindow> window = handlers.window.upgrade();
    if (!window) return;
    window->set_google_binding_busy(false);
    window->set_sms_busy(false);
    if (google || phone) window->set_account_status_text(account_text::kBindingCancelled);
}

}  // namespace orvane
