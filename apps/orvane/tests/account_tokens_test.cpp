// Account state, token refresh and the sealed login store against the fake account service.
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "account/account_texts.hpp"
#include "account/official_origins.hpp"
#include "account/service_url.hpp"
#include "account_test_support.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

TEST(AccountState, APanicWhileHoldingTheStateMakesItUnavailableForGood) {
    auto state = std::make_shared<AccountStateCell>(AccountState::fresh());
    {
        auto guard = state->lock();
        ASSERT_TRUE(guard);
        (*guard)->profile = *read_profile_json(profile_json("u-1"));
        (*guard)->access_token = "a";
        (*guard)->access_expires_at = AccountClock::TimePoint::max();
    }
    ASSERT_TRUE(sign_in_snapshot(*state));
    auto worker = spawn_named_thread("orvane-test-panic", [state] {
        auto guard = state->lock();
        panic("stopped while holding the account state");
    });
    worker.join();

    EXPECT_EQ(sign_in_snapshot(*state).error(), "账户状态不可用");
    EXPECT_EQ(sign_in_snapshot(*state).error(), "账户状态不可用") << "never taken over";
    EXPECT_EQ(ensure_same_sign_in(*state, {"u-1", 0}).error(), "账户状态不可用");
    EXPECT_EQ(discard_access_token(*state, "a").error(), "账户状态不可用");
    EXPECT_FALSE(usable_access_token(*state, AccountClock::TimePoint()));
}

TEST(AccountState, AccessorsFollowTheFlagsAndTheExpiry) {
    AccountStateCell state(AccountState::fresh());
    const AccountClock::TimePoint now(std::chrono::hours(5));
    {
        auto guard = state.lock();
        (*guard)->access_token = "a";
        (*guard)->access_expires_at = now + 1s;
    }
    // Signed out with a token: no snapshot, but the token is usable.
    EXPECT_EQ(sign_in_snapshot(state).error(), "请先登录 Orvane");
    EXPECT_EQ(usable_access_token(state, now), "a");
    EXPECT_FALSE(usable_access_token(state, now + 1s)) << "an expiry equal to now is not usable";
    for (auto flag : {&AccountState::persist_pending, &AccountState::store_clear_pending}) {
        (**state.lock()).*flag = true;
        EXPECT_FALSE(usable_access_token(state, now));
        (**state.lock()).*flag = false;
    }
    // A token already replaced by a refresh stays.
    (*state.lock())->access_token = "newer";
    ASSERT_TRUE(discard_access_token(state, "a"));
    EXPECT_EQ(usable_access_token(state, now), "newer");
    ASSERT_TRUE(discard_access_token(state, "newer"));
    EXPECT_FALSE((*state.lock())->access_expires_at);
    EXPECT_EQ(require_token(std::nullopt).error(), "请先登录 Orvane");
}

TEST(LoginStoreNames, FollowTheOrigin) {
    struct Case {
        std::string base_url;
        std::string file;
    };
    const Case cases[] = {
        {std::string(kOfficialAccountOrigin), "auth.dpapi"},
        {std::string(kOfficialAccountOrigin) + "/api/base", "auth.dpapi"},
        {"https://account.orvane.example:443", "auth.dpapi"},
        {"https://127.0.0.1:8443", "auth-f376fb01ea06514b3c51c12cac5734e254a34900417e2b709c284a5081ffb139.dpapi"},
        {"https://127.0.0.1:8443/some/path", "auth-f376fb01ea06514b3c51c12cac5734e254a34900417e2b709c284a5081ffb139.dpapi"},
        {"https://svc.test", "auth-98b0b20f946347a487fac08e5ff535b426b8055383034f6a8eb82fda426afae8.dpapi"},
        {"https://svc.test:443", "auth-98b0b20f946347a487fac08e5ff535b426b8055383034f6a8eb82fda426afae8.dpapi"},
        {"https://SVC.test", "auth-98b0b20f946347a487fac08e5ff535b426b8055383034f6a8eb82fda426afae8.dpapi"},
    };
    for (const Case& c : cases) EXPECT_EQ(login_store_file_name(c.base_url), c.file) << c.base_url;
}

