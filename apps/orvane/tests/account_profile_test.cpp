// Profile fetch, the client-compatibility gate, the session account watch and sign-out against
// the fake account service.
#include <fstream>

#include <gtest/gtest.h>

#include "account_test_support.hpp"
#include "orvane/core/async.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

// The gate has two conditions: the API version must equal 1, and the service's minimum must not
// rank above the client's version. The table uses the built-in client version; the two checks
// after it pass one in.
TEST(ServiceCompatibility, FollowsTheServiceVersionOrdering) {
    struct Case {
        std::uint32_t api_version;
        std::string minimum;
        std::string outcome;  // empty: compatible
    };
    const std::string incompatible = "客户端版本与 Orvane 服务不兼容，请更新客户端";
    // Pre-releases of 0.1.0 rank below 0.1.0 and pass, while 0.1.0+build.5 ranks above it, so
    // build metadata counts in this ordering, unlike in SemVer precedence. API versions 2 and 0
    // both fail, the latter even with the low minimum 0.0.1. Malformed minimums get a text of
    // their own: too few or too many parts, a leading zero, an empty suffix, an empty string.
    const Case cases[] = {
        {1, "0.1.0", ""},
        {1, "0.0.9", ""},
        {1, "0.1.0-rc.1", ""},
        {1, "0.1.0-alpha", ""},
        {1, "0.1.1", incompatible},
        {1, "0.2.0", incompatible},
        {1, "1.0.0", incompatible},
        {1, "0.1.0+build.5", incompatible},
        {2, "0.1.0", incompatible},
        {0, "0.0.1", incompatible},
        {1, "0.1", "服务版本信息无效"},
        {1, "0.1.0.0", "服务版本信息无效"},
        {1, "00.1.0", "服务版本信息无效"},
        {1, "0.1.0-", "服务版本信息无效"},
        {1, "0.1.0+", "服务版本信息无效"},
        {1, "", "服务版本信息无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        const auto checked = check_service_compatibility(c.api_version, c.minimum);
        // Success is mapped to the empty string, so one comparison covers both kinds of row.
        EXPECT_EQ(checked ? std::string() : checked.error(), c.outcome);
    }
    // The third argument is the client's own version; if that is malformed, the text blames the
    // client, not the service.
    EXPECT_EQ(check_service_compatibility(1, "0.1.0", "1").error(), "客户端版本信息无效");
    // Numeric parts compare as numbers: client rc.10 satisfies minimum rc.2. Compared as text,
    // "10" would sort before "2" and the check would fail.
    EXPECT_TRUE(check_service_compatibility(1, "0.1.0-rc.2", "0.1.0-rc.10"));
}

// Tests start with a sealed refresh token but no access token, so the first profile request has to
// refresh first. The refresh answers are numbered a1 to a3, which lets a bearer header reveal how
// many refreshes came before it.
class AccountProfile : public AccountFixture {
protected:
    void SetUp() override {
        seal_login("r0");
        service_.set_answers(kRefreshRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600)),
                                             FakeAnswer::json(200, token_json("a2", "r2", 3600)),
                                             FakeAnswer::json(200, token_json("a3", "r3", 3600))});
    }

    // By default a fetch goes to the service and is tied to no earlier sign-in. A binding snapshot
    // makes the result count only for that sign-in.
    AccountResult<Profile> fetch(bool allow_recent = false, std::optional<SignInSnapshot> binding = {}) {
        return run_blocking(client().fetch_profile(std::move(binding), allow_recent));
    }
};

TEST_F(AccountProfile, TheProfileRequestCarriesTheProtocolHeaderAndTheBearerToken) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
    auto profile = run_blocking(load_account_profile(client()));
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->user.id, "u-1");
    const auto requests = service_.requests(kProfileRoute);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("x-orvane-runtime-protocol"), "1");
    EXPECT_EQ(requests[0].header("authorization"), "Bearer a1");
    // The generation is still 0: the refresh that produced a1 did not count as a new sign-in.
    EXPECT_EQ(client().sign_in_snapshot(), (SignInSnapshot{"u-1", 0}));
}

