// The route-settings timer on the headless window: the node shown, when a background probe
// starts, its 12 s limit, results dropped after a change, and a probe thread that cannot start.
#include "bindings/settings/route_settings.hpp"

#include <atomic>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/login_store.hpp"
#include "nodes/node_resolution.hpp"
#include "nodes/node_test_support.hpp"
#include "startup/startup_test_support.hpp"

namespace orvane {
namespace {

using fakes::FakeResponse;
using std::chrono::milliseconds;
using test::flag_of;
using test::number_of;

constexpr milliseconds kGenerous{15'000};

class RouteSettingsTimer : public test::NodeFixture {
protected:
    RouteSettingsTimer() {
        window_->set_provider_index(3);  // Qwen
        timer_ = start_route_settings_timer(loop_, ui::WeakWindow(window_), client_, {}, counting_starter());
    }

    workers::ThreadStarter counting_starter() {
        return [this](std::function<void()> body) -> Status<std::error_code> {
            if (refuse_threads_) return fail(std::make_error_code(std::errc::resource_unavailable_try_again));
            probes_started_ += 1;
            return workers::system_thread_starter()(std::move(body));
        };
    }

    void sign_in_window() {
        sign_in();
        window_->set_signed_in(true);
    }
    void tick() { loop_->advance(milliseconds(250)); }
    bool running() { return flag_of(*window_, "node_check_running"); }
    bool failed() { return flag_of(*window_, "node_check_failed"); }
    int node() { return number_of(*window_, "active_node_index"); }
    // Runs the probe's result closure once it arrives.
    bool wait_for_result() {
        return loop_->run_until([&] { return !running(); }, kGenerous);
    }

    std::shared_ptr<ui::ManualUiLoop> loop_ = std::make_shared<ui::ManualUiLoop>();
    std::shared_ptr<ui::MainWindow> window_ = ui::MainWindow::create_headless();
    std::atomic<int> probes_started_{0};
    std::atomic<bool> refuse_threads_{false};
    std::unique_ptr<ui::UiTimer> timer_;
};

TEST(RouteSettingsTimerSetUp, WithoutAClientNoTimerRuns) {
    auto loop = std::make_shared<ui::ManualUiLoop>();
    auto window = ui::MainWindow::create_headless();
    EXPECT_EQ(start_route_settings_timer(loop, ui::WeakWindow(window), std::nullopt), nullptr);
    EXPECT_EQ(loop->active_timers(), 0u);
}

TEST_F(RouteSettingsTimer, SignedOutShowsNoNodeAndProbesNothing) {
    window_->set_node_check_running(true);
    window_->set_active_node_index(2);
    tick();
    EXPECT_EQ(node(), 0);
    EXPECT_FALSE(running());
    EXPECT_EQ(probes_started_.load(), 0);
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(RouteSettingsTimer, AnIdleManagedSignInProbesOnceAndShowsTheNodeUntilThirtySecondsPass) {
    sign_in_window();
    tick();
    EXPECT_TRUE(running());
    EXPECT_EQ(probes_started_.load(), 1);
    ASSERT_TRUE(wait_for_result());
    EXPECT_FALSE(failed());
    tick();
    EXPECT_EQ(node(), 2);  // "sg-1"

    loop_->advance(std::chrono::seconds(29));
    EXPECT_EQ(probes_started_.load(), 1);
    loop_->advance(std::chrono::seconds(1));
    EXPECT_EQ(probes_started_.load(), 2);
    ASSERT_TRUE(wait_for_result());
}

TEST_F(RouteSettingsTimer, ATokenRefreshStallingPastTwelveSecondsFailsTheCheck) {
    sign_in_window();
    read_state([&](AccountState& s) {
        s.access_expires_at = clock_->now();  // expired: the probe must refresh first
        s.refresh_token = "refresh-1";
        return 0;
    });
    ASSERT_TRUE(save_login_store(client_.login_store(), "refresh-1"));
    FakeResponse stall = FakeResponse::json(200, test::token_json("a2", "r2", 3600));
    stall.delay = milliseconds(20'000);
    service_.set_answers(test::kRefreshRoute, {stall});
    tick();
    ASSERT_TRUE(running());
    ASSERT_TRUE(test::eventually_true([&] { return !service_.requests(test::kRefreshRoute).empty(); }));
    ASSERT_TRUE(clock_->wait_for_sleepers(1, kGenerous));
    clock_->advance(std::chrono::seconds(12));
    ASSERT_TRUE(wait_for_result());
    EXPECT_TRUE(failed());
}

TEST_F(RouteSettingsTimer, AServiceSwitchDuringAProbeDropsItsResultAndProbesTheNewService) {
    sign_in_window();
    FakeResponse slow = FakeResponse::json(200, test::nodes_json(test::both_nodes()));
    slow.delay = milliseconds(300);
    service_.set_answers(test::kNodesRoute, {slow, FakeResponse::json(200, test::nodes_json(test::both_nodes()))});
    test::WriteLog writes(*window_);
    tick();
    ASSERT_TRUE(running());
    window_->set_provider_index(0);  // Doubao
    tick();
    EXPECT_EQ(probes_started_.load(), 1);  // one at a time
    // Ticks start nothing until the Qwen probe's result has come back; then the first tick probes Doubao.
    ASSERT_TRUE(test::eventually_true([&] {
        tick();
        return probes_started_.load() == 2;
    }));
    // The dropped result wrote nothing: the running flag was set once and never cleared.
    EXPECT_EQ(std::count(writes.names.begin(), writes.names.end(), "node_check_running"), 1);
    ASSERT_TRUE(wait_for_result());
    const auto discovery = service_.requests(test::kNodesRoute);
    ASSERT_EQ(discovery.size(), 2u);
    EXPECT_EQ(discovery[1].target, "/v1/service-nodes?provider=doubao&mode=meeting");
}

TEST_F(RouteSettingsTimer, PersonalAccessOrARunningSessionProbesNothingButStillShowsTheNode) {
    sign_in_window();
    ASSERT_TRUE(fakes::run_blocking(probe_translation_route(client_, ProviderKind::QwenLiveTranslate, "meeting")));
    window_->set_managed_access(false);
    tick();
    EXPECT_EQ(node(), 2);
    window_->set_managed_access(true);
    window_->set_translating(true);
    tick();
    EXPECT_EQ(node(), 2);
    window_->set_translating(false);
    window_->set_active_mode(2);  // venue: another mode, no node known
    window_->set_venue_running(true);
    tick();
    EXPECT_EQ(node(), 0);
    EXPECT_EQ(probes_started_.load(), 0);
}

// The node of a choice nothing renews any more (probes stopped or failing) used to stay on show
// for the rest of the run; it now goes after 60 s, unless a running session's route vouches for it.
TEST_F(RouteSettingsTimer, TheLastChoiceIsShownForSixtySecondsOnceNoProbeRenewsIt) {
    sign_in_window();
    ASSERT_TRUE(fakes::run_blocking(probe_translation_route(client_, ProviderKind::QwenLiveTranslate, "meeting")));
    window_->set_managed_access(false);
    tick();
    EXPECT_EQ(node(), 2);
    clock_->advance(std::chrono::seconds(59));
    tick();
    EXPECT_EQ(node(), 2);
    clock_->advance(std::chrono::seconds(1));
    tick();
    EXPECT_EQ(node(), 0);
    EXPECT_EQ(probes_started_.load(), 0);
}

TEST_F(RouteSettingsTimer, ARunningManagedSessionShowsItsRoutesNodeUntilTheRouteCloses) {
    const SignInSnapshot snapshot = sign_in();
    window_->set_signed_in(true);
    window_->set_translating(true);
    auto route = make_node_route(snapshot, "meeting", NodePreference::Auto, ProviderKind::QwenLiveTranslate);
    route->active_count = 1;
    read_state([&](AccountState& s) {
        s.current_node_route = route;
        return 0;
    });
    ASSERT_TRUE(fakes::run_blocking(resolve_translation_node(client_, route)));
    clock_->advance(std::chrono::seconds(61));  // the account's last choice alone no longer counts
    tick();
    EXPECT_EQ(node(), 2);
    window_->set_provider_index(0);  // the route serves Qwen, not Doubao
    tick();
    EXPECT_EQ(node(), 0);
    window_->set_provider_index(3);
    route->closed = true;
    tick();
    EXPECT_EQ(node(), 0);
}

// A probe thread that could not be created used to stop the program; now the tick clears its
// flags, logs one line, and a later due tick tries again.
TEST_F(RouteSettingsTimer, AProbeThreadThatCannotStartIsRetriedByALaterDueTick) {
    sign_in_window();
    refuse_threads_ = true;
    ::testing::internal::CaptureStderr();
    tick();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(running());
    EXPECT_THAT(log, ::testing::HasSubstr("ORVANE_NODE route_probe_not_started error=\"failed to spawn thread: "));
    refuse_threads_ = false;
    loop_->advance(std::chrono::seconds(29));
    EXPECT_EQ(probes_started_.load(), 0);
    loop_->advance(std::chrono::seconds(1));
    EXPECT_EQ(probes_started_.load(), 1);
    ASSERT_TRUE(wait_for_result());
    EXPECT_FALSE(failed());
}

}  // namespace
}  // namespace orvane
