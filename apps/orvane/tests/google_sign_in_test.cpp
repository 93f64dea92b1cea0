// Google sign-in and binding through the loopback listener, with the fake account service and a
// test that plays the browser on real sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"
#include "account/login_callback.hpp"
#include "account/loopback_listener.hpp"
#include "account/sign_in_flows.hpp"
#include "account_test_support.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
using fakes::FakeAnswer;
using fakes::run_blocking;

// 43 base64url characters are what 32 bytes encode to without padding. The malformed cases below
// use 42 and 44 characters to miss this length by one on each side.
const std::string kCode(43, 'C');

// A blocking TCP client of the loopback listener.
class Peer {
public:
    // The outcome of the connect is kept instead of asserted, because port_is_closed needs a
    // refused connection as an ordinary answer.
    explicit Peer(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Bounds each recv to 30 seconds, so a listener that does not answer fails an expectation
        // instead of hanging the test.
        timeval limit{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~Peer() { ::close(fd_); }
    // A copy would hold the same descriptor and close it a second time.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    // Loops because send may take a part of the bytes. MSG_NOSIGNAL turns a connection the
    // listener has already closed into an error return; without it SIGPIPE would end the whole
    // test process. The error is dropped here, since tests judge what receive_all returns.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Everything until the listener closes the connection.
    std::string receive_all() {
        std::string received;
        char chunk[4096];
        for (;;) {
            const auto count = ::recv(fd_, chunk, sizeof chunk, 0);
            // Zero is the listener's orderly close, a negative count a reset or the 30 second
            // limit. Both end the read with what came so far, so an empty string says that no byte
            // arrived.
            if (count <= 0) return received;
            received.append(chunk, static_cast<std::size_t>(count));
        }
    }
    std::string exchange(std::string_view request) {
        send(request);
        return receive_all();
    }

private:
    int fd_;
    bool connected_ = false;
};

// Probes with a real connection. Where the port is still open, the listener sees a peer that
// connects and leaves at once.
bool port_is_closed(std::uint16_t port) { return !Peer(port).connected(); }

std::string get(std::string_view target) { return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", target); }

const std::string kBadRequest(kCallbackBadRequest);

// Fixture in which the test itself plays the browser. The flow runs on a second thread, the memory
// launcher records the command that would open the browser, and the test reads the attempt's state
// and port from the start request to call the listener back over a socket.
class GoogleSignIn : public AccountFixture {
protected:
    std::shared_ptr<platform::MemoryLauncher> launcher_ = std::make_shared<platform::MemoryLauncher>();
    Watch<bool> cancel_ = make_watch(false);

    // The flow makes up the state and the challenge and picks the port, so a test can learn them
    // from the start request the fake service recorded.
    struct Started {
        std::string state;
        std::string challenge;
        std::uint16_t port = 0;
        nlohmann::json body;
    };

    // Waits for the browser to be opened and reads the attempt from the start request.
    Started started(std::size_t index = 0) {
        // The launch is the thing to wait for: it follows the start request's answer, so that
        // request is on record by then. The index counts attempts within one test, and the same
        // number picks the launch and the start request; a test that loops over attempts passes
        // its loop counter.
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (launcher_->launched().size() <= index && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(2ms);
        }
        EXPECT_GT(launcher_->launched().size(), index);
        Started s;
        s.body = nlohmann::json::parse(service_.requests(kStartRoute).at(index).body);
        s.state = s.body.value("state", "");
        s.challenge = s.body.value("code_challenge", "");
        const std::string uri = s.body.value("loopback_uri", "");
        s.port = static_cast<std::uint16_t>(std::stoi(uri.substr(std::string("http://127.0.0.1:").size())));
        return s;
    }

    // The query goes in unchanged right after the state, so it has to begin with "&". That lets a
    // case repeat a parameter or add one that does not belong.
    std::string callback(const Started& s, std::string_view query) {
        return get(fmt::format("/orvane/callback?state={}{}", s.state, query));
    }

    // The flow blocks until the callback comes, so it needs a thread of its own while the test
    // thread plays the browser. The task uses the fixture through `this`; the destructor of a
    // future from std::async waits for the task, so a test that returns early does not leave it
    // running on a destroyed fixture.
    std::future<AccountResult<Profile>> sign_in_async() {
        return std::async(std::launch::async, [this, receiver = cancel_.receiver] {
            return run_blocking(run_google_sign_in(client(), receiver, launcher_));
        });
    }

    // Runs like sign_in_async, but needs a sign-in to exist: the binding's requests carry its
    // access token, so the tests call sign_in_by_sms first.
    std::future<AccountResult<Profile>> bind_async() {
        return std::async(std::launch::async, [this, receiver = cancel_.receiver] {
            return run_blocking(run_google_binding(client(), receiver, launcher_));
        });
    }

    // Swaps the text ["sms"] in the standard profile for the given methods, so the new list has to
    // be JSON text too, brackets included.
    void answer_profile(std::string_view methods = R"(["google"])", std::string_view user = "u-g") {
        std::string profile = profile_json(user);
        profile = std::regex_replace(profile, std::regex(R"(\["sms"\])"), std::string(methods));
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile)});
    }