// This user's sealing key as it is once moved aside: nothing opens, and the sealer says there
// is no key at all.
class WithoutSealingKey final : public platform::UserDataSealer {
public:
    Result<std::string, platform::SealError> seal(std::string_view) const override {
        return fail(platform::SealError{platform::SealError::Kind::Other, "not used"});
    }
    Result<std::string, platform::SealError> unseal(std::string_view) const override {
        platform::SealError error{platform::SealError::Kind::InvalidData, "no sealing key"};
        error.no_key = true;
        return fail(std::move(error));
    }
};

// Starting over after a damaged sealing key, as its notice tells (the key and the key store
// moved aside), still said "账户令牌存储损坏": the sign-in had been sealed under the old key.
// Without any key that is a clean start; a sign-in that does not open under the key there is
// is damage, and stays to be replaced by the next sign-in.
TEST(LoginStore, ASignInSealedBeforeTheKeyWasMovedAsideIsAStartOverNotDamage) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "auth.dpapi";
    const auto sealer = std::make_shared<platform::MemorySealer>();
    ASSERT_TRUE(save_login_store({file, sealer}, "r0"));

    const auto under_another_key = load_login_store({file, std::make_shared<platform::MemorySealer>()});
    ASSERT_FALSE(under_another_key);
    EXPECT_EQ(under_another_key.error(), "账户令牌存储损坏");
    EXPECT_TRUE(std::filesystem::exists(file));

    const auto without_key = load_login_store({file, std::make_shared<WithoutSealingKey>()});
    ASSERT_TRUE(without_key) << without_key.error();
    EXPECT_EQ(*without_key, std::nullopt) << "signed out";
    EXPECT_FALSE(std::filesystem::exists(file)) << "a key made later does not meet it";
}

TEST(ServerUrls, OneValidatorTwoTables) {
    const std::string official(kOfficialAccountOrigin);
    const std::string only = "正式客户端仅信任官方 Orvane 服务；自定义地址仅限开发构建";
    const std::string https = "Orvane 服务必须使用 HTTPS；本机 loopback 例外仅限开发构建";
    const std::string invalid = "ORVANE_SERVER_URL 无效";
    struct Case {
        std::optional<std::string> value;
        std::string release;      // the URL used, or the error text
        std::string development;  // same
    };
    const Case cases[] = {
        {std::nullopt, official, official},
        {"", official, official},
        {" \t ", official, official},
        {official + "/base/", official + "/base/", official + "/base/"},
        {"  " + official + " ", official, official},
        {"https://other.example", only, "https://other.example"},
        {"https://127.0.0.1:8443", only, "https://127.0.0.1:8443"},
        {"https://account.orvane.example:8443", only, "https://account.orvane.example:8443"},
        {"http://account.orvane.example", only, https},
        {"http://127.0.0.1:8080", only, "http://127.0.0.1:8080"},
        {"http://localhost:8080", only, "http://localhost:8080"},
        {"http://[::1]:8080", only, "http://[::1]:8080"},
        {"https://user@account.orvane.example", only, only},
        {"https://user:pw@account.orvane.example", only, only},
        {official + "/?q=1", only, only},
        {official + "/#top", only, only},
        {"ftp://account.orvane.example", only, only},
        {"orvane", invalid, invalid},
        // Addresses the rules would take but the HTTP client reads otherwise or not at all.
        {"http://127.0.0.1.evil.example/", only, invalid},
        {"https://user+account.example", only, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        const std::optional<std::string_view> value = c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
        const auto release = select_server_url(value, kReleaseServerUrlRules);
        EXPECT_EQ(release ? *release : release.error(), c.release);
        const auto development = select_server_url(value, kDevelopmentServerUrlRules);
        EXPECT_EQ(development ? *development : development.error(), c.development);
    }
}

TEST(ServiceUrls, PathsReplaceTheBasePathAndPagesCarryLanguageAndFragment) {
    EXPECT_EQ(*join_service_url("https://svc.test/base/path", "/v1/me"), "https://svc.test/v1/me");
    EXPECT_EQ(*service_page_url("https://svc.test/base", true, "qwen"), "https://svc.test/guides/api-keys?lang=en#qwen");
    EXPECT_EQ(*service_page_url("https://svc.test", false, std::nullopt), "https://svc.test/guides/api-keys?lang=zh");
}

class AccountTokens : public AccountFixture {};

TEST_F(AccountTokens, TwoTasksOnTwoThreadsShareOneRefresh) {
    seal_login("r0");
    FakeAnswer slow = FakeAnswer::json(200, token_json("a1", "r1", 3600));
    slow.delay = 300ms;
    service_.set_answers(kRefreshRoute, {slow});

    AccountResult<std::string> first, second;
    orvane::test::BoundedThread a([&] { first = refresh(); });
    orvane::test::BoundedThread b([&] { second = refresh(); });
    a.join();
    b.join();

    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*first, "a1");
    EXPECT_EQ(*second, "a1");
    const auto requests = service_.requests(kRefreshRoute);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, R"({"refresh_token":"r0"})");
    EXPECT_EQ(requests[0].header("content-type"), "application/json");
    EXPECT_FALSE(requests[0].header("authorization"));
    EXPECT_EQ(requests[0].header("idempotency-key")->size(), 36u);
    // The new pair is in the store before it is handed out.
    EXPECT_EQ(sealed_login(), "r1");
    struct stat info {};
    ASSERT_EQ(::stat(store_.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AccountTokens, ALifetimeOf3600IsUsedFor3570Seconds) {
    seal_login("r0");
    service_.set_answers(kRefreshRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600)),
                                         FakeAnswer::json(200, token_json("a2", "r2", 3600))});
    ASSERT_EQ(refresh(), "a1");
    clock_->advance(3569s);
    EXPECT_EQ(refresh(), "a1");
    EXPECT_EQ(service_.requests().size(), 1u);
    clock_->advance(1s);
    EXPECT_FALSE(client().usable_access_token());
    EXPECT_EQ(refresh(), "a2");
    EXPECT_EQ(service_.requests(kRefreshRoute).at(1).body, R"({"refresh_token":"r1"})");
}

