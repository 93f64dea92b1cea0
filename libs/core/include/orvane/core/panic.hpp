// Violated internal assumptions. A panic ends the work of the thread or task it happens in;
// only thread entries, task entries and UI callback dispatch catch it.
#pragma once

#include <exception>
#include <string>

namespace orvane {

class Panic : public std::exception {
public:
    explicit Panic(std::string message);
    Panic(const Panic& other);
    Panic& operator=(const Panic& other);
    ~Panic() override;

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

[[noreturn]] void panic(std::string message);

// True while a Panic object is alive on this thread, which includes the time it unwinds
// the stack. Guarded uses it to tell a panic from an ordinary scope exit.
bool panic_in_flight() noexcept;

}  // namespace orvane