    // Leaves access token "a1", refresh token "r1" and user "u-1" behind. It also sets the answer
    // of the profile route, so a test that wants another profile has to set it afterwards. The
    // cancel channel is its own, which leaves cancel_ untouched. A failing ASSERT in here returns
    // from this helper but does not stop the calling test.
    void sign_in_by_sms() {
        service_.set_answers("POST /v1/auth/sms/verify", {FakeAnswer::json(200, token_json("a1", "r1", 3600))});
        service_.set_answers(kProfileRoute, {FakeAnswer::json(200, profile_json("u-1"))});
        auto cancel = make_watch(false);
        ASSERT_TRUE(run_blocking(run_sms_sign_in(client(), "c", "123456", cancel.receiver)));
    }

    // An unexpected success becomes a text that equals no expected error, so the comparison fails
    // with a readable message instead of reading an error that is not there.
    static std::string error_of(const auto& result) { return result ? std::string("<success>") : result.error(); }
};

// The state and the challenge have the same form as a login code, so the check for codes serves
// for them as well.
bool base64url_43(std::string_view text) { return is_login_code(text); }

TEST_F(GoogleSignIn, TheBrowserGetsThePageOnlyAfterTheProfileWasLoaded) {
    service_.set_answers(kExchangeRoute, {FakeAnswer::json(200, token_json("ga", "gr", 3600))});
    FakeAnswer slow_profile = FakeAnswer::json(200, profile_json("u-g"));
    // The delay holds the profile load open, so a page sent right after the code exchange would
    // reach the peer well before the profile answer.
    slow_profile.delay = 300ms;
    service_.set_answers(kProfileRoute, {slow_profile});
    auto task = sign_in_async();
    const Started s = started();

    // Compared as text, which also fixes the order of the fields and rules out additional ones.
    // Doubled braces are fmt's way to write a single one.
    EXPECT_EQ(service_.requests(kStartRoute).at(0).body, fmt::format(R"({{"state":"{}","code_challenge":"{}","loopback_uri":"http://127.0.0.1:{}/orvane/callback"}})",
                                         s.state, s.challenge, s.port));
    EXPECT_TRUE(base64url_43(s.state));
    EXPECT_TRUE(base64url_43(s.challenge));
    EXPECT_EQ(launcher_->launched().at(0),
              (std::vector<std::string>{"xdg-open", service_.origin() + "/fake-google/authorize?state=" + s.state}));

    // A browser's icon request is answered 400 and the attempt goes on.
    EXPECT_EQ(Peer(s.port).exchange(get("/favicon.ico")), kBadRequest);
    // Pins the constant itself: the comparison above uses the same constant and would still hold
    // if its text changed.
    EXPECT_EQ(kBadRequest.size(), 91u);

    const std::string answer = Peer(s.port).exchange(callback(s, "&handoff_code=" + kCode));
    // The profile had been requested before the page arrived.
    EXPECT_EQ(service_.requests(kProfileRoute).size(), 1u);
    // The expected body comes from the same renderer as the answer, so the comparison below checks
    // the headers, the length and the framing. The page's own words are checked separately by its
    // title.
    const std::string page = render_login_result_page("Orvane login complete. Return to the app.");
    EXPECT_EQ(answer,
              "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nContent-Security-Policy: default-src "
              "'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\n"
              "Content-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    EXPECT_NE(page.find("<title>You're signed in to Orvane · Orvane</title>"), std::string::npos);

    auto profile = orvane::test::get_within(task, std::chrono::seconds(60), "the sign-in task to end");
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->user.id, "u-g");
    const auto exchange = service_.requests(kExchangeRoute).at(0);
    const auto body = nlohmann::json::parse(exchange.body);
    const std::string verifier = body.value("code_verifier", "");
    // The verifier differs from run to run, so it is taken from the body and put back into the
    // expected text; what this checks is the remaining text and the field order.
    EXPECT_EQ(exchange.body, fmt::format(R"({{"code_verifier":"{}","handoff_code":"{}"}})", verifier, kCode));
    // The PKCE link between the two requests: the challenge sent at the start must derive from the
    // verifier revealed at the exchange, or a service that checks it would refuse the code.
    EXPECT_EQ(pkce_code_challenge(verifier), s.challenge);
    // Start and exchange are separate operations. With a shared key a service could take the
    // second for a repeat of the first.
    EXPECT_NE(exchange.header("idempotency-key"), service_.requests(kStartRoute).at(0).header("idempotency-key"));
    // What is kept on disk is the refresh token "gr", not the access token "ga".
    EXPECT_EQ(sealed_login(), "gr");
    EXPECT_TRUE(port_is_closed(s.port));
}