TEST_F(AccountTokens, ShortAndHugeLifetimes) {
    seal_login("r0");
    service_.set_answers(kRefreshRoute,
                         {FakeAnswer::json(200, token_json("short", "r1", 10)),
                          FakeAnswer::json(200, token_json("huge", "r2", std::numeric_limits<std::uint64_t>::max()))});
    // The refreshing caller gets a token already past its margin; the next call refreshes again.
    EXPECT_EQ(refresh(), "short");
    EXPECT_FALSE(client().usable_access_token());
    EXPECT_EQ(refresh(), "huge");
    clock_->advance(24h * 365 * 10);
    EXPECT_EQ(client().usable_access_token(), "huge");
}

TEST_F(AccountTokens, ARefusedRefreshChangesNothingAndKeepsItsKey) {
    seal_login("r0");
    service_.set_answers(kRefreshRoute, {FakeAnswer::json(401, R"({"code":"TOKEN_REVOKED","message":"gone"})"),
                                         FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    EXPECT_EQ(refresh().error(), "TOKEN_REVOKED: gone");
    EXPECT_EQ(sealed_login(), "r0");
    EXPECT_EQ(refresh(), "a1");
    const auto requests = service_.requests(kRefreshRoute);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("idempotency-key"), requests[1].header("idempotency-key"));
    // A stored pair drops the key: the next refresh gets a new one.
    clock_->advance(3570s);
    ASSERT_TRUE(refresh());
    EXPECT_NE(service_.requests(kRefreshRoute).at(2).header("idempotency-key"), requests[0].header("idempotency-key"));
}

TEST_F(AccountTokens, AnUnreachableServiceKeepsTheKeyForTheNextCall) {
    seal_login("r0");
    service_.set_answers(kRefreshRoute, {FakeAnswer::dropped(), FakeAnswer::dropped(),
                                         FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    EXPECT_EQ(refresh().error(), "Orvane 服务端不可达");
    EXPECT_EQ(sealed_login(), "r0");
    EXPECT_EQ(refresh(), "a1");
    const auto requests = service_.requests(kRefreshRoute);
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) EXPECT_EQ(request.header("idempotency-key"), requests[0].header("idempotency-key"));
}

TEST_F(AccountTokens, NoStoredLoginMeansSignInFirst) {
    EXPECT_EQ(refresh().error(), "请先登录 Orvane");
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AccountTokens, AStoreHoldingAnotherTokenRefusesForThirtySecondsWithoutReadingIt) {
    seal_login("r0");
    service_.set_answers(kRefreshRoute, {FakeAnswer::json(200, token_json("a1", "r1", 60)),
                                         FakeAnswer::json(200, token_json("a2", "r2", 3600))});
    ASSERT_EQ(refresh(), "a1");
    seal_login("another instance's token");
    clock_->advance(30s);

    EXPECT_EQ(refresh().error(), "账户状态不可用");
    EXPECT_EQ(service_.requests().size(), 1u);
    // Put the expected token back: within 30 s the memo answers without looking at the file.
    seal_login("r1");
    clock_->advance(29s);
    EXPECT_EQ(refresh().error(), "账户状态不可用");
    EXPECT_EQ(service_.requests().size(), 1u);
    clock_->advance(1s);
    EXPECT_EQ(refresh(), "a2");
    EXPECT_EQ(sealed_login(), "r2");
}

// A full disk or a read-only folder used to sign the user out after a refresh: the service had
// spent the stored refresh token, and the new pair was held back until it could be written.
TEST_F(AccountTokens, AStoreThatCannotBeWrittenKeepsThePairForThisRunAndWritesItLater) {
    seal_login("r0");
    sealer_->refuse_seal = true;
    service_.set_answers(kRefreshRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600)),
                                         FakeAnswer::json(200, token_json("a2", "r2", 3600))});

    EXPECT_EQ(refresh(), "a1") << "the pair serves this run";
    EXPECT_TRUE(client().login_in_memory_only());
    EXPECT_EQ(client().usable_access_token(), "a1");
    EXPECT_EQ(sealed_login(), "r0") << "the previous store is left as it was";

    // The next refresh writes the held pair first, then spends it.
    sealer_->refuse_seal = false;
    clock_->advance(3600s);
    EXPECT_EQ(refresh(), "a2");
    EXPECT_FALSE(client().login_in_memory_only());
    EXPECT_EQ(sealed_login(), "r2");
    ASSERT_EQ(service_.requests().size(), 2u);
    EXPECT_NE(service_.requests()[1].body.find("\"r1\""), std::string::npos) << "the pair kept in memory";
}

