// A mutex together with the value it protects, poisoned by a panic inside a critical section.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <string_view>
#include <utility>

#include "orvane/core/log.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {

// The lock was released by a panic unwinding through a critical section; the value may be
// half-updated.
struct Poisoned {};

template <class T>
class Guarded {
public:
    // Access to the value while the lock is held. Releasing a guard while a Panic unwinds
    // poisons the lock.
    class Guard {
    public:
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              lock_(std::move(other.lock_)),
              uncaught_at_lock_(other.uncaught_at_lock_) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard() {
            if (owner_ != nullptr && std::uncaught_exceptions() > uncaught_at_lock_ && panic_in_flight()) {
                owner_->poisoned_ = true;
            }
        }

        T& operator*() const noexcept { return owner_->value_; }
        T* operator->() const noexcept { return &owner_->value_; }

    private:
        friend class Guarded;
        explicit Guard(Guarded& owner)
            : owner_(&owner), lock_(owner.mutex_), uncaught_at_lock_(std::uncaught_exceptions()) {}

        Guarded* owner_;
        std::unique_lock<std::mutex> lock_;
        int uncaught_at_lock_;
    };

    // A guard over a lock that was poisoned; this guard took it over and cleared the mark.
    struct Recovered {
        Guard guard;
        bool was_poisoned;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Blocks until the lock is free. Fails with Poisoned (and releases the lock) when an
    // earlier holder panicked.
    std::expected<Guard, Poisoned> lock() {
        Guard guard(*this);
        if (poisoned_) return std::unexpected(Poisoned{});
        return guard;
    }

    // Takes the lock even when poisoned; the caller logs its recovery line when
    // was_poisoned is set. The poison mark is cleared so the recovery is reported once.
    Recovered lock_recover() {
        Guard guard(*this);
        const bool was = std::exchange(poisoned_, false);
        return Recovered{std::move(guard), was};
    }

    bool is_poisoned() {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

// Takes `guarded`'s lock, also when a stopped thread left it poisoned: the value is then used as
// it stands, after one line "<tag> recovering <what> after a worker panic" on standard error.
template <class T>
typename Guarded<T>::Guard lock_recover_logged(Guarded<T>& guarded, std::string_view tag, std::string_view what) {
    auto recovered = guarded.lock_recover();
    if (recovered.was_poisoned) log_linef(LogStream::Err, tag, "recovering {} after a worker panic", what);
    return std::move(recovered.guard);
}

}  // namespace orvane