TEST_F(GoogleSignIn, EveryMalformedRequestIsAnswered400AndTheAttemptGoesOn) {
    answer_profile();
    service_.set_answers(kExchangeRoute, {FakeAnswer::json(200, token_json("ga", "gr", 3600))});
    // One attempt lives through the whole list. Each bad request must leave the listener, the
    // state and the unused code as they were, which the good request at the end proves.
    auto task = sign_in_async();
    const Started s = started();
    const std::string good = "/orvane/callback?state=" + s.state + "&handoff_code=" + kCode;
    // Most cases spoil one thing in an otherwise good request. The codes ending in "+", "/" and
    // "=" have the right 43 characters, so their alphabet is what fails. The pad sizes land one
    // byte over a power of two: "GET ", "&pad=" and " HTTP/1.1" make 18 bytes, giving a request
    // line of 4097; the fixed parts around X-Pad make 26, giving a request of 16385 bytes.
    const std::string requests[] = {
        callback(s, "&handoff_code=" + std::string(42, 'C')),
        callback(s, "&handoff_code=" + std::string(44, 'C')),
        callback(s, "&handoff_code=" + std::string(42, 'C') + "+"),
        callback(s, "&handoff_code=" + std::string(42, 'C') + "/"),
        callback(s, "&handoff_code=" + std::string(42, 'C') + "="),
        callback(s, "&handoff_code=" + std::string(42, 'C') + "%2B"),
        get("/orvane/callback?state=wrong&handoff_code=" + kCode),
        get("/orvane/callback?handoff_code=" + kCode),
        callback(s, "&state=" + s.state + "&handoff_code=" + kCode),
        callback(s, "&error=cancelled&handoff_code=" + kCode),
        callback(s, "&handoff_code=" + kCode + "&extra=1"),
        callback(s, "&binding_code=" + kCode),
        fmt::format("GET {} HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", good),
        fmt::format("GET {} HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", good),
        fmt::format("GET {} HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n", good),
        fmt::format("GET {}&pad={} HTTP/1.1\r\n\r\n", good, std::string(4097 - good.size() - 18, 'p')),
        fmt::format("GET {} HTTP/1.1\r\nX-Pad: {}\r\n\r\n", good, std::string(16385 - good.size() - 26, 'p')),
        fmt::format("get {} HTTP/1.1\r\n\r\n", good),
        fmt::format("POST {} HTTP/1.1\r\n\r\n", good),
        fmt::format("GET {} HTTP/1.0\r\n\r\n", good),
        fmt::format("GET /{} HTTP/1.1\r\n\r\n", good),
        fmt::format("GET {}#top HTTP/1.1\r\n\r\n", good),
        fmt::format("GET {} HTTP/1.1 extra\r\n\r\n", good),
        fmt::format("GET {} HTTP/1.1\r\nX-Bad: \xff\r\n\r\n", good),
        fmt::format("GET http://127.0.0.1:{}{} HTTP/1.1\r\n\r\n", s.port, good),
        get("/orvane/callback/?state=" + s.state + "&handoff_code=" + kCode),
        "GET",
    };
    for (const std::string& request : requests) {
        SCOPED_TRACE(request.substr(0, 120));
        // A new connection for each request, since the listener closes one after its answer.
        Peer peer(s.port);
        ASSERT_TRUE(peer.connected());
        peer.send(request);
        if (request == "GET") {
            // A request that never completes: the peer gives up by closing its side.
            continue;
        }
        EXPECT_EQ(peer.receive_all(), kBadRequest);
    }
    // Accepted: a zero Content-Length in any case with white space around it.
    const std::string answer =
        Peer(s.port).exchange(fmt::format("GET  {}\tHTTP/1.1\r\ncOnTeNt-LeNgTh:  0 \r\nNoColonLine\r\n\r\n", good));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    ASSERT_TRUE(task.get());
}