TEST_F(AccountProfile, ARejectedTokenIsRefreshedOnceAndTheRequestSentOnceMore) {
    // A signed-in client holding a token the service no longer takes.
    ASSERT_TRUE(run_blocking(client().adopt_sign_in_tokens(TokenResponse{"a0", "r0", 3600})));
    service_.set_answers(kProfileRoute, {FakeAnswer::json(401, R"({"code":"UNAUTHORIZED","message":"expired"})"),
                                         FakeAnswer::json(200, profile_json("u-1"))});
    // The capture is closed before the first assertion on the result, because a failing ASSERT
    // leaves the test at once and would keep stderr redirected.
    testing::internal::CaptureStderr();
    auto profile = fetch();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(profile) << profile.error();
    // Comparing the whole log proves that there is one line and that neither token appears in it.
    EXPECT_EQ(log, "ORVANE_AUTH access_rejected retry=refresh path=/v1/me\n");
    const auto refreshes = service_.requests(kRefreshRoute);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"r0"})");
    const auto gets = service_.requests(kProfileRoute);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].header("authorization"), "Bearer a0");
    EXPECT_EQ(gets[1].header("authorization"), "Bearer a1");
    // Adopting tokens raised the generation from 0 to 1; the refresh after the 401 did not raise
    // it further.
    EXPECT_EQ(client().sign_in_snapshot(), (SignInSnapshot{"u-1", 1}));
}

TEST_F(AccountProfile, TwoRejectionsEndWithTheSecondAnswersText) {
    // The one listed answer serves both GETs, so the token from the refresh is rejected too. A
    // second 401 ends the call instead of starting another refresh.
    service_.set_answers(kProfileRoute, {FakeAnswer::json(401, R"({"code":"UNAUTHORIZED","message":"no"})")});
    testing::internal::CaptureStderr();
    auto profile = fetch();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(profile.error(), "UNAUTHORIZED: no");
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 2u);
}

TEST_F(AccountProfile, AnIncompatibleServiceIsReportedAndNothingStored) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1", "0.2.0"))});
    EXPECT_EQ(fetch().error(), "客户端版本与 Orvane 服务不兼容，请更新客户端");
    // The refresh succeeded, yet there is no snapshot: the user is recorded only once the profile
    // has passed the compatibility gate.
    EXPECT_EQ(client().sign_in_snapshot().error(), "请先登录 Orvane");
    // Here the minimum is acceptable and the API version 2 alone causes the refusal.
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1", "0.1.0", 2))});
    EXPECT_EQ(fetch().error(), "客户端版本与 Orvane 服务不兼容，请更新客户端");
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, "{}")});
    EXPECT_EQ(fetch().error(), "服务返回的数据无效");
}

TEST_F(AccountProfile, ARecentProfileIsServedWithoutARequestForTwoWholeSeconds) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
    ASSERT_TRUE(fetch());
    // One millisecond short of the limit, the stored profile still serves and the count stays at
    // 1.
    clock_->advance(1999ms);
    ASSERT_TRUE(fetch(true));
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 1u);
    ASSERT_TRUE(fetch(false)) << "without allow_recent a request is always made";
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 2u);
    // The forced fetch at 1999 ms restarted the age. At 3999 ms the profile is exactly 2 s old,
    // which is already too old, so the limit itself lies outside the window.
    clock_->advance(2s);
    ASSERT_TRUE(fetch(true));
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 3u);
}

TEST_F(AccountProfile, ABindingResultMustBelongToTheSnapshotsSignIn) {
    // The second answer names another user, as if the account had changed between taking the
    // snapshot and loading the result.
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1")),
                                         FakeAnswer::json(200, profile_json("u-2"))});
    ASSERT_TRUE(fetch());
    const SignInSnapshot snapshot = *client().sign_in_snapshot();
    EXPECT_EQ(fetch(false, snapshot).error(), "账号已切换，绑定结果未生效");
    // The rejected profile must not replace the stored user, so the snapshot still reads u-1 with
    // the same generation.
    EXPECT_EQ(client().sign_in_snapshot(), snapshot) << "nothing stored";
}

TEST_F(AccountProfile, ASignInChangeDuringTheRequestDiscardsTheProfile) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
    // A sign-out or new sign-in lands while the service is working on the request.
    service_.on_request([state = client().state()](const fakes::RecordedRequest& request) {
        // Raising the generation under the state lock, while the request is being handled, makes
        // the client's starting generation stale. The otherwise valid profile is then dropped, and
        // the next line confirms that no user was stored.
        if (request.path() == "/v1/me") ++(*state->lock())->generation;
    });
    EXPECT_EQ(fetch().error(), "登录状态已改变");
    EXPECT_EQ(client().sign_in_snapshot().error(), "请先登录 Orvane");
}

TEST_F(AccountProfile, ReloadAfterGoogleBindingNeedsGoogleExactly) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
    // True demands a Google link in the reloaded profile, and this one has none. The same profile
    // passes with false, so the flag alone decides.
    EXPECT_EQ(run_blocking(client().reload_profile_after_binding(true)).error(), "Google 绑定尚未生效，请刷新账户后确认");
    EXPECT_TRUE(run_blocking(client().reload_profile_after_binding(false)));
}

