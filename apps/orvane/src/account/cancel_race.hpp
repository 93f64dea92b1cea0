// Racing account work against an attempt's cancel signal: the receiving end of a watch that the
// page holds the sender of. A change of the value or the loss of the sender is a cancel; the
// cancel side is looked at first at every wake-up, so a cancel pending when the work finished
// at the same moment still wins.
#pragma once

#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>

#include "orvane/core/watch.hpp"

namespace orvane {

using CancelReceiver = WatchReceiver<bool>;

// Whether the attempt is already cancelled: its value is true, it changed since the receiver
// last looked, or its sender is gone.
inline bool cancel_requested(const CancelReceiver& cancel) {
    return cancel.get() || cancel.has_changed() || cancel.is_closed();
}

// The work's result, or none when the cancel won (the work is then abandoned where it stands:
// its sockets, timers and requests are cancelled).
template <class T>
boost::asio::awaitable<std::optional<T>> unless_cancelled(CancelReceiver cancel, boost::asio::awaitable<T> work) {
    using namespace boost::asio::experimental::awaitable_operators;
    if (cancel.has_changed() || cancel.is_closed()) co_return std::nullopt;
    auto raced = co_await (cancel.changed() || std::move(work));
    if (raced.index() == 0) co_return std::nullopt;
    if (cancel.has_changed() || cancel.is_closed()) co_return std::nullopt;
    co_return std::optional<T>(std::move(std::get<1>(raced)));
}

}  // namespace orvane