TEST_F(GoogleSignIn, SilentConnectionsAreAnsweredAfterTenSecondsAndHoldBackTheNinth) {
    answer_profile();
    service_.set_answers(kExchangeRoute, {FakeAnswer::json(200, token_json("ga", "gr", 3600))});
    auto task = sign_in_async();
    const Started s = started();
    std::vector<std::unique_ptr<Peer>> silent;
    // Eight connections that send nothing take up the places the listener serves at the same time.
    for (int i = 0; i < 8; ++i) silent.push_back(std::make_unique<Peer>(s.port));
    // The ninth connects (the accept queue holds it) but is not served until one is answered.
    Peer ninth(s.port);
    ASSERT_TRUE(ninth.connected());
    ninth.send(callback(s, "&handoff_code=" + kCode));
    // The silent connections were opened a little before this point, so their ten seconds are
    // partly used up; the bound of 9 seconds leaves room for that.
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(silent[0]->receive_all(), kBadRequest);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 9s);
    // The timed-out connection makes room for the ninth. Its success also shows that the 400 for a
    // silent peer does not end the attempt.
    const std::string answer = ninth.receive_all();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    ASSERT_TRUE(task.get());
}

TEST_F(GoogleSignIn, CallbackOutcomes) {
    // The title is what the browser's page shows, the result is the text the sign-in returns to
    // the app.
    struct Case {
        std::string query;
        std::string title;
        std::string result;
    };
    const Case cases[] = {
        {"&error=cancelled", "Sign-in cancelled", "登录已取消"},
        {"&error=access_denied", "Unable to finish sign-in", "Google 授权失败"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].query);
        auto task = sign_in_async();
        // Launches and start requests pile up over the loop, so attempt i is found at index i.
        const Started s = started(i);
        const std::string answer = Peer(s.port).exchange(callback(s, cases[i].query));
        EXPECT_NE(answer.find("<h1>" + cases[i].title + "</h1>"), std::string::npos) << answer;
        EXPECT_EQ(error_of(task.get()), cases[i].result);
    }
    // The cancelled page has a dash as its symbol.
    EXPECT_NE(render_login_result_page("Orvane login cancelled. Return to the app.").find(">–</div>"), std::string::npos);
    // Neither outcome carries a code, so nothing may be exchanged.
    EXPECT_TRUE(service_.requests(kExchangeRoute).empty());
}