TEST_F(AccountProfile, TheSessionWatchFetchesEveryMinuteAndEndsAfterOneReportedFailure) {
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1")),
                                         FakeAnswer::json(200, profile_json("u-1")),
                                         FakeAnswer::json(500, R"({"code":"E_DOWN","message":"maintenance"})")});
    auto stop = make_watch(false);
    // The shared value 7 matches the 7 handed to the watch, so it counts as the current session
    // throughout this test.
    auto generation = std::make_shared<std::atomic<std::uint64_t>>(7);
    std::mutex mutex;
    std::vector<std::string> reports;
    // Declared after the mutex and the reports, the engine is destroyed before them; the callback
    // running on it refers to both.
    IoThread engine("orvane-test-engine");
    auto watch = spawn_joinable_task(
        engine.executor(),
        watch_session_account(client(), stop.receiver, generation, 7,
                              [&](std::string detail) {
                                  std::lock_guard lock(mutex);
                                  reports.push_back(std::move(detail));
                              }),
        "session-watch");

    for (std::size_t fetches = 1; fetches <= 3; ++fetches) {
        // The clock may move only once the watch sleeps. Advanced earlier, the time would pass
        // before the sleep began and the fetch would not come due. Round n waits for the n-th
        // sleep.
        ASSERT_TRUE(clock_->wait_for_sleepers(fetches, 20s));
        // Nothing before the minute is up.
        clock_->advance(59s);
        EXPECT_EQ(service_.requests(kProfileRoute).size(), fetches - 1);
        clock_->advance(1s);
        // Counts cover all routes: round 1 expects 2 requests, the refresh and the first GET, and
        // round 3 expects 4, since a1 stays valid.
        ASSERT_TRUE(service_.wait_for_requests(fetches + 1, 20s));  // one refresh, then one GET each
        while (service_.requests(kProfileRoute).size() < fetches) std::this_thread::yield();
    }
    ASSERT_TRUE(watch.wait_for(20s)) << "the watch ends after its report";
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports, std::vector<std::string>{"E_DOWN: maintenance"});
    // The failed third fetch is also the last; the watch does not try again after reporting.
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 3u);
}

TEST_F(AccountProfile, TheSessionWatchEndsSilentlyWhenTheSessionStopsOrIsReplaced) {
    for (const bool replace : {false, true}) {
        auto stop = make_watch(false);
        auto generation = std::make_shared<std::atomic<std::uint64_t>>(1);
        bool reported = false;
        IoThread engine("orvane-test-engine");
        // Read before the watch starts, so one more sleeper must be the new watch. The clock is
        // shared by both rounds, and an absolute count would not do.
        const int sleepers = clock_->sleepers();
        auto watch = spawn_joinable_task(
            engine.executor(),
            watch_session_account(client(), stop.receiver, generation, 1, [&](std::string) { reported = true; }),
            "session-watch");
        if (replace) {
            ASSERT_TRUE(clock_->wait_for_sleepers(sleepers + 1, 20s));
            // The generation has to change before the minute is up. The watch then wakes, finds 2
            // where it expects 1 and ends before its GET; in the reverse order it could still send
            // one.
            generation->store(2);
            clock_->advance(60s);
        } else {
            // Time is not advanced here, so the stop signal itself has to end the watch.
            stop.sender.send(true);
        }
        ASSERT_TRUE(watch.wait_for(20s));
        EXPECT_FALSE(reported);
        EXPECT_TRUE(service_.requests(kProfileRoute).empty());
    }
}

