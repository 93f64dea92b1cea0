// The loopback listener of a Google sign-in or binding: it accepts the browser's connections on
// 127.0.0.1, answers every request that is not the valid callback with 400, and hands back the
// connection of the first valid callback, which is answered with the result page once the flow
// has acted on it. Runs on the calling coroutine's single-threaded io_context.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "account/login_callback.hpp"

namespace orvane {

inline constexpr std::chrono::seconds kLoginCallbackWait{300};
inline constexpr std::chrono::seconds kCallbackReadLimit{10};
inline constexpr std::size_t kCallbackHandlersInFlight = 8;

// A TCP listener on 127.0.0.1 with a port the system chose. Dropping it closes the port.
class LoopbackListener {
public:
    // Binds on the calling coroutine's executor; fails with the system's error text.
    static boost::asio::awaitable<AccountResult<LoopbackListener>> bind();

    LoopbackListener(LoopbackListener&&) noexcept;
    LoopbackListener& operator=(LoopbackListener&&) noexcept;
    ~LoopbackListener();

    std::uint16_t port() const noexcept;

    struct Impl;

private:
    explicit LoopbackListener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend struct LoopbackAccess;
};

// The held browser connection of a valid callback. Dropping it closes the connection unanswered.
class CallbackConnection {
public:
    CallbackConnection(CallbackConnection&&) noexcept;
    CallbackConnection& operator=(CallbackConnection&&) noexcept;
    ~CallbackConnection();

    struct Impl;
    explicit CallbackConnection(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
    friend struct LoopbackAccess;
};

struct ReceivedCallback {
    CallbackConnection connection;
    LoginCallback callback;
};

// Waits up to `limit` for the first valid callback, serving at most 8 connections at once (the
// others wait in the accept queue) and closing peers that are not loopback addresses. Each turn
// looks at the deadline first, then finished handlers, then a new connection. Fails with
// "登录超时，请返回 App 重新开始 Google 登录" / "绑定超时，请返回 App 重试" at the deadline, and
// "无法接收本机登录回调" when accepting fails. The listener is closed when this returns, and every
// other connection is closed unanswered.
boost::asio::awaitable<AccountResult<ReceivedCallback>> await_login_callback(LoopbackListener listener,
                                                                             std::string state, bool binding,
                                                                             std::chrono::milliseconds limit);

// Writes the result page for `status` and closes the connection, within 2 s; failures are ignored.
boost::asio::awaitable<void> send_login_result_page(CallbackConnection connection, std::string status);

}  // namespace orvane
