/*
 * Waits on a loopback port until one browser connection brings the expected callback, then hands
 * that connection over so the result page can be sent on it. LoopbackListener::bind opens the
 * port, and await_login_callback accepts connections and starts one handler coroutine for each. A
 * handler reads and parses its request, and its completion queues the result in the shared
 * WaitState and cancels the wake timer to rouse the waiting loop. Connections without a valid
 * callback are answered with 400 and the wait goes on. When the wait ends, StopHandlers ends the
 * handlers still running; send_login_result_page then uses up the connection that was handed over.
 */
#include "account/loopback_listener.hpp"

#include <array>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>

#include "account/account_texts.hpp"
#include "orvane/core/async.hpp"

namespace orvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using asio::awaitable;
using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;

struct LoopbackListener::Impl {
    tcp::acceptor acceptor;
    // Read once in bind(), so port() can be noexcept and need not ask the socket.
    std::uint16_t port = 0;
};

struct CallbackConnection::Impl {
    // Shared, because the handler coroutine and its entry in WaitState::running hold the same
    // socket while the request is read.
    std::shared_ptr<tcp::socket> socket;
};

// Lets the free coroutines below reach impl_ of both classes. A connection that was moved from
// gives a null socket, while a listener must still own its Impl.
struct LoopbackAccess {
    static LoopbackListener::Impl& impl(LoopbackListener& listener) { return *listener.impl_; }
    static std::shared_ptr<tcp::socket> socket(CallbackConnection& connection) {
        return connection.impl_ ? connection.impl_->socket : nullptr;
    }
};

LoopbackListener::LoopbackListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LoopbackListener::LoopbackListener(LoopbackListener&&) noexcept = default;
LoopbackListener& LoopbackListener::operator=(LoopbackListener&&) noexcept = default;
LoopbackListener::~LoopbackListener() = default;
std::uint16_t LoopbackListener::port() const noexcept { return impl_->port; }

CallbackConnection::CallbackConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CallbackConnection::CallbackConnection(CallbackConnection&&) noexcept = default;
// Replacing a connection drops its old Impl without running the destructor body below; that socket
// closes when its last owner lets go.
CallbackConnection& CallbackConnection::operator=(CallbackConnection&&) noexcept = default;
CallbackConnection::~CallbackConnection() {
    // A connection that was moved from has no Impl. Otherwise the socket is closed explicitly,
    // even if someone else still shares it.
    if (impl_ && impl_->socket) {
        boost::system::error_code ignored;
        impl_->socket->close(ignored);
    }
}

awaitable<AccountResult<LoopbackListener>> LoopbackListener::bind() {
    auto executor = co_await asio::this_coro::executor;
    tcp::acceptor acceptor(executor);
    boost::system::error_code error;
    acceptor.open(tcp::v4(), error);
    // Port 0 lets the system choose a free port, which local_endpoint reports below. Each step
    // runs only if the one before succeeded, so `error` keeps the first failure.
    if (!error) acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) co_return fail(error.message());
    const auto local = acceptor.local_endpoint(error);
    if (error) co_return fail(error.message());
    co_return LoopbackListener(std::make_unique<Impl>(Impl{std::move(acceptor), local.port()}));
}

