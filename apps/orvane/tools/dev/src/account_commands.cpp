// orvane-dev account: the account client's operations from a shell, against whatever
// ORVANE_SERVER_URL names (the fakes in tests). Prints exactly one line on standard output,
// "ok[ key=value...]" with exit code 0 or "error <text>" with exit code 1; the client's own
// diagnostic lines go to standard error.
#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "account/account_client.hpp"
#include "command_line.hpp"
#include "account/price_texts.hpp"
#include "account/recharge_link.hpp"
#include "account/sign_in_flows.hpp"
#include "node_commands.hpp"
#include "orvane/core/log.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/platform/path_text.hpp"

namespace orvane::dev {
namespace {

// Also the error text for a wrong word count or a malformed number. The part from "resolve" on
// repeats kNodeCommandsUsage, so the two have to be changed together.
constexpr std::string_view kAccountUsage =
    "usage: orvane-dev account origin|store-login TOKEN|token|profile|sign-out|capabilities|sms-code PHONE|"
    "sms-sign-in CHALLENGE CODE [--cancel-after MS]|google-sign-in [--cancel-after MS]|google-bind|"
    "bind-sms-code PHONE|bind-sms CHALLENGE CODE|recharge|money AMOUNT CURRENCY|resolve PROVIDER MODE "
    "[auto|shanghai|singapore]|probe-route PROVIDER MODE|price PROVIDER|admit PROVIDER [--personal] [--key]";

// Accepts a decimal integer only when it fills the whole text. "-5" gives -5, while an empty text,
// "12x", "+5" and a value beyond 64 bits give nullopt.
std::optional<std::int64_t> parse_integer(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that does not fit, so the end
    // pointer is what rejects "12x".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The attempt's cancel signal; with `cancel_after`, a thread sends the cancel after that long.
class CancelAfter {
public:
    // Without a delay no thread is started and the receiver never sees a cancel. The thread uses
    // this object through `this`, so the object has to stay where it was built.
    explicit CancelAfter(std::optional<std::int64_t> cancel_after) {
        if (!cancel_after) return;
        timer_ = std::jthread([this, wait = *cancel_after](std::stop_token stop) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
            // Sleeps in steps of 5 ms so that the destructor, which requests a stop and joins,
            // does not wait out the whole delay once the operation has finished. A delay of 0
            // skips the loop and cancels at once.
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!stop.stop_requested()) watch_.sender.send(true);
        });
    }
    CancelReceiver receiver() const { return watch_.receiver; }

private:
    // Must stay declared before timer_: members are destroyed in reverse order, so the thread is
    // joined before the watch it sends on goes away.
    Watch<bool> watch_ = make_watch(false);
    std::jthread timer_;
};

std::string receipt_fields(const SmsSendResponse& receipt) {
    return fmt::format("challenge={} masked={} expires={} resend={} state={}", receipt.challenge_id,
                       receipt.phone_masked, receipt.expires_in_seconds, receipt.resend_after_seconds,
                       receipt.send_state);
}

// Each run is a fresh process: the signed-in account is loaded before a binding or a recharge
// when a login is stored.
void load_stored_sign_in(const AccountClient& client) {
    (void)client.ensure_login_loaded();
    bool stored = false;
    {
        // The guard lives in this inner block so that the account state is unlocked before the
        // profile is requested below. If the lock cannot be had, the login counts as not stored.
        auto guard = lock_account_state(*client.state());
        stored = guard && (*guard)->refresh_token;
    }
    if (stored) (void)run(load_account_profile(client));
}

}  // namespace

