// A task of the engine's runtime that its owner can abort and whose end it can wait for.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>

#include "orvane/core/async.hpp"
#include "orvane/core/once_cell.hpp"

namespace orvane::detail {

// The outcome is the task's value, or a TaskFailure when a Panic (logged with the task's name)
// or cancellation ended it. Aborting is Asio terminal cancellation: the task ends at its next
// wait. abort() must run on the task's executor thread (the owner's, in the engine), since a
// cancellation signal is not thread-safe. T must be copyable.
template <class T>
class ChildTask {
public:
    static ChildTask spawn(boost::asio::any_io_executor executor, boost::asio::awaitable<T> task, std::string name) {
        ChildTask child;
        auto signal = child.signal_;
        boost::asio::co_spawn(
            std::move(executor), run_joinable<T>(std::move(task), child.outcome_, std::move(name)),
            // The handler keeps the signal alive for as long as its slot may be used.
            boost::asio::bind_cancellation_slot(signal->slot(), [signal](const std::exception_ptr&) {}));
        return child;
    }

    void abort() const {
        if (!outcome_.is_set()) signal_->emit(boost::asio::cancellation_type::terminal);
    }

    bool is_finished() const { return outcome_.is_set(); }
    // A select source (ready once the task has ended) and the outcome's handle.
    const OnceCell<TaskOutcome<T>>& outcome() const { return outcome_; }

private:
    ChildTask() = default;

    std::shared_ptr<boost::asio::cancellation_signal> signal_ = std::make_shared<boost::asio::cancellation_signal>();
    OnceCell<TaskOutcome<T>> outcome_;
};

}  // namespace orvane::detail
