// The real program behind an HTTP proxy (a fake CONNECT proxy on 127.0.0.1 that reaches the fake
// services by the names the program asks for). The services' names lead to a port that refuses
// every connection when dialled direct, so a session only starts through the proxy: a meeting in
// both directions and a venue session with two outputs go through it with one CONNECT per
// session, their captions come and their records are whole; NO_PROXY sends the program past it;
// the desktop's own proxy setting alone is honoured; a proxy that refuses, and one of another
// kind, end the start with the tunnel's own words in the interface language; the sign-in and the
// account's requests go through it too, with the proxy's credential sent and never shown.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/fake_connect_proxy.hpp"
#include "orvane/test/dead_port.hpp"
#include "program_session_fixture.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

constexpr char kDoubaoHost[] = "openspeech.bytedance.com";
constexpr char kGenericFailure[] = "网络中断或服务暂时不可用";

std::vector<nlohmann::json> records_in(const fs::path& folder) {
    std::vector<nlohmann::json> records;
    std::error_code code;
    for (const auto& entry : fs::recursive_directory_iterator(folder, code)) {
        if (entry.path().extension() == ".json") records.push_back(nlohmann::json::parse(read_file(entry.path())));
    }
    return records;
}

struct ProgramProxy : ProgramSessionFixture {
    void SetUp() override {
        ProgramSessionFixture::SetUp();
        if (HasFatalFailure()) return;
        fake_resolve = fake->value_of("ORVANE_TEST_RESOLVE");
        proxy.route_resolved(fake_resolve);
    }
    void TearDown() override {
        for (const char* name : {"HTTPS_PROXY", "NO_PROXY", "GSETTINGS_BACKEND"}) ::unsetenv(name);
        ProgramSessionFixture::TearDown();
    }

    // The services' names, dialled direct, reach nothing.
    void make_direct_connections_fail() {
        ::setenv("ORVANE_TEST_RESOLVE", resolve_host_to(fake_resolve, kDoubaoHost, dead.port()).c_str(), 1);
    }

    // The CONNECT requests the proxy had for `authority`.
    std::vector<std::string> connects_to(const std::string& authority) const {
        std::vector<std::string> heads;
        for (const std::string& head : proxy.request_heads()) {
            if (head.starts_with("CONNECT " + authority + " HTTP/1.1\r\n")) heads.push_back(head);
        }
        return heads;
    }

    void write_settings(const std::string& listen_source) {
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"personal_key\"\n"
                                                              "access_mode_user_selected = true\n"
                                                              "direction = \"zh-en\"\n"
                                                              "mic_source = \"uid:FaultMic.capture\"\n"
                                                              "listen_source = \"" + listen_source + "\"\n"
                                                              "onboarding_complete = true\n";
    }

    // A meeting session started, spoken to and stopped; returns once the program has quit.
    void run_a_meeting(std::size_t sessions) {
        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        ASSERT_NO_FATAL_FAILURE(start_session(run));
        ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao start ") >= sessions; }, 60s))
            << fake->out() << run.err();
        speak();
        // Both directions: the meeting's side is what plays into the meeting bus.
        if (sessions > 1) {
            EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "OrvaneMeetingBus", speech.string()})
                          .status,
                      0);
        }
        ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") >= sessions; }, 60s))
            << fake->out() << run.err();
        control("wait status_text 会话已开始 30000\n" + press_stop() + "quit\n");
        ASSERT_TRUE(run.expect_end(60s));
        last_err = run.err();
        last_out = run.out();
    }

    // The record of the one session: whole, closed, with a reply's caption (of each direction
    // when `both_directions`).
    void expect_one_whole_record(bool both_directions = false) {
        const std::vector<nlohmann::json> records = records_in(config / "Orvane" / "sessions");
        ASSERT_EQ(records.size(), 1u);
        const nlohmann::json& record = records[0];
        bool mine = false;
        bool theirs = false;
        for (const auto& row : record.at("captions")) {
            const bool reply = row.value("original", "").starts_with("fake doubao heard ") &&
                               row.value("translation", "").starts_with("fake doubao says ");
            if (reply && row.value("mine", false)) mine = true;
            if (reply && !row.value("mine", false)) theirs = true;
        }
        EXPECT_TRUE(mine || theirs) << record.dump(2);
        if (both_directions) {
            EXPECT_TRUE(mine && theirs) << record.dump(2);
        }
        EXPECT_FALSE(record.at("ended_at").is_null()) << record.dump(2);
        ASSERT_FALSE(record.at("bills").empty()) << record.dump(2);
        for (const auto& bill : record.at("bills")) EXPECT_TRUE(bill.value("error", nlohmann::json()).is_null()) << record.dump(2);
    }

    test::DeadPort dead{false};
    fakes::FakeConnectProxy proxy;
    std::string fake_resolve;
    std::string last_out;
    std::string last_err;
};

