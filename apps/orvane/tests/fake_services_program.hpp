// The orvane-fake-services program in its all-services mode, as a test runs it: standard output
// collected as it comes, standard input held open until the end (closing it stops the program).
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::test {

using namespace std::chrono_literals;

// The fake program with its standard output collected; its standard input stays open until
// the end, which stops it.
class FakeServicesProgram {
public:
    // `account_routes`: a routes file's JSON text served on top of the account service's
    // defaults; empty for the defaults alone.
    explicit FakeServicesProgram(const std::filesystem::path& dir, const std::string& account_routes = {}) {
        platform::ChildSpec spec;
        spec.program = orvane::build_paths::fake_services_program;
        spec.arguments = {"all", "--dir", dir.string()};
        if (!account_routes.empty()) {
            const std::filesystem::path routes = dir / "account-routes.json";
            std::ofstream(routes) << account_routes;
            spec.arguments.insert(spec.arguments.end(), {"--account-routes", routes.string()});
        }
        spec.stdin_stream = platform::ChildStdio::pipe();
        spec.stdout_stream = platform::ChildStdio::pipe();
        auto child = platform::spawn_child(spec);
        if (!child) {
            ADD_FAILURE() << child.error().display();
            return;
        }
        child_ = std::move(*child);
        input_ = child_->take_stdin();
        reader_.emplace(
            child_->take_stdout().release(),
            [this](std::string_view got) {
                std::lock_guard lock(mutex_);
                out_.append(got);
            },
            "the fake services' standard output");
    }
    // Closing standard input ends the fakes; their end must be a clean one, within a bound (a
    // crash or a sanitizer's report in them fails the test that ran them; what they said on
    // standard error is in the test's output).
    ~FakeServicesProgram() {
        if (child_) {
            input_.reset();
            const auto limit = test::scaled(10s);
            auto ended = child_->wait_for(limit);
            if (!ended || !*ended) {
                auto killed = child_->kill();
                ADD_FAILURE() << orvane::build_paths::fake_services_program << " all " << test::not_ended_words(limit)
                              << " of its input's end ("
                              << (killed ? "killed then: " + test::ending_words(*killed) : std::string("it could not be killed"))
                              << ")";
            } else if (!(**ended).success()) {
                ADD_FAILURE() << orvane::build_paths::fake_services_program << " all ended with " << test::ending_words(**ended)
                              << " where exit status 0 was expected; its standard error is in the test's output";
            }
        }
        reader_.reset();
    }
    std::string out() const {
        std::lock_guard lock(mutex_);
        return out_;
    }
    bool has(const std::string& text) const { return out().find(text) != std::string::npos; }
    // Writes one command line ("stall MS") to the program's standard input.
    bool tell(const std::string& line) {
        const std::string text = line + "\n";
        return ::write(input_.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // The value of the "NAME=value" line.
    std::string value_of(const std::string& name) const {
        const std::string text = out();
        const auto at = text.find(name + "=");
        if (at == std::string::npos) return {};
        const auto from = at + name.size() + 1;
        return text.substr(from, text.find('\n', from) - from);
    }

    // Waits for the fakes' ready line, then points the development build's service variables
    // (ORVANE_TEST_RESOLVE, ORVANE_EXTRA_CA_FILE, ORVANE_SERVER_URL) of the programs the test
    // starts at them; forget_for_programs takes them back.
    ::testing::AssertionResult use_for_programs() const {
        if (!wait_ready()) return ::testing::AssertionFailure() << "the fake services never became ready:\n" << out();
        for (const char* name : kProgramVariables) ::setenv(name, value_of(name).c_str(), 1);
        return ::testing::AssertionSuccess();
    }
    static void forget_for_programs() {
        for (const char* name : kProgramVariables) ::unsetenv(name);
    }

private:
    static constexpr const char* kProgramVariables[] = {"ORVANE_TEST_RESOLVE", "ORVANE_EXTRA_CA_FILE", "ORVANE_SERVER_URL"};

    bool wait_ready() const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!has("\nready\n")) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::unique_ptr<platform::ChildProcess> child_;
    platform::UniqueFd input_;
    std::optional<test::PipeReader> reader_;
    mutable std::mutex mutex_;
    std::string out_;
};

}  // namespace orvane::test