TEST_F(AccountTokens, AdoptingASignInMovesTheGenerationOnAndDropsTheProfile) {
    (*client().state()->lock())->profile = *read_profile_json(profile_json("u-1"));
    ASSERT_TRUE(run_blocking(client().adopt_sign_in_tokens(TokenResponse{"a9", "r9", 3600})));
    EXPECT_EQ(generation(), 1u);
    EXPECT_EQ(client().sign_in_snapshot().error(), "请先登录 Orvane");
    EXPECT_EQ(client().usable_access_token(), "a9");
    EXPECT_EQ(sealed_login(), "r9");
    EXPECT_TRUE(service_.requests().empty());
}

// A damaged store signed the user out with the system's text, or none at all.
TEST_F(AccountTokens, AStoreSealedUnderAnotherKeySignsOutAndSaysWhyOnce) {
    // This user has a key, and the store does not open under it (without any key it would be a
    // start over, see LoginStore.*).
    ASSERT_TRUE(sealer_->seal("made the key"));
    auto other = std::make_shared<platform::MemorySealer>();
    ASSERT_TRUE(save_login_store({store_.file, other}, "r0"));
    const auto text = refresh();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "账户令牌存储损坏；登录已失效，请重新登录");
    EXPECT_TRUE(service_.requests().empty());
    EXPECT_TRUE(std::filesystem::exists(store_.file)) << "the file is left in place";
    // Signed out, with nothing held against the store: a new sign-in replaces the file.
    EXPECT_EQ(refresh().error(), "请先登录 Orvane");
    ASSERT_TRUE(run_blocking(client().adopt_sign_in_tokens(TokenResponse{"a9", "r9", 3600})));
    EXPECT_EQ(sealed_login(), "r9");
}

}  // namespace
}  // namespace orvane::test