TEST_F(GoogleSignIn, AnAuthorizationPageElsewhereIsNeverOpened) {
    // The refused addresses are a local file, the loopback host on a port that is not the
    // service's, a foreign host, the real Google host with user information in front of it, and a
    // script. The fourth shows that a matching host name alone is not enough.
    const std::string urls[] = {"file:///etc/passwd", "http://127.0.0.1:1/x", "https://other.example/x",
                                "https://user@accounts.google.com/o/oauth2/auth", "javascript:alert(1)"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        service_.set_answers(kStartRoute, {FakeAnswer::json(200, nlohmann::json{{"authorization_url", url}}.dump())});
        EXPECT_EQ(error_of(run_blocking(run_google_sign_in(client(), cancel_.receiver, launcher_))), "服务返回的数据无效");
    }
    EXPECT_TRUE(launcher_->launched().empty());
    // The two accepted origins: Google's sign-in host over https, and the account service's own,
    // which the fake Google page of these tests relies on.
    EXPECT_TRUE(check_authorization_url("https://accounts.google.com/o/oauth2/v2/auth?x=1", service_.origin()));
    EXPECT_TRUE(check_authorization_url(service_.origin() + "/fake-google/authorize", service_.origin()));
}

TEST_F(GoogleSignIn, AnOpenerThatFailsEndsTheAttempt) {
    launcher_->set_outcome(platform::LaunchOutcome(fail(platform::LaunchError{
        platform::LaunchError::Kind::unsuccessful_exit, std::string(platform::kBrowserOpenFailedText)})));
    // No callback is played here, so the attempt has to end through the opener's error and not by
    // waiting for a browser that did not open.
    EXPECT_EQ(error_of(run_blocking(run_google_sign_in(client(), cancel_.receiver, launcher_))), "无法打开系统浏览器");
}

TEST_F(GoogleSignIn, ACancelDuringTheWaitClosesThePort) {
    auto task = sign_in_async();
    // Waiting for the launch puts the cancel into the wait for the callback instead of ahead of
    // the attempt.
    const Started s = started();
    cancel_.sender.send(true);
    EXPECT_EQ(error_of(task.get()), "登录已取消");
    // Checked after the result is in, so a listener that outlived its flow would show up as an
    // open port.
    EXPECT_TRUE(port_is_closed(s.port));
}

TEST_F(GoogleSignIn, ACancelDuringAStalledProfileLoadWithdrawsTheNewSignIn) {
    service_.set_answers(kExchangeRoute, {FakeAnswer::json(200, token_json("ga", "gr", 3600))});
    FakeAnswer stalled = FakeAnswer::json(200, profile_json("u-g"));
    // Far longer than the test needs to cancel, so the cancel lands while the load is under way.
    stalled.delay = 20s;
    service_.set_answers(kProfileRoute, {stalled});
    // The service refuses the logout, yet the result must be the same: the cancel is reported and
    // the stored login is gone.
    service_.set_answers(kLogoutRoute, {FakeAnswer::json(500, "{}")});
    const auto before = generation();
    auto task = sign_in_async();
    const Started s = started();
    Peer browser(s.port);
    browser.send(callback(s, "&handoff_code=" + kCode));
    ASSERT_TRUE(service_.wait_for_requests(service_.requests().size() + 0, 1s));
    const auto end = std::chrono::steady_clock::now() + 20s;
    // The cancel has to wait for the profile request, which follows the exchange. Sent earlier, it
    // could end the flow before there was a new sign-in to withdraw.
    while (service_.requests(kProfileRoute).empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(2ms);
    }
    cancel_.sender.send(true);
    EXPECT_EQ(error_of(task.get()), "登录已取消");
    ASSERT_EQ(service_.requests(kLogoutRoute).size(), 1u);
    // The token withdrawn is the one this attempt obtained.
    EXPECT_EQ(service_.requests(kLogoutRoute)[0].body, R"({"refresh_token":"gr"})");
    EXPECT_FALSE(std::filesystem::exists(store_.file));
    // One step is not enough: taking the new sign-in in and withdrawing it again must both be
    // visible to holders of an older generation.
    EXPECT_GT(generation(), before + 1);
    EXPECT_EQ(browser.receive_all(), "");  // the tab got no page
}

