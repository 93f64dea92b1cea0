// The session account watch in the real program: a managed Doubao session through the node's
// relay, against the fake account service on 127.0.0.1, keeps being checked once a minute. When
// the service stops accepting the sign-in (its profile answers 401), the next check stops the
// session with the sign-in check's text, and the service's session is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvane/test/build_paths.hpp"
#include "orvane/fakes/fake_account_service.hpp"
#include "orvane/fakes/fake_doubao.hpp"
#include "orvane/fakes/fake_relay.hpp"
#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_translation.hpp"
#include "program_run_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using Clock = std::chrono::steady_clock;

// The same key names the profile route in kRoutes, so the answers the test sets under it later
// apply to the route the program already used to sign in.
constexpr char kMeRoute[] = "GET /v1/me";
// The node's origin in kRoutes, the fake service's options and the resolve entry must all carry
// this one name. Changed here alone, the origin would name a host that the resolve entry does not
// cover.
constexpr char kOfficialHost[] = "account.orvane.example";

// A signed-in account with money and a Doubao price; the node list names node "sg-1" alone,
// which the account service itself serves (its official host resolves to the fake).
constexpr char kRoutes[] = R"({
  "POST /v1/auth/refresh": [{"status": 200, "json": {"access_token": "watch-access", "refresh_token": "watch-refresh",
                                                      "expires_in_seconds": 3600}}],
  "GET /v1/me": [{"status": 200, "json": {
    "api_version": 1, "minimum_client_version": "0.1.0", "reserve_window_ms": 60000, "billing_unit": "per_minute",
    "user": {"id": "watch-user", "display_name": "Watch User", "login_methods": ["sms"]},
    "device_session_id": "watch-device-session",
    "wallet": {"currency": "CNY", "balance_micro": 100000000, "reserved_micro": 0, "debt_micro": 0,
               "available_micro": 100000000},
    "service_price": {"version": "w-1", "currency": "CNY", "micro_per_minute_per_stream": 1000},
    "model_prices": {"doubao": {"version": "w-1", "currency": "CNY", "micro_per_minute_per_stream": 1000}}}}],
  "GET /v1/service-nodes": [{"status": 200, "json": {
    "api_version": 1, "ttl_seconds": 60, "preferred_node": "sg-1", "reason": "geo", "geoip_attribution": "",
    "nodes": [{"node_id": "sg-1", "origin": "https://account.orvane.example"}]}}]
})";

// Holds everything the program under test talks to: a sound server, the account service with the
// relay on its server, and the Doubao fake behind the relay. SetUp passes their locations through
// the environment, so a ProgramRun must be created after it.
struct ProgramAccountWatch : ::testing::Test {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        // Takes ownership out of the result, which is why the check above has to stop SetUp first
        // on a failed start.
        daemon = std::move(*started);
        ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::speak()));
        ASSERT_TRUE(daemon->add_cable(fakes::CableSpec::listen()));
        ASSERT_TRUE(daemon->add_microphone("WatchMic", "Watch Mic"));

        config = daemon->folder() / "config";
        // An ofstream creates the file but not its folders, so they must exist before the settings
        // are written.
        std::filesystem::create_directories(config / "Orvane");
        // The temporary stream closes at the end of this statement, so the settings are on disk
        // before any program starts. The mic_source value refers to the WatchMic microphone added
        // above.
        std::ofstream(config / "Orvane" / "settings.toml") << "provider = \"doubao\"\n"
                                                              "access_mode = \"managed\"\n"
                                                              "direction = \"zh-en\"\n"
                                                              "mic_source = \"uid:WatchMic.capture\"\n"
                                                              "listen_source = \"off\"\n"
                                                              "onboarding_complete = true\n"
                                                           << kStoredCableRoutes;

        std::filesystem::create_directories(daemon->folder() / "pki");
        service.emplace(fakes::FakeAccountServiceOptions{daemon->folder() / "pki", {kOfficialHost}, "sg-1"});
        auto routes = fakes::parse_fake_routes(kRoutes);
        ASSERT_TRUE(routes) << routes.error();
        service->set_routes(*routes);
        doubao.emplace(doubao_server, fakes::FakeServiceKind::Doubao,
                       fakes::FakeTranslationOptions{.report = [this](const std::string& line) {
                           // Called on the fake's own thread while the test reads the lines, hence
                           // the lock.
                           std::lock_guard lock(mutex);
                           service_lines.push_back(line);
                       }});
        // The relay is attached to the account service's server, so the node's origin and the
        // account routes share one port. Sessions for "doubao" go on from there to the Doubao
        // fake.
        relay.emplace(service->server(), std::map<std::string, std::string>{
                                             {"doubao", doubao_server.url("ws", fakes::kDoubaoTranslatePath)}});

        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (daemon->folder() / "data").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORVANE_SERVER_URL", service->origin().c_str(), 1);
        ::setenv("ORVANE_EXTRA_CA_FILE", service->ca_file().c_str(), 1);
        // The node's https origin gives no port, which means 443. With the service on port 40123,
        // for example, the entry maps account.orvane.example:443 to 40123 on the loopback address.
        const std::string resolve = std::string(kOfficialHost) + ":443=127.0.0.1:" + std::to_string(service->port());
        ::setenv("ORVANE_TEST_RESOLVE", resolve.c_str(), 1);
        for (const char* name : {"ORVANE_AUDIO_HOST", "APPDATA", "USERPROFILE"}) ::unsetenv(name);
        forget_personal_keys();
        // The sign-in is stored by a separate run of the program. It comes after the setenv calls
        // so that both runs use the same data and configuration folders.
        const auto stored = fakes::run_command({orvane::build_paths::dev_program, "account", "store-login", "watch-refresh-token"});
        ASSERT_EQ(stored.status, 0) << stored.ending << "\n" << stored.out;

        fifo = (daemon->folder() / "control").string();
        // mkfifo fails if the path already exists, so nothing may create this file earlier.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ::setenv("ORVANE_TEST_CONTROL", fifo.c_str(), 1);
    }
    // GoogleTest runs this even after a fatal failure in SetUp, and unsetting a name that was
    // never set does no harm. The fakes are still alive here, as members are destroyed afterwards.
    void TearDown() override {
        for (const char* name : {"ORVANE_TEST_CONTROL", "ORVANE_TEST_RESOLVE", "ORVANE_EXTRA_CA_FILE",
                                 "ORVANE_SERVER_URL", "XDG_DATA_HOME"}) {
            ::unsetenv(name);
        }
    }

    void control(const std::string& commands) {
        // An empty string means the commands were delivered; any other text is shown as the
        // failure, and the test continues.
        EXPECT_EQ(orvane::test::send_to_fifo(fifo, commands, std::chrono::seconds(60)), "");
    }
    // Compares whole lines, not parts of them, so the text must match the report exactly and
    // without a newline.
    bool service_said(const std::string& line) {
        std::lock_guard lock(mutex);
        return std::find(service_lines.begin(), service_lines.end(), line) != service_lines.end();
    }

    // Declared before the services: the translation fake's thread reports into them until the
    // fake is gone.
    std::mutex mutex;
    std::vector<std::string> service_lines;
    // Its folder holds the settings, the pki files and the control FIFO, so it is declared ahead
    // of the services and outlives them.
    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
    std::string fifo;
    std::optional<fakes::FakeAccountService> service;
    fakes::FakeServer doubao_server;
    std::optional<fakes::FakeTranslationService> doubao;
    // Built on the account service's server, so it is declared last and destroyed first.
    std::optional<fakes::FakeRelay> relay;
};