// Tests begin signed in as u-1 at generation 0, with access token a1 in memory and r1 sealed in
// the store. A failed assertion in SetUp keeps the test body from running.
class AccountSignOut : public AccountFixture {
protected:
    void SetUp() override {
        seal_login("r0");
        service_.set_answers(kRefreshRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
        ASSERT_TRUE(run_blocking(load_account_profile(client())));
    }

    AccountStatus sign_out() { return run_blocking(client().sign_out()); }
};

TEST_F(AccountSignOut, AConfirmedRevocationForgetsTheSignIn) {
    struct Round {
        unsigned status;
        std::string refresh_token;
    };
    // A 401 confirms the sign-out as well as a 204 does: the service no longer takes the token,
    // which is the state wanted. The first round erases the sign-in, so the second has to adopt
    // new tokens.
    for (const Round& round : {Round{401, "r1"}, Round{204, "r2"}}) {
        SCOPED_TRACE(round.status);
        if (round.refresh_token == "r2") {
            ASSERT_TRUE(run_blocking(client().adopt_sign_in_tokens(TokenResponse{"a2", "r2", 3600})));
        }
        // If the file were missing already, its absence after the sign-out would prove nothing.
        ASSERT_TRUE(std::filesystem::exists(store_.file));
        // Taken after the second round's adoption, which raises the generation too; only the
        // sign-out's own step is then counted.
        const std::uint64_t before = generation();
        service_.set_answers(kLogoutRoute, {FakeAnswer::json(round.status, "")});
        ASSERT_TRUE(sign_out());
        EXPECT_FALSE(std::filesystem::exists(store_.file));
        EXPECT_EQ(generation(), before + 1);
        EXPECT_FALSE(client().usable_access_token());
        EXPECT_EQ(client().sign_in_snapshot().error(), "请先登录 Orvane");
        const auto logout = service_.requests(kLogoutRoute).back();
        EXPECT_EQ(logout.body, "{\"refresh_token\":\"" + round.refresh_token + "\"}");
        // The refresh token in the body is the sole credential; an access token is not sent along.
        EXPECT_FALSE(logout.header("authorization"));
        EXPECT_EQ(logout.header("idempotency-key")->size(), 36u);
    }
}

TEST_F(AccountSignOut, AnUnconfirmedRevocationChangesNothing) {
    const std::string sealed = read_bytes(store_.file);
    // Unlike 401, a 403 leaves open whether the token was revoked, so it is handled like a 500 and
    // the sign-in is kept.
    for (const unsigned status : {500u, 403u}) {
        service_.set_answers(kLogoutRoute, {FakeAnswer::json(status, R"({"code":"E","message":"m"})")});
        EXPECT_EQ(sign_out().error(), "服务端撤销尚未确认，请联网后重试退出登录");
    }
    service_.set_answers(kLogoutRoute, {FakeAnswer::dropped()});
    EXPECT_EQ(sign_out().error(), "服务端撤销尚未确认，请联网后重试退出登录");
    // The store is compared byte for byte, so even resealing the same token would be noticed if it
    // altered the file.
    EXPECT_EQ(read_bytes(store_.file), sealed);
    EXPECT_EQ(generation(), 0u);
    EXPECT_EQ(client().usable_access_token(), "a1");
    const auto logouts = service_.requests(kLogoutRoute);
    ASSERT_EQ(logouts.size(), 4u) << "two single sends, then a dropped attempt and its resend";
    // Keys belong to a sign-out call, not to the token: two calls get two keys, while a resend
    // within one call repeats its key.
    EXPECT_NE(logouts[0].header("idempotency-key"), logouts[1].header("idempotency-key"));
    EXPECT_EQ(logouts[2].header("idempotency-key"), logouts[3].header("idempotency-key"));
}

TEST_F(AccountSignOut, AStoreThatCannotBeDeletedLeavesTheRevokedStateAndRefusesRefreshes) {
    service_.set_answers(kLogoutRoute, {FakeAnswer::json(200, "")});
    // A non-empty folder where the store file is: deleting it fails.
    std::filesystem::remove(store_.file);
    std::filesystem::create_directories(store_.file / "inside");
    const std::uint64_t before = generation();

    // The service has revoked the token but the file remains. The access token is dropped at once,
    // while the generation waits for a sign-out that completes.
    EXPECT_EQ(sign_out().error(), "无法清除安全存储中的登录状态，请重试退出登录");
    EXPECT_FALSE(client().usable_access_token());
    const std::size_t sent = service_.requests().size();
    EXPECT_EQ(refresh().error(), "无法清除安全存储中的登录状态，请重试退出登录");
    EXPECT_EQ(service_.requests().size(), sent) << "a refused refresh sends nothing";
    EXPECT_EQ(generation(), before);

    // Within 30 s a second sign-out revokes again and replays the failure without the file.
    std::filesystem::remove_all(store_.file);
    // The obstacle is gone, yet the failure is repeated: the earlier deletion result is reused
    // instead of trying again.
    EXPECT_EQ(sign_out().error(), "无法清除安全存储中的登录状态，请重试退出登录");
    EXPECT_EQ(service_.requests(kLogoutRoute).size(), 2u);
    // At exactly 30 s the deletion is tried anew, and a store that no longer exists counts as
    // deleted.
    clock_->advance(30s);
    EXPECT_TRUE(sign_out());
    // Three sign-out calls raised the generation once, for the one that completed.
    EXPECT_EQ(generation(), before + 1);
}

TEST_F(AccountSignOut, WithoutARefreshTokenNothingIsSentAndTheStateStillResets) {
    service_.set_answers(kLogoutRoute, {FakeAnswer::json(200, "")});
    ASSERT_TRUE(sign_out());
    const std::size_t sent = service_.requests().size();
    // The first call used up the refresh token. With none left there is nothing to revoke, so the
    // second goes straight to the reset and still raises the generation, from 1 to 2.
    ASSERT_TRUE(sign_out());
    EXPECT_EQ(service_.requests().size(), sent);
    EXPECT_EQ(generation(), 2u);
}

}  // namespace
}  // namespace orvane::test