// Both directions of a meeting reach the service by its name through the proxy, each session
// with one CONNECT carrying the proxy's credential; the credential is in nothing the program
// wrote. With NO_PROXY naming the service the proxy sees nothing, and the session still starts.
TEST_F(ProgramProxy, AMeetingInBothDirectionsGoesThroughTheProxyAndNoProxyGoesPastIt) {
    write_settings("meeting-bus");
    make_direct_connections_fail();
    ::setenv("HTTPS_PROXY", ("http://ann:s3cret@127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(run_a_meeting(2));
    EXPECT_TRUE(fake->has("FAKE doubao start source=zh target=en\n")) << fake->out();
    EXPECT_TRUE(fake->has("FAKE doubao start source=en target=zh\n")) << fake->out();
    const std::vector<std::string> heads = connects_to(std::string(kDoubaoHost) + ":443");
    EXPECT_EQ(heads.size(), 2u) << ::testing::PrintToString(proxy.request_heads());
    EXPECT_EQ(heads.size(), proxy.request_heads().size()) << "only the sessions' host is asked for";
    for (const std::string& head : heads) {
        EXPECT_NE(head.find("\r\nProxy-Authorization: Basic YW5uOnMzY3JldA==\r\n"), std::string::npos) << head;
    }
    for (const std::string& text : {last_out, last_err}) {
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        EXPECT_EQ(text.find("YW5uOnMzY3JldA"), std::string::npos) << text;
    }
    ASSERT_NO_FATAL_FAILURE(expect_one_whole_record(true));

    // NO_PROXY names the service: straight to it, and the proxy sees nothing.
    std::filesystem::remove_all(config / "Orvane" / "sessions");
    write_settings("off");
    ::setenv("ORVANE_TEST_RESOLVE", fake_resolve.c_str(), 1);
    ::setenv("NO_PROXY", "example.invalid, .bytedance.com", 1);
    const std::size_t accepted = proxy.connections_accepted();
    const std::size_t replies = count_of(fake->out(), "FAKE doubao reply ");
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    ASSERT_NO_FATAL_FAILURE(start_session(run));
    speak();
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao reply ") > replies; }, 60s))
        << fake->out() << run.err();
    control("wait status_text 会话已开始 30000\n" + press_stop() + "quit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(proxy.connections_accepted(), accepted);
    ASSERT_NO_FATAL_FAILURE(expect_one_whole_record());
}

// No proxy variable at all: the desktop's own setting (GNOME's, in GSettings' key-file store)
// names the proxy, and the session goes through it.
TEST_F(ProgramProxy, TheDesktopsProxySettingAloneIsHonoured) {
    make_direct_connections_fail();
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    const fs::path store = config / "glib-2.0" / "settings";
    fs::create_directories(store);
    std::ofstream(store / "keyfile") << "[system/proxy]\nmode='manual'\nignore-hosts=['localhost', '127.0.0.0/8', '::1']\n"
                                        "[system/proxy/https]\nhost='127.0.0.1'\nport="
                                     << proxy.port() << "\n";
    ASSERT_NO_FATAL_FAILURE(run_a_meeting(1));
    EXPECT_EQ(connects_to(std::string(kDoubaoHost) + ":443").size(), 1u)
        << ::testing::PrintToString(proxy.request_heads());
    ASSERT_NO_FATAL_FAILURE(expect_one_whole_record());
}

// A proxy that asks for credentials, and a SOCKS proxy, end the start with the tunnel's own
// words, in the interface language, as the session's failure; never as the generic network text.
TEST_F(ProgramProxy, ARefusingProxyAndOneOfAnotherKindAreToldInTheirOwnWords) {
    make_direct_connections_fail();
    struct Case {
        const char* name;
        std::string proxy_setting;
        std::string english;
        std::string chinese;
    };
    const std::string http_proxy = proxy.url();
    const Case cases[] = {
        {"a proxy that answers 407", http_proxy, "HTTP proxy refused CONNECT (status 407)",
         "HTTP 代理拒绝了 CONNECT 请求（状态 407）"},
        {"a SOCKS proxy", "socks5://127.0.0.1:" + std::to_string(dead.port()),
         "WebSocket requires an HTTP CONNECT proxy; configure the VPN HTTP/HTTPS proxy",
         "WebSocket 需要 HTTP CONNECT 代理；请配置 VPN 的 HTTP/HTTPS 代理"},
    };
    proxy.set_script(fakes::ProxyScript::refuse(407));
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("HTTPS_PROXY", c.proxy_setting.c_str(), 1);
        const fs::path chinese = daemon->folder() / ("proxy-zh-" + std::to_string(runs));
        const fs::path english = daemon->folder() / ("proxy-en-" + std::to_string(runs));
        ++runs;
        ProgramRun run({});
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        control(press_start() + "wait status_text 连接失败 60000\nprint notice_text\nprint meeting_failure_cause\n" +
                switch_language_to(false) + "dump " + chinese.string() + "\n" + switch_language_to(true) + "dump " +
                english.string() + "\nquit\n");
        ASSERT_TRUE(run.expect_end(90s));
        EXPECT_EQ(printed(run.out(), "notice_text"), "我说：" + c.english) << run.out();
        EXPECT_EQ(printed(run.out(), "meeting_failure_cause"), "0") << "a connection that could not be made";
        const std::vector<std::string> zh = shown_texts(chinese);
        const std::vector<std::string> en = shown_texts(english);
        EXPECT_TRUE(any_contains(zh, c.chinese)) << nlohmann::json(zh).dump();
        EXPECT_FALSE(any_contains(zh, c.english)) << nlohmann::json(zh).dump();
        EXPECT_TRUE(any_contains(en, c.english)) << nlohmann::json(en).dump();
        for (const auto& texts : {zh, en}) {
            EXPECT_FALSE(any_contains(texts, kGenericFailure));
            EXPECT_FALSE(any_contains(texts, "The network dropped"));
        }
        EXPECT_EQ(fake->out().find("FAKE doubao start"), std::string::npos) << "the service was never reached";
    }
    EXPECT_EQ(connects_to(std::string(kDoubaoHost) + ":443").size(), 1u) << "the SOCKS proxy is never contacted";
}

// The account service reached by its name only through the proxy: the stored sign-in's refresh
// and the account's profile both go through it, and the window is signed in.
TEST_F(ProgramProxy, TheSignInAndTheAccountsRequestsGoThroughTheProxy) {
    const std::string host = "account.proxy.test";
    fakes::FakeAccountService account(
        fakes::FakeAccountServiceOptions{.folder = daemon->folder() / "fake", .extra_hosts = {host}});
    auto routes = fakes::parse_fake_routes(R"({
      "POST /v1/auth/refresh": [{"status": 200, "json": {"access_token": "proxy-access", "refresh_token": "proxy-refresh",
                                                          "expires_in_seconds": 3600}}],
      "GET /v1/me": [{"status": 200, "json": {
        "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
        "user": {"id": "proxy-user", "display_name": "Proxy User", "login_methods": ["sms"]},
        "device_session_id": "proxy-device-session",
        "wallet": {"currency": "CNY", "balance_micro": 100000000, "reserved_micro": 0, "debt_micro": 0,
                   "available_micro": 100000000},
        "service_price": {"version": "fake-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}}]
    })");
    ASSERT_TRUE(routes) << routes.error();
    account.set_routes(*routes);
    std::mutex mutex;
    std::vector<std::string> seen;
    account.on_request([&](const fakes::RecordedRequest& request) {
        std::lock_guard lock(mutex);
        seen.push_back(request.method + " " + request.path());
    });
    const std::string authority = host + ":" + std::to_string(account.port());
    proxy.route(authority, account.port());
    ::setenv("ORVANE_SERVER_URL", ("https://" + authority).c_str(), 1);
    ::setenv("HTTPS_PROXY", proxy.url().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(store_login("proxy-refresh-token"));

    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\nprint signed_in\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    EXPECT_EQ(printed(run.out(), "signed_in"), "true") << run.out() << run.err();
    {
        std::lock_guard lock(mutex);
        EXPECT_NE(std::find(seen.begin(), seen.end(), "POST /v1/auth/refresh"), seen.end()) << ::testing::PrintToString(seen);
        EXPECT_NE(std::find(seen.begin(), seen.end(), "GET /v1/me"), seen.end()) << ::testing::PrintToString(seen);
    }
    EXPECT_GE(connects_to(authority).size(), 2u) << ::testing::PrintToString(proxy.request_heads());
    EXPECT_EQ(fake->out().find("FAKE account"), std::string::npos) << "the loopback account service was not asked";
}

// A venue session with two outputs on two hall speakers, its service reached only through the
// proxy: one CONNECT per output, captions on the page and in the record.
struct ProgramVenueProxy : ProgramWithFakes {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        const auto setup = fs::path(orvane::build_paths::orvane_program).parent_path() / "orvane-driver-setup";
        const auto installed = fakes::run_command({setup.string()});
        ASSERT_EQ(installed.status, 0) << installed.ending;
        for (const auto& [sink, name] : {std::pair<std::string, std::string>{"HallSpeakers", "Hall Speakers"},
                                         {"HallAnnex", "Hall Annex"}}) {
            ASSERT_TRUE(daemon->add_sink(sink, name));
        }
        ASSERT_EQ(daemon->pactl({"set-default-sink", "HallSpeakers"}).status, 0);
        ASSERT_TRUE(daemon->add_microphone("HallMic", "Hall Mic"));
        config = use_program_environment(daemon->folder(), "venue-proxy-doubao-key");
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"personal_key\"\n"
                                                              "access_mode_user_selected = true\n"
                                                              "listen_source = \"off\"\n"
                                                              "onboarding_complete = true\n"
                                                              "[venue]\n"
                                                              "input = \"uid:HallMic.capture\"\n"
                                                              "output = \"uid:HallSpeakers\"\n"
                                                              "provider = \"doubao\"\n"
                                                              "source_language = \"zh\"\n"
                                                              "target_language = \"en\"\n"
                                                              "multi_output = true\n"
                                                              "[[venue.additional_outputs]]\n"
                                                              "output = \"uid:HallAnnex\"\n"
                                                              "target_language = \"en\"\n";
        ASSERT_NO_FATAL_FAILURE(start_fakes("venue-proxy-refresh-token", "欢迎各位来到今天的发布会，我们先介绍新产品。"));
        const std::string resolve = fake->value_of("ORVANE_TEST_RESOLVE");
        proxy.route_resolved(resolve);
        ::setenv("ORVANE_TEST_RESOLVE", resolve_host_to(resolve, kDoubaoHost, dead.port()).c_str(), 1);
        ::setenv("HTTPS_PROXY", proxy.url().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("HTTPS_PROXY");
        ProgramWithFakes::TearDown();
    }

    test::DeadPort dead{false};
    fakes::FakeConnectProxy proxy;
};

TEST_F(ProgramVenueProxy, BothOutputsGoThroughTheProxyAndTheirCaptionsCome) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\n" + press("Venue interpretation") +
            "wait active_mode 2 10000\nwait venue_can_start true 30000\n" + press("Start interpretation") +
            "wait venue_state 2 30000\nprint venue_state\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_state=2\n")) << run.out() << run.err();
    ASSERT_TRUE(test::wait_until([&] { return count_of(fake->out(), "FAKE doubao start source=zh target=en\n") >= 2; }, 60s))
        << fake->out() << run.err();
    EXPECT_EQ(fakes::run_command({"paplay", "-s", daemon->server(), "-d", "HallMic", speech.string()}).status, 0);
    std::string rows;
    ASSERT_TRUE(test::wait_until(
        [&] {
            rows = print_next(run, [this](const std::string& text) { control(text); }, "venue_caption_rows").value_or("");
            return rows.find("fake doubao says ") != std::string::npos;
        },
        60s))
        << rows << fake->out() << run.err();
    control(press("Stop") + "wait venue_can_start true 20000\nprint venue_running\n");
    ASSERT_TRUE(run.wait_out("ORVANE_TEST venue_running=false\n")) << run.out() << run.err();
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));

    std::size_t connects = 0;
    for (const std::string& head : proxy.request_heads()) {
        connects += head.starts_with(std::string("CONNECT ") + kDoubaoHost + ":443 HTTP/1.1\r\n") ? 1 : 0;
    }
    EXPECT_EQ(connects, 2u) << ::testing::PrintToString(proxy.request_heads());
    EXPECT_EQ(connects, proxy.request_heads().size());
    std::string records;
    for (const nlohmann::json& record : records_in(config / "Orvane" / "sessions")) records += record.dump();
    EXPECT_NE(records.find("fake doubao says "), std::string::npos) << records;
    EXPECT_EQ(records.find(kGenericFailure), std::string::npos) << records;
}

}  // namespace
}  // namespace orvane