TEST(LoopbackWait, NoCallbackWithinTheLimitTimesOutAndClosesThePort) {
    // Set from inside the coroutine and read after it has ended, when the listener itself is gone.
    std::uint16_t port = 0;
    // The lambda's captures live in the closure, not in the coroutine. The closure is a temporary
    // that lasts to the end of this full expression, and run_blocking finishes the coroutine
    // within it.
    const auto waited = run_blocking([&]() -> boost::asio::awaitable<AccountResult<ReceivedCallback>> {
        auto listener = co_await LoopbackListener::bind();
        if (!listener) co_return fail(listener.error());
        port = listener->port();
        co_return co_await await_login_callback(std::move(*listener), "s", false, 200ms);
    }());
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), "登录超时，请返回 App 重新开始 Google 登录");
    EXPECT_TRUE(port_is_closed(port));
}

// The sign-in with the fake browser as xdg-open: the fake account service plays Google, issues the
// code and checks the verifier.
class GoogleWithFakeBrowser : public GoogleSignIn {
protected:
    void SetUp() override {
        // The system launcher looks up xdg-open by name, so a folder put first in PATH with a link
        // of that name makes it start the fake browser. The former PATH follows, which keeps other
        // programs reachable.
        std::filesystem::create_directories(bin_);
        std::filesystem::create_symlink(orvane::build_paths::fake_browser_program, bin_ / "xdg-open");
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        ::setenv("ORVANE_FAKE_BROWSER_LOG", log_.c_str(), 1);
        ::setenv("ORVANE_EXTRA_CA_FILE", service_.ca_file().c_str(), 1);
        ::setenv("ORVANE_FAKE_BROWSER_EXTRA", "/favicon.ico", 1);
    }

    // The raw response number `n` the browser recorded, once it is complete.
    std::string recorded(int n, std::string_view until) {
        const auto file = std::filesystem::path(log_.string() + "." + std::to_string(n));
        // The browser is another process and may still be writing its records when the sign-in has
        // already returned. Hence the polling for a closing text; after 30 seconds the partial
        // text is returned, so the failing assertion can print it.
        const auto end = std::chrono::steady_clock::now() + 30s;
        std::string text;
        while (std::chrono::steady_clock::now() < end) {
            text = read_bytes(file);
            if (text.find(until) != std::string::npos) return text;
            std::this_thread::sleep_for(5ms);
        }
        return text;
    }

    // Blocks on the test thread, which is free here because the fake browser makes the callback.
    AccountResult<Profile> sign_in_now() {
        return run_blocking(run_google_sign_in(client(), cancel_.receiver, platform::system_launcher()));
    }

    // dir_ comes from a base class, so it is built before these two paths are derived from it.
    std::filesystem::path bin_ = dir_.path() / "bin";
    std::filesystem::path log_ = dir_.path() / "browser.log";
};

