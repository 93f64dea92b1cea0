// The sign-in, binding, cancel, sign-in-method and recharge handlers on the headless window,
// against the fake account service on 127.0.0.1 and, for the Google flows, the fake browser
// started as xdg-open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/account_snapshot.hpp"
#include "account/account_texts.hpp"
#include "account_handlers_support.hpp"
#include "orvane/test/build_paths.hpp"
#include "startup/status_texts.hpp"

namespace orvane::test {
namespace {

using fakes::FakeAnswer;

constexpr char kSpawnFailure[] = "failed to spawn thread: Resource temporarily unavailable";

const char* const kSignInReceipt =
    R"({"challenge_id":"c-1","phone_masked":"138****8000","expires_in_seconds":300,"resend_after_seconds":60,"send_state":"sent"})";

bool port_refuses(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return !connected;
}

class SignInHandlers : public AccountHandlersTest {
protected:
    // Waits (in real time) until a worker has posted its result, without running it.
    bool wait_posted() {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (harness_->loop->pending() == 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The fake browser first on PATH as xdg-open, and the real launcher; `record_only` keeps it
    // from loading the page, so the flow waits for its callback.
    void use_fake_browser(bool record_only) {
        const auto bin = dir_.path() / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_symlink(orvane::build_paths::fake_browser_program, bin / "xdg-open");
        const char* path = std::getenv("PATH");
        env_.set("PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
        env_.set("ORVANE_FAKE_BROWSER_LOG", browser_log_.string());
        env_.set("ORVANE_EXTRA_CA_FILE", service_.ca_file().string());
        env_.set("ORVANE_FAKE_BROWSER_MODE", record_only ? std::optional<std::string>("record") : std::nullopt);
        launcher_.reset();
        real_launcher_ = platform::system_launcher();
    }

    std::shared_ptr<AccountHandlers> install_with_browser() {
        auto handlers = install();
        handlers->context.launcher = real_launcher_;
        return handlers;
    }

    // The loopback port the Google flow announced in its start request.
    std::uint16_t loopback_port(std::size_t attempt = 0) {
        const auto body = nlohmann::json::parse(service_.requests(kStartRoute).at(attempt).body);
        std::smatch match;
        const std::string uri = body.value("loopback_uri", "");
        if (!std::regex_search(uri, match, std::regex(R"(127\.0\.0\.1:(\d+)/)"))) return 0;
        return static_cast<std::uint16_t>(std::stoi(match[1]));
    }

    bool browser_called() { return wait_for_state([&] { return std::filesystem::exists(browser_log_); }); }

    // Polls a condition that no UI work changes (files, the fake's requests).
    static bool wait_for_state(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    void answer_recharge(std::int64_t expires_at_ms, std::string_view intent = "rch_0123456789abcdefABC") {
        service_.set_answers(kRechargeRoute,
                             {FakeAnswer::json(200, fmt::format(R"({{"url":"{}/account/recharge?intent={}","expires_at_ms":{}}})",
                                                                service_.origin(), intent, expires_at_ms))});
    }

    std::vector<std::vector<std::string>> launched() { return launcher_->launched(); }

    ScopedEnv env_;
    std::filesystem::path browser_log_ = dir_.path() / "browser.log";
    std::shared_ptr<platform::Launcher> real_launcher_;
};

// ---- the form rules ----

TEST(SmsFormRules, PhoneNumbers) {
    struct Case {
        std::string number;
        std::string prefix;
        std::optional<std::string> phone;
    };
    const Case cases[] = {
        {"138 0013-8000", "", "+8613800138000"},
        {"13800138000", "+44", "+4413800138000"},
        {"13800138000", "1", "+113800138000"},
        {"+1234567890123", "", "+1234567890123"},    // 13 digits
        {"+12345678", "", "+12345678"},              // 8 digits
        {"+1234567", "", std::nullopt},              // 7 digits
        {"+12345", "", std::nullopt},
        {"+0123456789", "", std::nullopt},           // first digit 0
        {"+1234567890123456", "", std::nullopt},     // 16 digits
        {"+123456789a", "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number + " / " + c.prefix);
        EXPECT_EQ(sms_phone_number(c.number, c.prefix), c.phone);
    }
}

TEST(SmsFormRules, SixDigitCodes) {
    struct Case {
        std::string typed;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"123456", "123456"},
        {" 123456 ", "123456"},
        {"\u3000123456\u3000", "123456"},  // ideographic spaces
        {"\t123456\n", "123456"},
        {"12345", std::nullopt},
        {"1234567", std::nullopt},
        {"12345a", std::nullopt},
        {"123 456", std::nullopt},
        {"\uff11\uff12\uff13\uff14\uff15\uff16", std::nullopt},  // full-width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(six_digit_code(c.typed), c.code);
    }
}

TEST(SmsFormRules, SentCodeTexts) {
    struct Case {
        std::uint64_t expires;
        std::uint64_t resend;
        std::string state;
        bool binding;
        std::string text;
    };
    const Case cases[] = {
        {300, 60, "sent", false, "验证码已发送至 138****8000，5 分钟内有效"},
        {59, 60, "sent", false, "验证码已发送至 138****8000，1 分钟内有效"},
        {119, 60, "sent", false, "验证码已发送至 138****8000，1 分钟内有效"},
        {0, 60, "sent", true, "绑定验证码已发送至 138****8000，1 分钟内有效"},
        {300, 7200, "unknown", false, "发送状态未知；若已收到验证码可直接输入，否则 7200 秒后重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sms_sent_text(SmsSendResponse{"c", "138****8000", c.expires, c.resend, c.state}, c.binding), c.text);
    }
}

// ---- SMS sign-in ----

TEST_F(SignInHandlers, SmsSignInFromTheFormToTheSignedInHeader) {
    auto handlers = install();
    service_.set_answers(kSmsSendRoute, {FakeAnswer::json(200, kSignInReceipt)});
    service_.set_answers(kSmsVerifyRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-sms"))});
    window().set_sms_sign_in_offered(true);
    window().set_sign_in_open(true);
    harness_->set("phone_prefix_input", "");
    harness_->set("phone_number_input", "138 0013-8000");

    harness_->invoke("send_sign_in_sms_code");
    EXPECT_TRUE(window().get_sms_busy());
    EXPECT_EQ(prop("sms_status_text"), kSendingCodeText);
    ASSERT_TRUE(wait_for([&] { return !window().get_sms_busy(); }));
    EXPECT_EQ(service_.requests(kSmsSendRoute).at(0).body, R"({"phone":"+8613800138000"})");
    EXPECT_EQ(prop("sms_status_text"), "验证码已发送至 138****8000，5 分钟内有效");
    EXPECT_EQ(prop("sms_resend_seconds"), "60");

    window().set_sms_code_input(" 123456 ");
    harness_->invoke("verify_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kVerifyingText);
    ASSERT_TRUE(wait_for([&] { return !window().get_sms_busy(); }));
    EXPECT_EQ(service_.requests(kSmsVerifyRoute).at(0).body, R"({"challenge_id":"c-1","code":"123456"})");
    EXPECT_EQ(prop("account_status_text"), kSignedInText);
    EXPECT_FALSE(window().get_sign_in_open());
    EXPECT_TRUE(window().get_signed_in());
    EXPECT_EQ(prop("sms_status_text"), "");
    EXPECT_FALSE(handlers->sms_challenge.has_value()) << "the used challenge is forgotten";
}

TEST_F(SignInHandlers, FormErrorsSendNothing) {
    auto handlers = install();
    window().set_sms_sign_in_offered(true);
    harness_->set("phone_number_input", "+0123456789");
    harness_->invoke("send_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kInvalidPhoneText);

    harness_->invoke("verify_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kRequestCodeFirstText);
    EXPECT_FALSE(window().get_sms_busy());

    handlers->sms_challenge = "c-1";
    window().set_sms_code_input("\uff11\uff12\uff13\uff14\uff15\uff16");
    harness_->invoke("verify_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kSixDigitCodeText);

    // Without SMS sign-in on offer the buttons do nothing.
    window().set_sms_sign_in_offered(false);
    window().set_sms_status_text("kept");
    harness_->set("phone_number_input", "13800138000");
    harness_->invoke("send_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), "kept");
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(SignInHandlers, WithoutAServiceTheFlowsSaySo) {
    auto handlers = install(false);
    window().set_sms_sign_in_offered(true);
    harness_->set("phone_number_input", "13800138000");
    harness_->invoke("send_sign_in_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kServiceUnavailableText);
    harness_->invoke("start_google_sign_in");
    EXPECT_EQ(prop("account_status_text"), kServiceUnavailableText);
    EXPECT_FALSE(window().get_google_sign_in_busy());
    window().set_account_status_text("");
    harness_->invoke("reopen_browser");
    EXPECT_EQ(prop("account_status_text"), kServiceUnavailableText);
}

TEST_F(SignInHandlers, ReceiptLimitsAndStaleReceipts) {
    auto handlers = install();
    window().set_sms_busy(true);
    apply_sms_code_result(window(), *handlers, SmsSendResponse{"c-9", "138****8000", 300, 7200, "unknown"},
                          handlers->sign_in_generation->load());
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_EQ(prop("sms_resend_seconds"), "3600");
    EXPECT_EQ(prop("sms_status_text"), "发送状态未知；若已收到验证码可直接输入，否则 7200 秒后重试");
    EXPECT_EQ(handlers->sms_challenge, "c-9");

    // A receipt of an attempt that a sign-out overtook is dropped.
    window().set_sms_status_text("");
    apply_sms_code_result(window(), *handlers, SmsSendResponse{"c-10", "x", 300, 60, "sent"},
                          handlers->sign_in_generation->load() + 1);
    EXPECT_EQ(prop("sms_status_text"), "");
    EXPECT_EQ(handlers->sms_challenge, "c-9");
}

// A verified code whose profile load failed withdrew the new sign-in: the user had to ask for
// and type a new code. The sign-in stays and is restored as a stored one is at start-up.
TEST_F(SignInHandlers, AnSmsSignInWhoseProfileFailsIsKeptAndItsProfileLoadedAgain) {
    auto handlers = install();
    service_.set_answers(kSmsVerifyRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    service_.set_answers(kProfileRoute, {FakeAnswer::json(503, R"({"code":"UNAVAILABLE","message":"busy"})"),
                                         FakeAnswer::json(503, R"({"code":"UNAVAILABLE","message":"busy"})"),
                                         FakeAnswer::json(200, profile_json("u-sms"))});
    window().set_sms_sign_in_offered(true);
    window().set_sign_in_open(true);
    handlers->sms_challenge = "c-1";
    window().set_sms_code_input("123456");
    harness_->invoke("verify_sign_in_sms_code");
    ASSERT_TRUE(wait_for([&] { return handlers->restore_failures == 1; }));
    // The first load and the restore's own check failed: the sign-in is held, the landing page
    // shows the restore notice, and the next check waits its 2 s.
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 2u);
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_FALSE(window().get_sign_in_open());
    EXPECT_FALSE(window().get_signed_in());
    EXPECT_EQ(prop("sign_in_restoring"), "true");
    EXPECT_EQ(prop("account_status_text"), kAccountServiceRetryingText);
    EXPECT_FALSE(handlers->sms_challenge.has_value()) << "the used code is not asked for again";
    EXPECT_TRUE(account_has_sign_in(client()));
    EXPECT_TRUE(std::filesystem::exists(store_.file));
    harness_->loop->advance(2s);
    ASSERT_TRUE(wait_for([&] { return window().get_signed_in(); }));
    EXPECT_EQ(prop("sign_in_restoring"), "false");
    EXPECT_EQ(prop("account_status_text"), "");
    EXPECT_EQ(account_snapshot(client())->user.id, "u-sms");
    EXPECT_TRUE(service_.requests(kLogoutRoute).empty());
    EXPECT_EQ(service_.requests(kSmsVerifyRoute).size(), 1u);
}

TEST_F(SignInHandlers, ACancelledSmsSignInThatCompletedIsWithdrawn) {
    auto handlers = install();
    service_.set_answers(kSmsVerifyRoute, {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-sms"))});
    service_.set_answers(kLogoutRoute, {FakeAnswer::json(204, "")});
    window().set_sms_sign_in_offered(true);
    handlers->sms_challenge = "c-1";
    window().set_sms_code_input("123456");
    harness_->invoke("verify_sign_in_sms_code");
    ASSERT_TRUE(wait_posted());
    harness_->invoke("cancel_sign_in");
    harness_->loop->run_pending();
    EXPECT_EQ(prop("sms_status_text"), "登录已取消");
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_FALSE(window().get_signed_in());
    ASSERT_TRUE(wait_for_state([&] { return !account_snapshot(client()) && !account_has_sign_in(client()); }));
    EXPECT_FALSE(std::filesystem::exists(store_.file));
    EXPECT_EQ(service_.requests(kLogoutRoute).size(), 1u);
}

// ---- Google sign-in ----

TEST_F(SignInHandlers, GoogleSignInThroughTheFakeBrowser) {
    use_fake_browser(false);
    service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-g"))});
    auto handlers = install_with_browser();
    window().set_sign_in_open(true);
    harness_->invoke("start_google_sign_in");
    EXPECT_TRUE(window().get_google_sign_in_busy());
    EXPECT_EQ(prop("account_status_text"), kWaitingForBrowserText);
    harness_->invoke("start_google_sign_in");  // a second press while busy does nothing
    ASSERT_TRUE(wait_for([&] { return !window().get_google_sign_in_busy(); }));
    EXPECT_EQ(service_.requests(kStartRoute).size(), 1u);
    EXPECT_EQ(prop("account_status_text"), kSignedInText);
    EXPECT_TRUE(window().get_signed_in());
    EXPECT_FALSE(window().get_sign_in_open());
    EXPECT_EQ(sealed_login(), "google-refresh");
}

TEST_F(SignInHandlers, CancelWhileWaitingForTheBrowserClosesTheListener) {
    use_fake_browser(true);
    auto handlers = install_with_browser();
    harness_->invoke("start_google_sign_in");
    ASSERT_TRUE(browser_called());
    const std::uint16_t port = loopback_port();
    ASSERT_NE(port, 0);
    harness_->invoke("cancel_sign_in");
    ASSERT_TRUE(wait_for([&] { return !window().get_google_sign_in_busy(); }));
    EXPECT_EQ(prop("account_status_text"), "登录已取消");
    EXPECT_TRUE(port_refuses(port));
    EXPECT_FALSE(window().get_signed_in());

    // The next press starts a new attempt.
    harness_->invoke("start_google_sign_in");
    EXPECT_TRUE(window().get_google_sign_in_busy());
    harness_->invoke("cancel_sign_in");
    ASSERT_TRUE(wait_for([&] { return !window().get_google_sign_in_busy(); }));
}

TEST_F(SignInHandlers, AGoogleSignInThatCompletesAfterACancelOrASignOutIsWithdrawn) {
    struct Case {
        std::string name;
        bool cancel;  // else the sign-in generation moves on, as a sign-out does
        std::string shown;
    };
    const Case cases[] = {{"cancelled", true, "登录已取消"}, {"overtaken", false, kWaitingForBrowserText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_.path() / "bin");
        use_fake_browser(false);
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-g"))});
        service_.set_answers(kLogoutRoute, {FakeAnswer::json(204, "")});
        const std::size_t logouts = service_.requests(kLogoutRoute).size();
        auto handlers = install_with_browser();
        harness_->invoke("start_google_sign_in");
        ASSERT_TRUE(wait_posted());
        ASSERT_TRUE(std::filesystem::exists(store_.file)) << "the flow completed and stored its login";
        if (c.cancel) {
            harness_->invoke("cancel_sign_in");
        } else {
            handlers->sign_in_generation->fetch_add(1);
        }
        harness_->loop->run_pending();
        EXPECT_FALSE(window().get_google_sign_in_busy());
        EXPECT_EQ(prop("account_status_text"), c.shown);
        EXPECT_FALSE(window().get_signed_in());
        ASSERT_TRUE(wait_for_state([&] { return service_.requests(kLogoutRoute).size() == logouts + 1; }));
        EXPECT_EQ(nlohmann::json::parse(service_.requests(kLogoutRoute).back().body).value("refresh_token", ""),
                  "google-refresh");
        ASSERT_TRUE(wait_for_state([&] { return !account_snapshot(client()) && !account_has_sign_in(client()); }));
        EXPECT_FALSE(std::filesystem::exists(store_.file));
        // The withdrawal posts its (discarded) outcome; nothing of this round may be left queued.
        ASSERT_TRUE(wait_posted());
        harness_->loop->run_pending();
        EXPECT_EQ(prop("account_status_text"), c.shown);
    }
}

// ---- binding ----

TEST_F(SignInHandlers, GoogleBindingStartsOnlyWhenSignedInAndIdle) {
    struct Case {
        std::string name;
        bool signed_in;
        std::string busy;  // a property set to true, or none
    };
    const Case cases[] = {
        {"signed out", false, ""},
        {"sms busy", true, "sms_busy"},
        {"sign-in busy", true, "google_sign_in_busy"},
        {"binding busy", true, "google_binding_busy"},
    };
    auto handlers = install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window().set_signed_in(c.signed_in);
        if (!c.busy.empty()) harness_->set(c.busy, "true");
        harness_->invoke("start_google_binding");
        harness_->invoke("begin_phone_binding");
        EXPECT_FALSE(window().get_sign_in_open());
        EXPECT_FALSE(window().get_settings_open());
        if (!c.busy.empty()) harness_->set(c.busy, "false");
        EXPECT_FALSE(window().get_google_binding_busy());
    }
    EXPECT_TRUE(service_.requests().empty());
}

TEST_F(SignInHandlers, CancellingAGoogleBindingShowsItAtOnceAndDropsTheTasksResult) {
    sign_in();
    use_fake_browser(true);
    auto handlers = install_with_browser();
    window().set_signed_in(true);
    harness_->invoke("start_google_binding");
    EXPECT_TRUE(window().get_google_binding_busy());
    EXPECT_TRUE(window().get_settings_open());
    EXPECT_EQ(prop("settings_tab"), "3");
    EXPECT_EQ(prop("sign_in_step"), "1");
    EXPECT_TRUE(window().get_sign_in_open());
    ASSERT_TRUE(browser_called());
    const std::uint16_t port = loopback_port();

    harness_->invoke("cancel_binding");
    EXPECT_EQ(prop("account_status_text"), "绑定已取消");
    EXPECT_FALSE(window().get_google_binding_busy());
    // What happens next on the page belongs to the user; the late result must not touch it.
    window().set_account_status_text("later");
    window().set_google_binding_busy(true);
    ASSERT_TRUE(wait_posted());
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), "later");
    EXPECT_TRUE(window().get_google_binding_busy());
    EXPECT_TRUE(port_refuses(port));
    EXPECT_TRUE(service_.requests(kConfirmRoute).empty());
}

TEST_F(SignInHandlers, CancelBindingWithNothingRunningKeepsTheStatusLine) {
    auto handlers = install(false);
    window().set_account_status_text("as it was");
    window().set_sms_busy(true);
    window().set_google_binding_busy(true);
    harness_->invoke("cancel_binding");
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_FALSE(window().get_google_binding_busy());
    EXPECT_EQ(prop("account_status_text"), "as it was");
}

TEST_F(SignInHandlers, PhoneBindingFromTheFormToTheBoundHeader) {
    sign_in();
    auto handlers = install();
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(200, R"({"google":false,"sms":true})")});
    service_.set_answers(kBindSendRoute, {FakeAnswer::json(200, kSignInReceipt)});
    service_.set_answers(kBindVerifyRoute, {FakeAnswer::json(200, R"({"bound":true})")});
    window().set_signed_in(true);
    window().set_sms_code_input("old");
    harness_->invoke("begin_phone_binding");
    EXPECT_EQ(prop("sign_in_step"), "2");
    EXPECT_EQ(prop("sms_code_input"), "");
    EXPECT_TRUE(window().get_sign_in_open());
    ASSERT_TRUE(wait_for([&] { return window().get_sms_sign_in_offered(); })) << "the methods were loaded";
    EXPECT_EQ(prop("google_sign_in_offered"), "false");

    harness_->invoke("verify_binding_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kRequestCodeFirstText);

    harness_->set("phone_number_input", "13800138000");
    harness_->invoke("send_binding_sms_code");
    ASSERT_TRUE(wait_for([&] { return !window().get_sms_busy(); }));
    EXPECT_EQ(prop("sms_status_text"), "绑定验证码已发送至 138****8000，5 分钟内有效");
    EXPECT_EQ(service_.requests(kBindSendRoute).at(0).body, R"({"phone":"+8613800138000"})");

    window().set_sms_code_input("12345");
    harness_->invoke("verify_binding_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kSixDigitCodeText);
    window().set_sms_code_input("123456");
    harness_->invoke("verify_binding_sms_code");
    EXPECT_EQ(prop("sms_status_text"), kLinkingText);
    ASSERT_TRUE(wait_for([&] { return !window().get_sms_busy(); }));
    EXPECT_EQ(prop("account_status_text"), kPhoneBoundText);
    EXPECT_EQ(prop("sms_status_text"), "");
    EXPECT_EQ(prop("sign_in_step"), "0");
    EXPECT_FALSE(window().get_sign_in_open());
    EXPECT_FALSE(handlers->binding_challenge.has_value());
}

TEST_F(SignInHandlers, APhoneBindingResultAfterTheCancelLeavesTheCancelsTexts) {
    auto handlers = install();
    const std::uint64_t binding = handlers->binding_generation->load();
    window().set_sms_busy(true);
    harness_->invoke("cancel_binding");
    window().set_sms_status_text("after cancel");
    apply_phone_binding_result(window(), *handlers, fail(std::string("绑定已取消")), binding,
                               handlers->sign_in_generation->load());
    apply_binding_code_result(window(), *handlers, SmsSendResponse{"c-2", "x", 300, 60, "sent"}, binding,
                              handlers->sign_in_generation->load());
    EXPECT_EQ(prop("sms_status_text"), "after cancel");
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_FALSE(handlers->binding_challenge.has_value());
}

// ---- sign-in methods ----

TEST_F(SignInHandlers, SignInMethodsAndAStaleAnswer) {
    auto handlers = install();
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(200, R"({"google":false,"sms":true})")});
    harness_->invoke("load_sign_in_methods");
    ASSERT_TRUE(wait_for([&] { return window().get_sms_sign_in_offered(); }));
    EXPECT_EQ(prop("google_sign_in_offered"), "false");

    apply_auth_capabilities_result(window(), *handlers, AuthCapabilities{true, false},
                                   handlers->sign_in_generation->load() - 1);
    EXPECT_EQ(prop("google_sign_in_offered"), "false");
    EXPECT_TRUE(window().get_sms_sign_in_offered());
}

TEST_F(SignInHandlers, TheVenueRechargeButtonRechargesOrAsksToSignIn) {
    auto handlers = install(false);
    int recharges = 0;
    int method_loads = 0;
    window().on_start_recharge([&] { ++recharges; });
    window().on_load_sign_in_methods([&] { ++method_loads; });
    harness_->invoke("request_venue_recharge");
    EXPECT_TRUE(window().get_sign_in_open());
    EXPECT_EQ(method_loads, 1);
    EXPECT_EQ(recharges, 0);

    window().set_sign_in_open(false);
    window().set_signed_in(true);
    harness_->invoke("request_venue_recharge");
    EXPECT_EQ(recharges, 1);
    EXPECT_FALSE(window().get_sign_in_open());
}

// ---- recharge ----

TEST_F(SignInHandlers, TwoRechargesWithinTheLinksLifeAskTheServiceOnce) {
    sign_in();
    auto handlers = install();
    answer_recharge(unix_now_ms_ + 600'000);
    std::vector<std::string> opened_for;
    handlers->context.recharge_started = [&](const std::string& key) { opened_for.push_back(key); };
    harness_->invoke("start_recharge");
    ASSERT_TRUE(wait_for([&] { return launched().size() == 1; }));
    harness_->invoke("start_recharge");
    ASSERT_TRUE(wait_for([&] { return launched().size() == 2; }));
    const std::string page = service_.origin() + "/account/recharge?intent=rch_0123456789abcdefABC";
    EXPECT_EQ(launched()[0], (std::vector<std::string>{"xdg-open", page}));
    EXPECT_EQ(launched()[1], launched()[0]);
    EXPECT_EQ(service_.requests(kRechargeRoute).size(), 1u);
    EXPECT_EQ(opened_for, (std::vector<std::string>{"u1", "u1"}));
    EXPECT_EQ(prop("recharge_url"), "");
    // Each recharge starts an account refresh; it must be over before the process may exit.
    ASSERT_TRUE(wait_for([&] { return !handlers->context.refresh_in_flight->load(); }));
}

TEST_F(SignInHandlers, ALinkThatExpiredAMillisecondAgoIsNotOpened) {
    sign_in();
    auto handlers = install();
    answer_recharge(unix_now_ms_ - 1);
    harness_->invoke("start_recharge");
    ASSERT_TRUE(wait_for([&] { return prop("account_status_text") == kRechargeLinkExpiredText; }));
    EXPECT_TRUE(launched().empty());
}

TEST_F(SignInHandlers, ReopeningUsesTheKeptLinkOnlyForTheSameAccount) {
    sign_in();
    auto handlers = install();
    const std::string kept = service_.origin() + "/account/recharge?intent=rch_keptkeptkeptkeptkept";
    *handlers->context.pending_link->lock().value() = PendingLinkEntry{kept, "u1", unix_now_ms_ + 1000};
    harness_->invoke("reopen_browser");
    ASSERT_TRUE(wait_for([&] { return prop("account_status_text") == kBrowserReopenedText; }));
    EXPECT_EQ(launched().at(0).at(1), kept);

    // A link kept for another account is not used: a new one is asked for.
    *handlers->context.pending_link->lock().value() = PendingLinkEntry{kept, "someone-else", 0};
    window().set_recharge_url(kept);
    answer_recharge(0, "rch_freshfreshfreshfresh");
    window().on_start_recharge([&handlers] { on_start_recharge(*handlers); });
    harness_->invoke("reopen_browser");
    EXPECT_EQ(prop("recharge_url"), "");
    ASSERT_TRUE(wait_for([&] { return launched().size() == 2; }));
    EXPECT_EQ(service_.requests(kRechargeRoute).size(), 1u);
    EXPECT_EQ(launched()[1].at(1), service_.origin() + "/account/recharge?intent=rch_freshfreshfreshfresh");
}

TEST_F(SignInHandlers, AFailingOpenerLeavesTheLinkToCopy) {
    sign_in();
    auto handlers = install();
    launcher_->set_outcome(platform::LaunchOutcome(
        fail(platform::LaunchError{platform::LaunchError::Kind::unsuccessful_exit, "无法打开系统浏览器"})));
    const std::string kept = service_.origin() + "/account/recharge?intent=rch_keptkeptkeptkeptkept";
    *handlers->context.pending_link->lock().value() = PendingLinkEntry{kept, "u1", 0};
    harness_->invoke("reopen_browser");
    ASSERT_TRUE(wait_for([&] { return prop("recharge_url") == kept; }));
    EXPECT_EQ(prop("account_status_text"), "无法打开系统浏览器；可复制链接后手动打开");
}

TEST_F(SignInHandlers, AddressesThatMustNotBeOpenedReachNoLauncher) {
    sign_in();
    auto handlers = install();
    struct Case {
        std::string callback;
        std::string status;
    };
    const Case paths[] = {{"reopen_browser", "无法打开系统浏览器；可复制链接后手动打开"},
                          {"start_recharge", "无法打开系统浏览器；可复制链接或重试打开"}};
    for (const Case& path : paths) {
        for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "http://example.com/"}) {
            SCOPED_TRACE(path.callback + " " + url);
            window().set_account_status_text("");
            *handlers->context.pending_link->lock().value() = PendingLinkEntry{url, "u1", 0};
            harness_->invoke(path.callback);
            ASSERT_TRUE(wait_for([&] { return !prop("account_status_text").empty(); }));
            EXPECT_EQ(prop("account_status_text"), path.status);
        }
    }
    EXPECT_TRUE(launched().empty());
    EXPECT_TRUE(service_.requests(kRechargeRoute).empty());
    // Starting the recharge also refreshes the account on a detached worker; let it post its
    // result so it is not still talking TLS while the program exits.
    ASSERT_TRUE(wait_for([&] { return !handlers->context.refresh_in_flight->load(); }));
}

// ---- the account status line ----

// Holds the account tasks the handlers start until the test runs each one, so that the test
// decides the order in which their results come.
class HeldTasks {
public:
    HeldTasks() = default;
    HeldTasks(const HeldTasks&) = delete;
    HeldTasks& operator=(const HeldTasks&) = delete;
    // A task left held keeps the handlers it captured, and the handlers keep the starter that
    // holds it: dropping the tasks that never ran ends that cycle.
    ~HeldTasks() { jobs_->clear(); }
    workers::ThreadStarter starter() const {
        return [jobs = jobs_](std::function<void()> job) -> Status<std::error_code> {
            jobs->push_back(std::move(job));
            return {};
        };
    }
    std::size_t held() const { return jobs_->size(); }
    // Runs the task started `index`-th (from 0) to its end; its result then waits on the loop.
    void run(std::size_t index) {
        std::function<void()> job = std::move(jobs_->at(index));
        ASSERT_TRUE(job) << "task " << index << " ran already";
        std::thread worker(std::move(job));
        worker.join();
    }

private:
    std::shared_ptr<std::vector<std::function<void()>>> jobs_ = std::make_shared<std::vector<std::function<void()>>>();
};

// A refused "Top up" was never shown: the account page runs the top-up and then a sync, and the
// sync's success emptied the status line, refusal and all. A good sync takes away only its own
// progress: the answer to a press written meanwhile stays until the user's next press.
TEST_F(SignInHandlers, AGoodSyncTakesAwayOnlyItsOwnProgress) {
    HeldTasks tasks;
    starter_ = tasks.starter();
    sign_in();
    auto handlers = install();
    window().set_signed_in(true);
    service_.set_answers(kRechargeRoute,
                         {FakeAnswer::json(403, R"({"code":"RECHARGE_CLOSED","message":"top-up is closed"})")});
    struct Case {
        const char* name;
        // Presses as the pages do; the tasks they start, in order, and the one of them that is
        // the sync (the others run first).
        std::vector<std::string> presses;
        std::size_t tasks_started;
        std::size_t sync;
        std::string answer;
    };
    const Case cases[] = {
        // Top up: the recharge starts an account refresh, then the page's sync follows.
        {"top up refused", {"start_recharge", "sync_account"}, 3, 2, "RECHARGE_CLOSED: top-up is closed"},
        // Refresh, then Link and Cancel while the refresh runs.
        {"link cancelled", {"sync_account", "start_google_binding", "cancel_binding"}, 2, 0,
         std::string(account_text::kBindingCancelled)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window().set_google_binding_busy(false);
        const std::size_t first = tasks.held();
        for (const std::string& press : c.presses) harness_->invoke(press);
        ASSERT_EQ(tasks.held(), first + c.tasks_started);
        for (std::size_t i = 0; i < c.tasks_started; ++i) {
            if (i != c.sync) tasks.run(first + i);
        }
        harness_->loop->run_pending();
        EXPECT_EQ(prop("account_status_text"), c.answer);
        tasks.run(first + c.sync);
        harness_->loop->run_pending();
        EXPECT_EQ(prop("account_status_text"), c.answer) << "the sync took the answer away";
        EXPECT_EQ(handlers->syncs_running, 0u) << "the sync's result was applied";

        // The next press is the user's: a sync of its own, whose progress goes when it ends.
        harness_->invoke("sync_account");
        EXPECT_EQ(prop("account_status_text"), kSyncingAccountText);
        tasks.run(tasks.held() - 1);
        harness_->loop->run_pending();
        EXPECT_EQ(prop("account_status_text"), "");
    }
}

// Two syncs at once (Refresh pressed twice): the first to end leaves the progress of the one
// still running; the last one takes it away.
TEST_F(SignInHandlers, TheProgressOfASyncStillRunningStays) {
    HeldTasks tasks;
    starter_ = tasks.starter();
    sign_in();
    auto handlers = install();
    harness_->invoke("sync_account");
    harness_->invoke("sync_account");
    ASSERT_EQ(tasks.held(), 2u);
    tasks.run(0);
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), kSyncingAccountText);
    tasks.run(1);
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), "");
}

// The sign-in methods' answer emptied the status line whenever a failure to load them had been
// shown before, even when a press had written its own text over it since.
TEST_F(SignInHandlers, TheSignInMethodsAnswerTakesAwayOnlyTheirFailure) {
    HeldTasks tasks;
    starter_ = tasks.starter();
    auto handlers = install();
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(500, "<html>down</html>")});
    harness_->invoke("load_sign_in_methods");
    tasks.run(0);
    harness_->loop->run_pending();
    const std::string failure = prop("account_status_text");
    EXPECT_TRUE(failure.starts_with(account_text::kSignInMethodsUnavailablePrefix)) << failure;

    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(200, R"({"google":true,"sms":true})")});
    // Asked again, then Google sign-in pressed while the question runs.
    harness_->invoke("load_sign_in_methods");
    harness_->invoke("start_google_sign_in");
    EXPECT_EQ(prop("account_status_text"), kWaitingForBrowserText);
    tasks.run(1);
    harness_->loop->run_pending();
    EXPECT_TRUE(window().get_sms_sign_in_offered());
    EXPECT_EQ(prop("account_status_text"), kWaitingForBrowserText);

    // Standing alone, the failure goes with the next answer.
    window().set_google_sign_in_busy(false);
    window().set_sms_sign_in_offered(false);
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(500, "<html>down</html>")});
    harness_->invoke("load_sign_in_methods");
    tasks.run(3);
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), failure);
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(200, R"({"google":true,"sms":true})")});
    harness_->invoke("load_sign_in_methods");
    tasks.run(4);
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), "");
}

