// SMS sign-in, phone binding, sign-in capabilities, the recharge link and withdrawing a sign-in,
// against the fake account service.
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "account/account_snapshot.hpp"
#include "account/recharge_link.hpp"
#include "account/sign_in_flows.hpp"
#include "account_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

// Runs the account coroutines to their end with run_blocking against a fake HTTP service, then
// checks the returned result, the requests the service recorded and the state left in the client
// and its store. Answers are queued per route before the flow that needs them starts. Where a test
// has to act in the middle of a flow, it runs the flow on a second thread or hooks the service's
// request callback. The fixture's cancel watch is handed to the SMS and binding flows as their
// cancel signal. The recharge address check is a table of URLs that needs neither client nor
// service.
const char* const kReceipt =
    R"({"challenge_id":"c-1","phone_masked":"+86 138****8000","expires_in_seconds":300,"resend_after_seconds":60,"send_state":"sent"})";

// GoogleTest builds a new fixture object for each test, so a test may send on, move or drop the
// cancel sender without touching the next one. The service, the store and client() come from
// AccountFixture.
class AccountFlows : public AccountFixture {
protected:
    // A receiver whose sender the test keeps.
    Watch<bool> cancel_ = make_watch(false);

    // Folds a result into one string, so a single comparison checks both that a flow failed and
    // how. An unexpected success shows up as "<success>" instead of reading an error that is not
    // there.
    std::string error_of(const auto& result) { return result ? std::string("<success>") : result.error(); }

    // Signs in by SMS as `user` with the pair a1/r1.
    void sign_in(std::string_view user = "u-1") {
        // The flow verifies the code first and loads the profile afterwards, so both routes need
        // an answer before it starts.
        service_.set_answers(kSmsVerifyRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json(user))});
        auto profile = run_blocking(run_sms_sign_in(client(), "c-1", "123456", cancel_.receiver));
        // An ASSERT in a helper returns from the helper alone: a failed sign-in is recorded, but
        // the calling test goes on.
        ASSERT_TRUE(profile) << profile.error();
    }

    // Looks at the login file itself, so it tells a login removed from disk from one forgotten in
    // memory.
    bool store_exists() { return std::filesystem::exists(store_.file); }
};

TEST_F(AccountFlows, SmsSignInSendsTheBodiesInOrderAndStoresTheLogin) {
    service_.set_answers(kSmsSendRoute, {FakeAnswer::json(200, kReceipt)});
    auto receipt = run_blocking(run_sms_code_request(client(), "+8613800138000", cancel_.receiver));
    ASSERT_TRUE(receipt) << receipt.error();
    EXPECT_EQ(receipt->challenge_id, "c-1");
    EXPECT_EQ(receipt->phone_masked, "+86 138****8000");

    sign_in();
    const auto send = service_.requests(kSmsSendRoute).at(0);
    EXPECT_EQ(send.body, R"({"phone":"+8613800138000"})");
    const auto verify = service_.requests(kSmsVerifyRoute).at(0);
    EXPECT_EQ(verify.body, R"({"challenge_id":"c-1","code":"123456"})");
    // No token exists before the code is verified, so the request must go out without a bearer.
    EXPECT_EQ(verify.header("authorization"), std::nullopt);
    // The send must carry a key and the verify must not reuse it, or a server that honours
    // idempotency keys could take the second post for a repeat of the first.
    ASSERT_TRUE(send.header("idempotency-key"));
    EXPECT_NE(send.header("idempotency-key"), verify.header("idempotency-key"));
    // Of the pair a1/r1 it is the refresh token that is sealed in the store.
    EXPECT_EQ(sealed_login(), "r1");
    EXPECT_EQ(account_snapshot(client())->user.id, "u-1");
}