TEST_F(GoogleWithFakeBrowser, SignsInThroughTheRedirectAndShowsThePage) {
    answer_profile();
    auto profile = sign_in_now();
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_EQ(profile->user.id, "u-g");
    // started() does not fit here: it waits for a launch in launcher_, which stays empty when the
    // system launcher is used. The start request is read directly.
    const Started s = [&] {
        Started started;
        started.body = nlohmann::json::parse(service_.requests(kStartRoute).at(0).body);
        started.challenge = started.body.value("code_challenge", "");
        return started;
    }();
    const auto exchange = nlohmann::json::parse(service_.requests(kExchangeRoute).at(0).body);
    EXPECT_EQ(pkce_code_challenge(exchange.value("code_verifier", "")), s.challenge);
    EXPECT_TRUE(is_login_code(exchange.value("handoff_code", "")));
    // The test scripts no exchange answer, so this is the refresh token the fake service itself
    // issues after checking the code.
    EXPECT_EQ(sealed_login(), "google-refresh");

    // The records follow the browser's requests: 1 is the redirect from the fake Google page, 2
    // the additional icon request set up in SetUp, 3 the callback with its page.
    EXPECT_TRUE(recorded(1, "\r\n\r\n").starts_with("HTTP/1.1 302 "));
    EXPECT_EQ(recorded(2, "\r\n\r\n"), kBadRequest);
    const std::string page = recorded(3, "</html>");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n")) << page;
    EXPECT_NE(page.find("<title>You're signed in to Orvane · Orvane</title>"), std::string::npos);
}

TEST_F(GoogleWithFakeBrowser, AScriptedCancelAtGoogleShowsTheCancelledPage) {
    auto routes = fakes::parse_fake_routes(R"({"GET /fake-google/authorize": [{"google": "error", "error": "cancelled"}]})");
    ASSERT_TRUE(routes) << routes.error();
    service_.set_routes(*routes);
    EXPECT_EQ(error_of(sign_in_now()), "登录已取消");
    // Still record 3, since the icon request comes before the callback here too.
    EXPECT_NE(recorded(3, "</html>").find("<h1>Sign-in cancelled</h1>"), std::string::npos);
    EXPECT_TRUE(service_.requests(kExchangeRoute).empty());
}

TEST_F(GoogleWithFakeBrowser, AnAuthorizationPageElsewhereStartsNoBrowser) {
    for (const std::string url : {"file:///etc/passwd", "http://127.0.0.1:1/x", "https://other.example/x"}) {
        service_.set_answers(kStartRoute, {FakeAnswer::json(200, nlohmann::json{{"authorization_url", url}}.dump())});
        EXPECT_EQ(error_of(sign_in_now()), "服务返回的数据无效");
    }
    EXPECT_FALSE(std::filesystem::exists(log_));
}

// Adds nothing to the fixture and gives the binding tests a suite name of their own.
class GoogleBinding : public GoogleSignIn {};

TEST_F(GoogleBinding, TheFakeBrowserRoundTripLinksGoogle) {
    sign_in_by_sms();
    // Has to follow sign_in_by_sms, which sets the same route. The user stays "u-1": a binding
    // adds a method to the account that is signed in.
    answer_profile(R"(["sms","google"])", "u-1");
    auto task = bind_async();
    const Started s = started();
    EXPECT_EQ(s.body.value("intent", ""), "bind_confirm");
    // Unlike a sign-in, the binding starts in the name of an account, so its start request already
    // carries the access token.
    EXPECT_EQ(service_.requests(kStartRoute).at(0).header("authorization"), "Bearer a1");
    // The fake issued no code here, so the confirm is scripted.
    service_.set_answers(kConfirmRoute, {FakeAnswer::json(200, R"({"bound":true})")});
    // A binding's callback brings binding_code, the parameter that a plain sign-in answers with
    // 400.
    const std::string answer = Peer(s.port).exchange(callback(s, "&binding_code=" + kCode));
    EXPECT_NE(answer.find("<h1>Google account linked</h1>"), std::string::npos) << answer;
    auto profile = orvane::test::get_within(task, std::chrono::seconds(60), "the sign-in task to end");
    ASSERT_TRUE(profile) << profile.error();
    const auto confirm = service_.requests(kConfirmRoute).at(0);
    EXPECT_EQ(confirm.header("authorization"), "Bearer a1");
    // As with the exchange, the confirm is an operation of its own and needs its own key.
    EXPECT_NE(confirm.header("idempotency-key"), service_.requests(kStartRoute).at(0).header("idempotency-key"));
}

