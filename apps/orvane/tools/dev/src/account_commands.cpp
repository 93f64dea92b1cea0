// orvane-dev account: the account client's operations from a shell, against whatever
// ORVANE_SERVER_URL names (the fakes in tests). Prints exactly one line on standard output,
// "ok[ key=value...]" with exit code 0 or "error <text>" with exit code 1; the client's own
// diagnostic lines go to standard error.
#include <exception>
#include <optional>
#include <span>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "account/account_client.hpp"
#include "orvane/core/log.hpp"

namespace orvane::dev {
namespace {

int ok(std::string_view fields = {}) {
    log_line(LogStream::Out, "ok", fields);
    return 0;
}

int error(std::string_view text) {
    log_line(LogStream::Out, "error", text);
    return 1;
}

// Runs one account operation to completion on this thread.
template <class T>
T run(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    std::optional<T> result;
    std::exception_ptr failure;
    boost::asio::co_spawn(
        io, [&]() -> boost::asio::awaitable<void> { result.emplace(co_await std::move(task)); },
        [&](std::exception_ptr e) { failure = e; });
    io.run();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

constexpr std::string_view kUsage = "usage: orvane-dev account origin|store-login TOKEN|token|profile|sign-out";

}  // namespace

int run_account_command(std::span<const std::string> arguments) {
    if (arguments.empty()) return error(kUsage);
    const std::string& command = arguments[0];
    const std::size_t expected_arguments = command == "store-login" ? 2 : 1;
    if (arguments.size() != expected_arguments) return error(kUsage);

    auto client = AccountClient::from_environment();
    if (!client) return error(client.error());

    if (command == "origin") return ok(fmt::format("store={}", client->login_store().file.string()));
    if (command == "store-login") {
        const auto saved = save_login_store(client->login_store(), arguments[1]);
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
    return error(kUsage);
}

}  // namespace orvane::dev