TEST_F(AccountFlows, ACancelAlreadySentSendsNothing) {
    // The watch already holds true when the flows start, so they have to look at its present
    // value; waiting for a change would miss it.
    cancel_.sender.send(true);
    EXPECT_EQ(error_of(run_blocking(run_sms_code_request(client(), "+8613800138000", cancel_.receiver))), "登录已取消");
    EXPECT_EQ(error_of(run_blocking(run_sms_sign_in(client(), "c-1", "123456", cancel_.receiver))), "登录已取消");
    // Binding shares the cancel signal with sign-in but reports it in its own words.
    EXPECT_EQ(error_of(run_blocking(run_phone_binding(client(), "c-1", "123456", cancel_.receiver))), "绑定已取消");
    // Without a route, requests() covers the whole service, so this shows the cancel is looked at
    // before the first send. That is also why no answers are queued here.
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(AccountFlows, ACancelPendingWhenTheWorkFinishesWins) {
    // The work signals the cancel and finishes in the same step: both are ready when the race
    // wakes up, and the cancel is looked at first.
    auto sender = std::make_shared<WatchSender<bool>>(std::move(cancel_.sender));
    // A coroutine lambda reaches its captures through the closure object, so `work` has to stay a
    // named variable that outlives the run. Calling a temporary lambda here could leave `sender`
    // dangling once the coroutine resumes.
    auto work = [sender]() -> boost::asio::awaitable<int> {
        sender->send(true);
        co_return 7;
    };
    // An empty optional means the cancel won. Had the finished work been looked at first, the
    // result would be 7.
    EXPECT_EQ(run_blocking(unless_cancelled(cancel_.receiver, work())), std::nullopt);
}

TEST_F(AccountFlows, ADroppedSenderCountsAsACancel) {
    // The 20 s delay is longer than the 10 s wait for the task below, so an answer from the
    // service cannot be what ends the flow in time.
    FakeAnswer stalled = FakeAnswer::json(200, kReceipt);
    stalled.delay = 20s;
    service_.set_answers(kSmsSendRoute, {stalled});
    // run_blocking holds its thread until the flow ends, so the flow needs another thread while
    // this one drops the sender.
    auto task = std::async(std::launch::async, [this, receiver = cancel_.receiver] {
        return run_blocking(run_sms_code_request(client(), "+8613800138000", receiver));
    });
    // Once the service has the request, the flow is waiting for its answer, so the drop tests a
    // cancel during the wait and not one before the start.
    ASSERT_TRUE(service_.wait_for_requests(1, 10s));
    { auto dropped = std::move(cancel_.sender); }
    ASSERT_EQ(task.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(error_of(orvane::test::get_within(task, std::chrono::seconds(60), "the cancelled sign-in to end")), "登录已取消");
}

// The sign-in was withdrawn when only its profile failed, so the user had to ask for and type a
// new code; the stored tokens stay and the profile can be loaded again.
TEST_F(AccountFlows, AFailedProfileLoadKeepsTheNewSignIn) {
    service_.set_answers(kSmsVerifyRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    // Answers are used up in order: the sign-in meets the 500, the later reload gets the profile.
    service_.set_answers(kProfileRoute, {FakeAnswer::json(500, R"({"code":"BROKEN","message":"down"})"),
                                         FakeAnswer::json(200, profile_json("u-1"))});
    const auto before = generation();
    auto profile = run_blocking(run_sms_sign_in(client(), "c-1", "123456", cancel_.receiver));
    // A service error that carries a code and a message is shown as the two joined by a colon.
    EXPECT_EQ(error_of(profile), "BROKEN: down");
    // A withdrawal would have posted to the logout route.
    EXPECT_TRUE(service_.requests(kLogoutRoute).empty());
    EXPECT_EQ(sealed_login(), "r1");
    EXPECT_TRUE(account_has_sign_in(client()));
    EXPECT_EQ(client().usable_access_token(), std::optional<std::string>("a1"));
    EXPECT_EQ(generation(), before + 1);  // the adoption only
    // The reload works from the tokens the sign-in left behind; no new code is asked for or
    // verified.
    auto again = run_blocking(load_account_profile(client()));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->user.id, "u-1");
}

TEST_F(AccountFlows, ACancelDuringTheAdoptionWithdrawsTheSignInEvenUnconfirmed) {
    // The cancel arrives while the verify answer is on its way.
    FakeAnswer late = FakeAnswer::json(200, token_json("a1", "r1", 3600));
    service_.set_answers(kSmsVerifyRoute, {late});
    // A dropped connection gives the logout no answer, so the revocation stays unconfirmed.
    service_.set_answers(kLogoutRoute, {FakeAnswer::dropped()});
    auto receiver = cancel_.receiver;
    // Observed on the server thread before the answer leaves.
    service_.on_request([this](const fakes::RecordedRequest& request) {
        // The callback sees the logout request too, so the path check ties the cancel to the
        // verify step. The test's own thread is blocked in run_blocking meanwhile.
        if (request.path() == "/v1/auth/sms/verify") cancel_.sender.send(true);
    });
    auto profile = run_blocking(run_sms_sign_in(client(), "c-1", "123456", receiver));
    EXPECT_EQ(error_of(profile), "登录已取消");
    // The local login goes although the logout got no answer. A sign-out the user asks for does
    // the opposite and keeps the login until the service confirms.
    EXPECT_FALSE(store_exists());
    EXPECT_EQ(account_snapshot(client()), std::nullopt);
}

TEST_F(AccountFlows, WithdrawingLeavesANewerSignInAlone) {
    sign_in("u-1");
    // The generation number names one particular sign-in; the second sign_in below moves it on,
    // which makes this value stale.
    const auto first = generation();
    sign_in("u-2");
    // Withdrawing a sign-in that has been replaced counts as success with nothing to do, so a late
    // cancel cannot sign out the next user.
    ASSERT_TRUE(run_blocking(client().withdraw_sign_in(first)));
    EXPECT_EQ(account_snapshot(client())->user.id, "u-2");
    EXPECT_TRUE(service_.requests(kLogoutRoute).empty());
}

TEST_F(AccountFlows, PhoneBindingSendsBearerAndReloadsTheProfile) {
    sign_in();
    service_.set_answers(kBindSendRoute, {FakeAnswer::json(200, kReceipt)});
    auto receipt = run_blocking(run_phone_binding_code_request(client(), "+8613800138000", cancel_.receiver));
    ASSERT_TRUE(receipt) << receipt.error();
    // Binding acts on an existing account, so unlike the sign-in's verify request it carries the
    // access token.
    EXPECT_EQ(service_.requests(kBindSendRoute).at(0).header("authorization"), "Bearer a1");

    // The first answer is a 200 that says the number is not bound, the second confirms it.
    service_.set_answers(kBindVerifyRoute, {FakeAnswer::json(200, R"({"bound":false})"),
                                            FakeAnswer::json(200, R"({"bound":true})")});
    // The status alone is not enough: "bound" has to be true for the flow to go on to the profile.
    EXPECT_EQ(error_of(run_blocking(run_phone_binding(client(), "c-1", "123456", cancel_.receiver))), "绑定未确认，请重试");
    auto profile = run_blocking(run_phone_binding(client(), "c-1", "123456", cancel_.receiver));
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(service_.requests(kBindVerifyRoute).at(1).body, R"({"challenge_id":"c-1","code":"123456"})");
}

TEST_F(AccountFlows, PhoneBindingConflictAndSignedOut) {
    // Nobody is signed in yet and no answer is queued, so the refusal comes from the client's own
    // state.
    EXPECT_EQ(error_of(run_blocking(run_phone_binding_code_request(client(), "+8613800138000", cancel_.receiver))),
              "请先登录 Orvane");
    sign_in();
    // This code is given its own sentence; the service's message "taken" does not reach the user.
    service_.set_answers(kBindSendRoute,
                         {FakeAnswer::json(409, R"({"code":"IDENTITY_CONFLICT","message":"taken"})")});
    EXPECT_EQ(error_of(run_blocking(run_phone_binding_code_request(client(), "+8613800138000", cancel_.receiver))),
              "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。");
}

TEST_F(AccountFlows, CapabilitiesAnswerAndFailures) {
    // Three calls take these in turn: a good object, an error whose body is not JSON, and valid
    // JSON of the wrong shape.
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(200, R"({"google":false,"sms":true})"),
                                              FakeAnswer::json(503, "busy"), FakeAnswer::json(200, "[]")});
    auto offered = run_blocking(fetch_auth_capabilities(client()));
    ASSERT_TRUE(offered) << offered.error();
    EXPECT_EQ(*offered, (AuthCapabilities{.google = false, .sms = true}));
    // With no code and message to read from the body, the text falls back to the status number.
    EXPECT_EQ(error_of(run_blocking(fetch_auth_capabilities(client()))), "服务请求失败：服务错误 503");
    EXPECT_EQ(error_of(run_blocking(fetch_auth_capabilities(client()))), "服务返回的数据无效");
    // The sign-in page needs this answer before there is a login, so it is asked for without a
    // token.
    EXPECT_EQ(service_.requests(kCapabilitiesRoute).at(0).header("authorization"), std::nullopt);

    // A second client pointed at a port where no service is expected to listen, so the connection
    // itself fails and not the answer.
    auto unreachable = make_client("https://127.0.0.1:1");
    EXPECT_EQ(error_of(run_blocking(fetch_auth_capabilities(unreachable))), "Orvane 服务端不可达");
}