TEST_F(ProgramAccountWatch, ARevokedSignInStopsTheManagedSessionAtTheNextMinuteCheck) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    // The window's start with the Orvane service: "connecting", then the start button's handler.
    control("wait signed_in true 30000\nprint account_service_available\n" + press_start() +
            "wait status_text 会话已开始 60000\nprint status_text\n");
    ASSERT_TRUE(run.wait_out("ORVANE_CMD Speak DoubaoAst route=Live\n")) << run.out() << run.err();
    const Clock::time_point session_built = Clock::now();
    EXPECT_NE(run.out().find("ORVANE_TEST account_service_available=true\n"), std::string::npos) << run.out();
    ASSERT_TRUE(run.wait_out("ORVANE_TEST status_text=会话已开始\n")) << run.out() << run.err();
    ASSERT_EQ(relay->upgrades().size(), 1u) << "the session runs through the node's relay";
    // The languages follow from direction "zh-en" in the settings. Waiting for this line ensures
    // that the session is open at the service before the sign-in is revoked.
    ASSERT_TRUE(test::wait_until([&] { return service_said("FAKE doubao start source=zh target=en"); }, 30s))
        << run.err();

    // The service no longer accepts this sign-in: every profile answer is now 401.
    service->set_answers(kMeRoute, {fakes::FakeAnswer::json(401, R"({"code":"UNAUTHORIZED","message":"revoked"})")});
    const Clock::time_point revoked = Clock::now();
    control("wait status_text 访问校验失败 100000\nprint status_text\nprint notice_text\nprint translating\n");
    // The translating value is printed last and nowhere earlier in this test, so once it appears
    // the status and notice lines are in the output too.
    ASSERT_TRUE(test::wait_until([&] { return count_of(run.out(), "ORVANE_TEST translating=") > 0; }, 100s))
        << run.out() << run.err();
    const Clock::time_point stopped = Clock::now();
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_TEST status_text=访问校验失败\n"), std::string::npos) << out;
    // No newline ends this pattern, because the notice may go on with a detail after the colon.
    EXPECT_NE(out.find("ORVANE_TEST notice_text=登录状态校验失败，翻译已停止："), std::string::npos) << out;
    EXPECT_NE(out.find("ORVANE_TEST translating=false\n"), std::string::npos) << out;
    // The minute's check found it, not the start: the session ran about a minute in all.
    EXPECT_GE(stopped - session_built, 50s);
    // A revocation just after a check waits nearly 60 s for the next one, which leaves about 20 s
    // for the stop and the printing. If it comes 3 s into the session, a stop at 60 s gives 57 s
    // here and passes both bounds, while a stop at 5 s would fail the lower one.
    EXPECT_LE(stopped - revoked, 80s);
    // The stop ends the service's session too.
    EXPECT_TRUE(test::wait_until([&] { return service_said("FAKE doubao close"); }, 30s)) << run.err();

    // The check has already stopped the session, so quit needs no press of the stop button before
    // it.
    control("quit\n");
    ASSERT_TRUE(run.expect_end(30s));
}

}  // namespace
}  // namespace orvane