namespace {

using Socket = std::shared_ptr<tcp::socket>;
// What one handler yields: the connection with its callback, or nothing (answered 400).
using HandlerResult = std::optional<std::pair<Socket, LoginCallback>>;

void close_quietly(tcp::socket& socket) {
    boost::system::error_code ignored;
    socket.close(ignored);
}

// Writes `bytes`, shuts the sending side and reads until the peer is done, all within `limit`, so
// a peer that is still sending gets the answer rather than a reset; then closes.
awaitable<void> answer_and_close(Socket socket, std::string bytes, std::chrono::milliseconds limit, bool drain) {
    asio::steady_timer timer(socket->get_executor());
    timer.expires_after(limit);
    // Captures nothing and takes everything as parameters, which are kept in the coroutine's
    // frame, so no reference can outlive its object.
    auto finish = [](Socket s, std::string data, bool read_rest) -> awaitable<void> {
        auto [error, written] = co_await asio::async_write(*s, asio::buffer(data), use_tuple);
        if (error || written != data.size()) co_return;
        boost::system::error_code ignored;
        // Tells the peer that the answer is complete while its own bytes can still be read.
        s->shutdown(tcp::socket::shutdown_send, ignored);
        if (!read_rest) co_return;
        std::array<char, 512> chunk{};
        for (;;) {
            auto [read_error, count] = co_await s->async_read_some(asio::buffer(chunk), use_tuple);
            // The peer's orderly close arrives as an error too, so this is the normal end of the
            // loop; what was read is thrown away.
            if (read_error) co_return;
        }
    };
    // Whichever side finishes first cancels the other, so a peer that stops reading cannot hold
    // the socket beyond `limit`.
    co_await (finish(socket, std::move(bytes), drain) || timer.async_wait(use_tuple));
    close_quietly(*socket);
}

// The request head, or none when the peer closed first, reading failed or the head was refused.
awaitable<std::optional<std::string>> read_callback_request(Socket socket) {
    // Has no limits of its own: check_callback_request bounds the size and the caller's timer
    // bounds the time. The whole buffer is checked after each read, so an empty line split over
    // two reads is still found.
    std::string received;
    std::array<char, 512> chunk{};
    for (;;) {
        auto [error, count] = co_await socket->async_read_some(asio::buffer(chunk), use_tuple);
        if (error) co_return std::nullopt;
        received.append(chunk.data(), count);
        auto head = check_callback_request(received);
        if (head.status == CallbackHead::Status::Rejected) co_return std::nullopt;
        if (head.status == CallbackHead::Status::Complete) co_return std::move(head.request_line);
    }
}

awaitable<HandlerResult> handle_callback_connection(Socket socket, std::uint16_t port, std::string state, bool binding) {
    asio::steady_timer timer(socket->get_executor());
    timer.expires_after(kCallbackReadLimit);
    // Index 0 means the reading ended before the timer did. A timeout, an early close, a refused
    // head and a callback that does not parse all fall through to the same 400 answer.
    auto read = co_await (read_callback_request(socket) || timer.async_wait(use_tuple));
    if (read.index() == 0) {
        if (auto& line = std::get<0>(read)) {
            if (auto callback = parse_login_callback(*line, port, state, binding)) {
                // The socket stays open here, since the result page is still to be sent on it.
                co_return std::make_pair(socket, std::move(*callback));
            }
        }
    }
    co_await answer_and_close(socket, std::string(kCallbackBadRequest), std::chrono::seconds(1), true);
    co_return std::nullopt;
}

bool loopback_peer(const tcp::socket& socket) {
    boost::system::error_code error;
    const auto peer = socket.remote_endpoint(error);
    if (error) return false;
    const auto address = peer.address();
    if (address.is_v4()) return address.to_v4().to_bytes()[0] == 127;
    return address.is_v6() && address.to_v6() == asio::ip::address_v6::loopback();
}

// Held by the waiting loop and by each handler's completion, which may run after the loop has
// returned. It has no lock, so the executor must not run these at the same time.
struct WaitState {
    explicit WaitState(const asio::any_io_executor& executor) : wake(executor) {}

    // Serves two purposes: it expires at the deadline, and cancelling it wakes the loop early when
    // a handler has finished.
    asio::steady_timer wake;
    std::deque<HandlerResult> finished;
    std::size_t in_flight = 0;
    // Set once the wait is over; completions that arrive later then leave the state alone.
    bool done = false;
    struct Running {
        Socket socket;
        std::shared_ptr<asio::cancellation_signal> signal;
    };
    // Holds only unfinished handlers, under an id by which each completion removes its own entry.
    std::map<std::uint64_t, Running> running;
    std::uint64_t next_id = 0;
};

// However the wait ends: the handlers still running are stopped and their connections closed.
struct StopHandlers {
    std::shared_ptr<WaitState> state;
    ~StopHandlers() {
        // Must come before the signals: a handler that completes because of one would otherwise
        // erase its entry from the map being walked here. The connection handed to the caller is
        // no longer in the map and stays open.
        state->done = true;
        for (auto& [id, running] : state->running) {
            running.signal->emit(asio::cancellation_type::terminal);
            close_quietly(*running.socket);
        }
        state->running.clear();
        state->wake.cancel();
    }
};

void start_handler(const std::shared_ptr<WaitState>& state, tcp::socket accepted, std::uint16_t port,
                   const std::string& expected_state, bool binding) {
    auto socket = std::make_shared<tcp::socket>(std::move(accepted));
    auto signal = std::make_shared<asio::cancellation_signal>();
    const std::uint64_t id = state->next_id++;
    // Registered before the coroutine is spawned, so the completion finds its entry and
    // StopHandlers can reach the handler from the start.
    state->running.emplace(id, WaitState::Running{socket, signal});
    ++state->in_flight;
    // The completion captures `signal` to keep it alive as long as the coroutine may use its slot.
    asio::co_spawn(state->wake.get_executor(), handle_callback_connection(socket, port, expected_state, binding),
                   asio::bind_cancellation_slot(signal->slot(), [state, id, signal](std::exception_ptr failure,
                                                                                    HandlerResult result) {
                       if (state->done) return;
                       state->running.erase(id);
                       --state->in_flight;
                       // An exception in a handler counts as a connection without a callback and
                       // does not end the wait. The result is queued before the timer is
                       // cancelled, so the woken loop finds it.
                       state->finished.push_back(failure ? HandlerResult() : std::move(result));
                       state->wake.cancel();
                   }));
}

}  // namespace

