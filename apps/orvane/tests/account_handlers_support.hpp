// The account handlers on the headless window against the fake account service: the window
// harness, a signed-in client, the command channel and a thread starter tests can make refuse.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account_test_support.hpp"
#include "binding_test_support.hpp"
#include "bindings/account/account_handlers.hpp"
#include "bindings/history/history.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/platform/launcher.hpp"

namespace orvane::test {

using namespace std::chrono_literals;

// Sets up the account handlers with a headless window, a fake account service and a recording
// command channel. A test first adjusts the fixture's members, then calls install(), which gathers
// them into one context, and then invokes handlers by name through the harness. Worker results
// arrive as closures on the UI loop, so wait_for() has to run that loop until the expected state
// shows or the 20 s limit passes.
constexpr auto kLimit = 20s;

class AccountHandlersTest : public AccountFixture {
protected:
    // Tests start in managed mode, so a switch to the personal key is a visible change.
    AccountHandlersTest() {
        Settings initial;
        initial.access_mode = "managed";
        harness_.emplace(std::move(initial));
    }

    // The starter and the archive are copied here, so they must be set before the call. The clock
    // is read through `this` and can be moved afterwards.
    std::shared_ptr<AccountHandlers> install(bool with_client = true) {
        AccountHandlerContext context;
        context.launcher = launcher_;
        context.unix_now_ms = [this] { return unix_now_ms_; };
        context.loop = harness_->loop;
        if (with_client) context.account = client();
        context.settings = harness_->settings;
        context.save = harness_->save;
        context.personal_key_mode = personal_;
        context.provider = std::make_shared<Guarded<int>>(0);
        context.keys = std::make_shared<Guarded<ProviderKeys>>();
        context.commands = channel_.ends.commands;
        context.pending_link = std::make_shared<PendingLink>();
        context.starter = starter_;
        context.archive = archive_;
        return install_account_handlers(harness_->window, std::move(context));
    }

    // Restores a saved login instead of using a code: the sealed r1 is exchanged for a1 and r2,
    // then the profile is loaded.
    void sign_in(const std::string& user = "u1") {
        seal_login("r1");
        service_.set_answers(kRefreshRoute, {fakes::FakeAnswer::json(200, token_json("a1", "r2", 3600))});
        service_.set_answers(kProfileRoute, {fakes::FakeAnswer::json(200, profile_json(user))});
        auto loaded = fakes::run_blocking(load_account_profile(client()));
        ASSERT_TRUE(loaded) << loaded.error();
    }

    bool wait_for(const std::function<bool()>& done) { return harness_->loop->run_until(done, kLimit); }
    ui::MainWindow& window() { return *harness_->window; }
    std::string prop(const std::string& name) { return harness_->print(name); }

    std::optional<WindowHarness> harness_;
    CommandChannel channel_;
    std::shared_ptr<SharedArchive> archive_;
    std::shared_ptr<Guarded<bool>> personal_ = std::make_shared<Guarded<bool>>(false);
    workers::ThreadStarter starter_;
    std::shared_ptr<platform::MemoryLauncher> launcher_ = std::make_shared<platform::MemoryLauncher>();
    std::int64_t unix_now_ms_ = 1'800'000'000'000;
};

// Drops the body without running it, so a job takes the path that posts its failure form.
inline workers::ThreadStarter refusing_starter() {
    return [](std::function<void()>) -> Status<std::error_code> {
        return fail(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
}


}  // namespace orvane::test