// Linking a phone while the service's sign-in methods cannot be read: the card's status line
// tells why (it asks again from there); signed in and not linking, nothing is said.
TEST_F(SignInHandlers, APhoneLinkWithoutTheSignInMethodsSaysWhy) {
    HeldTasks tasks;
    starter_ = tasks.starter();
    sign_in();
    auto handlers = install();
    window().set_signed_in(true);
    service_.set_answers(kCapabilitiesRoute, {FakeAnswer::json(500, "<html>down</html>")});
    window().set_account_status_text("as it was");
    harness_->invoke("load_sign_in_methods");
    tasks.run(0);
    harness_->loop->run_pending();
    EXPECT_EQ(prop("account_status_text"), "as it was");

    harness_->invoke("begin_phone_binding");
    ASSERT_EQ(tasks.held(), 2u);
    tasks.run(1);
    harness_->loop->run_pending();
    EXPECT_TRUE(prop("account_status_text").starts_with(account_text::kSignInMethodsUnavailablePrefix))
        << prop("account_status_text");
}

// ---- a worker thread that cannot start ----

TEST_F(SignInHandlers, EveryFlowRecoversFromAThreadThatCannotStart) {
    starter_ = refusing_starter();
    sign_in();
    auto handlers = install();
    struct Case {
        std::string callback;
        std::function<void()> prepare;
        std::function<bool()> busy;
        std::string status;
    };
    const auto form = [&] {
        window().set_sms_sign_in_offered(true);
        harness_->set("phone_number_input", "13800138000");
        window().set_sms_code_input("123456");
    };
    const Case cases[] = {
        {"send_sign_in_sms_code", form, [&] { return window().get_sms_busy(); }, "sms_status_text"},
        {"verify_sign_in_sms_code", [&] { form(); handlers->sms_challenge = "c-1"; },
         [&] { return window().get_sms_busy(); }, "sms_status_text"},
        {"start_google_sign_in", [] {}, [&] { return window().get_google_sign_in_busy(); }, "account_status_text"},
        {"send_binding_sms_code", form, [&] { return window().get_sms_busy(); }, "sms_status_text"},
        {"verify_binding_sms_code", [&] { form(); handlers->binding_challenge = "c-1"; },
         [&] { return window().get_sms_busy(); }, "sms_status_text"},
        {"start_google_binding", [&] { window().set_signed_in(true); },
         [&] { return window().get_google_binding_busy(); }, "account_status_text"},
        {"refresh_account", [] {}, [&] { return handlers->context.refresh_in_flight->load(); }, "account_status_text"},
        {"start_recharge", [&] { window().on_refresh_account([] {}); }, [] { return false; }, "account_status_text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callback);
        window().set_sms_status_text("");
        window().set_account_status_text("");
        c.prepare();
        harness_->invoke(c.callback);
        ASSERT_TRUE(wait_for([&] { return prop(c.status) == kSpawnFailure; }));
        EXPECT_FALSE(c.busy());
    }
    // The next press works again.
    starter_ = {};
    handlers->context.starter = {};
    service_.set_answers(kSmsSendRoute, {FakeAnswer::json(200, kSignInReceipt)});
    form();
    harness_->invoke("send_sign_in_sms_code");
    ASSERT_TRUE(wait_for([&] { return prop("sms_status_text") == "验证码已发送至 138****8000，5 分钟内有效"; }));
}

}  // namespace
}  // namespace orvane::test