TEST_F(GoogleBinding, OutcomesAndUnconfirmedAnswers) {
    sign_in_by_sms();
    struct Case {
        std::string query;
        std::string confirm;  // empty: no confirm expected
        std::string page;     // empty: the connection closes without a page
        std::string result;
    };
    // The last three cases show that "bound" must be the JSON value true: the string "true", false
    // and a missing field all count as unconfirmed. Then the browser gets no page, as neither
    // success nor failure could be claimed.
    const Case cases[] = {
        {"&error=identity_conflict", "", "Unable to finish sign-in", "该 Google 账号已绑定到其他 Orvane 账号，当前账号未改动"},
        {"&error=reauthentication_required", "", "Unable to finish sign-in", "请重新登录 Orvane 后再绑定新的登录方式"},
        {"&error=cancelled", "", "Sign-in cancelled", "绑定已取消"},
        {"&error=other", "", "Unable to finish sign-in", "Google 授权失败，账号未绑定"},
        {"&binding_code=" + kCode, R"({"bound":"true"})", "", "绑定未确认"},
        {"&binding_code=" + kCode, R"({"bound":false})", "", "绑定未确认"},
        {"&binding_code=" + kCode, R"({})", "", "绑定未确认"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.query + " " + c.confirm);
        if (!c.confirm.empty()) service_.set_answers(kConfirmRoute, {FakeAnswer::json(200, c.confirm)});
        auto task = bind_async();
        // The SMS sign-in opens no browser, so the launches of the bindings count from 0.
        const Started s = started(i);
        const std::string answer = Peer(s.port).exchange(callback(s, c.query));
        if (c.page.empty()) {
            EXPECT_EQ(answer, "");
        } else {
            EXPECT_NE(answer.find("<h1>" + c.page + "</h1>"), std::string::npos) << answer;
        }
        EXPECT_EQ(error_of(task.get()), c.result);
    }
}

TEST_F(GoogleBinding, ASignOutDuringTheWaitStopsBeforeTheConfirm) {
    sign_in_by_sms();
    service_.set_answers(kLogoutRoute, {FakeAnswer::json(200, "{}")});
    auto task = bind_async();
    const Started s = started();
    // The account goes away while the browser is still at Google, after the start request was sent
    // with its token.
    ASSERT_TRUE(run_blocking(client().sign_out()));
    Peer browser(s.port);
    // The callback is well formed and carries the right state, but confirming it now would act for
    // an account that is no longer signed in.
    EXPECT_EQ(browser.exchange(callback(s, "&binding_code=" + kCode)), "");
    EXPECT_EQ(error_of(task.get()), "账号已切换，绑定已停止");
    EXPECT_TRUE(service_.requests(kConfirmRoute).empty());
}

TEST_F(GoogleBinding, ACancelKeepsTheSignIn) {
    sign_in_by_sms();
    auto task = bind_async();
    const Started s = started();
    cancel_.sender.send(true);
    EXPECT_EQ(error_of(task.get()), "绑定已取消");
    EXPECT_TRUE(port_is_closed(s.port));
    // A cancelled sign-in withdraws the tokens it has just obtained; a cancelled binding obtained
    // none. The login that was there before must stay, so no logout is sent and "r1" is still
    // stored.
    EXPECT_TRUE(service_.requests(kLogoutRoute).empty());
    EXPECT_EQ(sealed_login(), "r1");
}

}  // namespace
}  // namespace orvane::test