TEST(RechargeUrl, RefusesEverythingButTheServicesOwnPage) {
    const std::string base = "https://127.0.0.1:8443";
    // 23 bytes: the prefix and 19 letters and digits, between the refused lengths of 19 and 129.
    const std::string good_id = "rch_0123456789abcdefABC";
    // Two refusals are told apart: the address is not the service's page, or the page is right but
    // its intent is absent or malformed.
    const std::string invalid = "充值网页地址无效";
    const std::string missing = "充值链接缺少账号来源，请重试";
    struct Case {
        std::string url;
        bool required;
        std::string outcome;  // empty: accepted
    };
    // Scheme, host and port must equal the base, with no user info, fragment, extra parameter or
    // trailing slash. The flag works both ways: with it the intent must be there, without it a
    // well-formed intent is refused too, as the last row shows. A bare "?" counts as no query.
    const Case cases[] = {
        {base + "/account/recharge?intent=" + good_id, true, ""},
        {base + "/account/recharge", false, ""},
        {base + "/account/recharge?", false, ""},
        {"https://other.example/account/recharge?intent=" + good_id, true, invalid},
        {"https://127.0.0.1:9443/account/recharge?intent=" + good_id, true, invalid},
        {"https://ada@127.0.0.1:8443/account/recharge?intent=" + good_id, true, invalid},
        {"https://:pw@127.0.0.1:8443/account/recharge?intent=" + good_id, true, invalid},
        {base + "/account/recharge?intent=" + good_id + "#top", true, invalid},
        {base + "/account/recharge/?intent=" + good_id, true, invalid},
        {base + "/account/recharge?intent=" + good_id + "&lang=en", true, invalid},
        {base + "/account/recharge?intent=" + good_id + "&intent=" + good_id, true, invalid},
        {"http://127.0.0.1:8443/account/recharge", false, invalid},
        {"javascript:alert(1)", false, invalid},
        {base + "/account/recharge?intent=rch_0123456789abcde", true, missing},  // 19 bytes
        {base + "/account/recharge?intent=rch_" + std::string(125, 'a'), true, missing},  // 129 bytes
        {base + "/account/recharge?intent=rch_" + std::string(124, 'a'), true, ""},  // 128 bytes
        {base + "/account/recharge?intent=pay_0123456789abcdefABC", true, missing},
        {base + "/account/recharge?intent=rch_0123456789abcdef.BC", true, missing},
        {base + "/account/recharge", true, missing},
        {base + "/account/recharge?intent=" + good_id, false, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto checked = validate_recharge_url(c.url, base, c.required);
        // Success is mapped to the empty string, which is how the table marks an accepted URL.
        EXPECT_EQ(checked ? std::string() : checked.error(), c.outcome);
    }
    // Loopback http passes on the same loopback origin; a loopback name does not.
    EXPECT_TRUE(validate_recharge_url("http://127.0.0.1:8080/account/recharge", "http://127.0.0.1:8080", false));
    EXPECT_TRUE(validate_recharge_url("http://[::1]:8080/account/recharge", "http://[::1]:8080", false));
    EXPECT_FALSE(validate_recharge_url("http://localhost:8080/account/recharge", "http://localhost:8080", false));
}

TEST_F(AccountFlows, RechargeLinkForTheSignedInAccount) {
    sign_in();
    // Built from the service's own origin, because the flow checks the address it is given against
    // that origin.
    const std::string url = service_.origin() + "/account/recharge?intent=rch_0123456789abcdefABC";
    // Doubled braces are how fmt writes a literal brace, so the body is plain JSON around the URL.
    service_.set_answers(kRechargeRoute,
                         {FakeAnswer::json(200, fmt::format(R"({{"url":"{}","expires_at_ms":1900000000000}})", url)),
                          FakeAnswer::json(500, R"({"code":"DOWN","message":"later"})")});
    auto link = run_blocking(run_recharge_intent_request(client()));
    ASSERT_TRUE(link) << link.error();
    // The link remembers the account it was made for, next to the expiry taken from the answer.
    EXPECT_EQ(*link, (RechargeLink{url, "u-1", 1'900'000'000'000}));
    const auto request = service_.requests(kRechargeRoute).at(0);
    EXPECT_EQ(request.header("authorization"), "Bearer a1");
    EXPECT_EQ(request.header("idempotency-key"), std::nullopt);
    EXPECT_EQ(request.body, "");
    // Signed in, a failure is shown as it is.
    EXPECT_EQ(error_of(run_blocking(run_recharge_intent_request(client()))), "DOWN: later");
}

TEST_F(AccountFlows, SignedOutAndFailingGetsThePlainPage) {
    auto link = run_blocking(run_recharge_intent_request(client()));
    ASSERT_TRUE(link) << link.error();
    // Being signed out is no error here, unlike for binding: the page opens without an intent,
    // with no account and an expiry of 0.
    EXPECT_EQ(*link, (RechargeLink{service_.origin() + "/account/recharge", "", 0}));
    EXPECT_TRUE(service_.requests(kRechargeRoute).empty());
}

TEST_F(AccountFlows, AnAccountSwitchDuringTheRechargeRequestIsRefused) {
    sign_in("u-1");
    const std::string url = service_.origin() + "/account/recharge?intent=rch_0123456789abcdefABC";
    FakeAnswer slow = FakeAnswer::json(200, fmt::format(R"({{"url":"{}","expires_at_ms":1}})", url));
    // Holds the answer back so that the account can change while the request is under way.
    slow.delay = 200ms;
    service_.set_answers(kRechargeRoute, {slow});
    auto task = std::async(std::launch::async, [this] { return run_blocking(run_recharge_intent_request(client())); });
    ASSERT_TRUE(service_.wait_for_requests(service_.requests().size() + 1, 10s));
    // Meanwhile another account signs in.
    {
        // The id is changed under the state lock because the flow on the other thread reads the
        // same state. The block ends the lock before the flow needs it to compare accounts.
        auto guard = client().state()->lock();
        ASSERT_TRUE(guard);
        (*guard)->profile->user.id = "u-2";
    }
    // The URL in the answer is valid; the refusal comes from the account at the end differing from
    // the one at the start.
    EXPECT_EQ(error_of(orvane::test::get_within(task, std::chrono::seconds(60), "the recharge request to end")),
              "账号已切换，请重试");
}

}  // namespace
}  // namespace orvane::test