awaitable<AccountResult<ReceivedCallback>> await_login_callback(LoopbackListener listener, std::string state,
                                                                bool binding, std::chrono::milliseconds limit) {
    // The reference stays valid because this coroutine owns `listener`; the port closes when the
    // coroutine ends.
    auto& acceptor = LoopbackAccess::impl(listener).acceptor;
    const std::uint16_t port = listener.port();
    const auto deadline = Clock::now() + limit;
    const auto timed_out = [binding] {
        return account_text::owned(binding ? account_text::kBindingTimedOut : account_text::kSignInTimedOut);
    };
    auto shared = std::make_shared<WaitState>(co_await asio::this_coro::executor);
    // Runs on each way out below, success included.
    StopHandlers stop{shared};

    for (;;) {
        std::optional<tcp::socket> accepted;
        // With a result queued or the deadline past there is nothing to wait for. This also covers
        // a handler that finished while the loop was not waiting, when cancelling the timer woke
        // nobody.
        if (shared->finished.empty() && Clock::now() < deadline) {
            shared->wake.expires_at(deadline);
            // At the cap nothing is accepted; new connections stay in the system's queue until a
            // handler finishes and wakes the loop.
            if (shared->in_flight < kCallbackHandlersInFlight) {
                auto woken = co_await (acceptor.async_accept(use_tuple) || shared->wake.async_wait(use_tuple));
                if (woken.index() == 0) {
                    auto& [error, socket] = std::get<0>(woken);
                    // An aborted accept comes from cancellation, not from a broken listener, and
                    // is left to the checks below.
                    if (error && error != asio::error::operation_aborted) {
                        co_return fail(account_text::owned(account_text::kCallbackAcceptFailed));
                    }
                    if (!error) accepted.emplace(std::move(socket));
                }
            } else {
                co_await shared->wake.async_wait(use_tuple);
            }
        }
        // Abandoned by whoever awaits this (a cancelled attempt): nothing more is accepted.
        if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none) {
            co_return fail(account_text::owned(account_text::kSignInCancelled));
        }
        // The fixed order: the deadline, a finished handler, then the new connection.
        if (Clock::now() >= deadline) co_return fail(timed_out());
        if (!shared->finished.empty()) {
            HandlerResult result = std::move(shared->finished.front());
            shared->finished.pop_front();
            // An empty result was already answered with 400, so the loop carries on, and a
            // connection accepted in the same round still gets its handler.
            if (result) {
                auto connection = CallbackConnection(std::make_unique<CallbackConnection::Impl>(
                    CallbackConnection::Impl{std::move(result->first)}));
                co_return ReceivedCallback{std::move(connection), std::move(result->second)};
            }
        }
        if (accepted) {
            if (!loopback_peer(*accepted)) {
                close_quietly(*accepted);
                // A foreign peer is dropped without an answer and does not end the wait.
                continue;
            }
            start_handler(shared, std::move(*accepted), port, state, binding);
        }
    }
}

awaitable<void> send_login_result_page(CallbackConnection connection, std::string status) {
    // `connection` is owned by this coroutine, so the socket lives until the page is out.
    Socket socket = LoopbackAccess::socket(connection);
    if (!socket) co_return;
    // No draining is needed: the request was read to its end, and check_callback_request refuses
    // bytes behind it. A failed write is not reported.
    co_await answer_and_close(socket, login_result_response(render_login_result_page(status)), std::chrono::seconds(2),
                              false);
}

}  // namespace orvane