// Strips the cancel option, hands node commands over, checks the word count, and only then builds
// a client for the rest. Each path prints through ok() or error() and returns their exit code.
int run_account_command(std::span<const std::string> arguments) {
    if (arguments.empty()) return error(kAccountUsage);
    const std::string& command = arguments[0];
    // "--cancel-after MS" at the end of the cancellable commands.
    std::optional<std::int64_t> cancel_after;
    std::vector<std::string> words(arguments.begin(), arguments.end());
    // Three words are the least that leave a command in front of the option. With sms-sign-in C
    // 123 --cancel-after 50, cancel_after becomes 50 and three words remain for the count below.
    if (words.size() >= 3 && words[words.size() - 2] == "--cancel-after") {
        cancel_after = parse_integer(words.back());
        if (!cancel_after || *cancel_after < 0) return error(kAccountUsage);
        words.resize(words.size() - 2);
    }
    // Comes before the count check because these commands take optional words and check their own
    // number.
    if (is_node_command(command)) {
        auto client = AccountClient::from_environment();
        if (!client) return error(client.error());
        load_stored_sign_in(*client);
        return run_node_command(words, *client);
    }
    // The count includes the command itself. An unknown command on its own passes this check and
    // gets the usage text at the end of the function.
    std::size_t expected_arguments = 1;
    if (command == "store-login" || command == "sms-code" || command == "bind-sms-code") expected_arguments = 2;
    if (command == "sms-sign-in" || command == "bind-sms" || command == "money") expected_arguments = 3;
    if (words.size() != expected_arguments) return error(kAccountUsage);
    if (cancel_after && command != "sms-sign-in" && command != "google-sign-in") return error(kAccountUsage);

    // Formatting an amount needs no account, so it is answered before the client is built and
    // works without a usable environment.
    if (command == "money") {
        const auto amount = parse_integer(words[1]);
        if (!amount) return error(kAccountUsage);
        return ok(format_micro_amount(*amount, words[2]));
    }

    auto client = AccountClient::from_environment();
    if (!client) return error(client.error());
    // The delay runs from here, slightly before the operation starts.
    CancelAfter cancel(cancel_after);
    auto launcher = platform::system_launcher();
    const auto user_line = [](const AccountResult<Profile>& profile) {
        return profile ? ok(fmt::format("user={}", profile->user.id)) : error(profile.error());
    };
    const auto receipt_line = [](const AccountResult<SmsSendResponse>& receipt) {
        return receipt ? ok(receipt_fields(*receipt)) : error(receipt.error());
    };

    if (command == "capabilities") {
        const auto offered = run(fetch_auth_capabilities(*client));
        return offered ? ok(fmt::format("google={} sms={}", offered->google, offered->sms)) : error(offered.error());
    }
    // The option check above refuses --cancel-after for this command, so its receiver never
    // carries a cancel; the same holds for the binding commands below.
    if (command == "sms-code") return receipt_line(run(run_sms_code_request(*client, words[1], cancel.receiver())));
    if (command == "sms-sign-in") {
        return user_line(run(run_sms_sign_in(*client, words[1], words[2], cancel.receiver())));
    }
    if (command == "google-sign-in") return user_line(run(run_google_sign_in(*client, cancel.receiver(), launcher)));
    // Has to come before the binding and recharge calls below, which start from the account this
    // loads; the two sign-in commands are handled above without it.
    if (command == "google-bind" || command == "bind-sms-code" || command == "bind-sms" || command == "recharge") {
        load_stored_sign_in(*client);
    }
    if (command == "google-bind") return user_line(run(run_google_binding(*client, cancel.receiver(), launcher)));
    if (command == "bind-sms-code") {
        return receipt_line(run(run_phone_binding_code_request(*client, words[1], cancel.receiver())));
    }
    if (command == "bind-sms") return user_line(run(run_phone_binding(*client, words[1], words[2], cancel.receiver())));
    if (command == "recharge") {
        const auto link = run(run_recharge_intent_request(*client));
        return link ? ok(fmt::format("url={} expires_at_ms={}", link->url, link->expires_at_ms)) : error(link.error());
    }

    if (command == "origin") return ok(fmt::format("store={}", platform::path_text(client->login_store().file)));
    if (command == "store-login") {
        const auto saved = save_login_store(client->login_store(), words[1]);
        return saved ? ok() : error(saved.error());
    }
    if (command == "token") {
        // The token itself is a secret: only whether one could be had is printed.
        const auto token = run(client->refresh_tokens());
        return token ? ok() : error(token.error());
    }
    if (command == "profile") {
        const auto profile = run(load_account_profile(*client));
        return profile ? ok(fmt::format("user={}", profile->user.id)) : error(profile.error());
    }
    if (command == "sign-out") {
        const auto signed_out = run(client->sign_out());
        return signed_out ? ok() : error(signed_out.error());
    }
    return error(kAccountUsage);
}

}  // namespace orvane::dev
