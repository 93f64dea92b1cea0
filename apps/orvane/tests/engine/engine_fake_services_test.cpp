// The engine loop against the orvane-fake-services program in its all-services mode, once per
// service: the program's three set-up lines configure the TLS connection as they configure the
// real program, a second of speech brings "FAKE <service> reply 1" with its tone and texts, and
// the exit closes the session and files the bill. The managed path: each service's session
// through the node's relay, which the program's "relay-close" line ends with the node's reason.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_thread.hpp"
#include "engine_loop_test_support.hpp"
#include "fake_services_program.hpp"
#include "orvane/core/async.hpp"
#include "orvane/core/net/http_client.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/providers/session.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls through the shared helper with a 30 s default limit: the program and the engine thread run
// beside the test, so their effects have to be waited for.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    return testing::eventually(condition, limit);
}
using testing::speech_block;

using test::FakeServicesProgram;

struct ServiceCase {
    ProviderKind kind;
    const char* name;
    // The program's start line without its line break; the tests add "\n", so a longer line with
    // the same beginning does not match.
    const char* start_line;
};

// GoogleTest finds this through the type's namespace and prints the service's name for a failing
// case, where it would otherwise dump the struct's bytes.
void PrintTo(const ServiceCase& service, std::ostream* out) { *out << service.name; }

class EngineLoopWithFakeServicesProgram : public ::testing::TestWithParam<ServiceCase> {};

// Runs the engine loop on its own thread and on real time against the separate program, so the
// checks wait for a printed line, queued audio or a posted caption before the next step. The order
// matters: ready, the set-up values, the start, the speech, the reply, and the exit last, because
// the bill comes with the closing of the session.
TEST_P(EngineLoopWithFakeServicesProgram, ASecondOfSpeechBringsTheReplyAndTheExitFilesTheBill) {
    const ServiceCase& service = GetParam();
    const std::string name = service.name;
    testing::TempDir dir;
    FakeServicesProgram fake(dir.path());
    // The set-up values are parsed from the program's output, so they are taken only after it has
    // printed the ready line.
    ASSERT_TRUE(eventually([&] { return fake.has("\nready\n"); })) << fake.out();
    ::setenv("ORVANE_TEST_RESOLVE", fake.value_of("ORVANE_TEST_RESOLVE").c_str(), 1);
    ::setenv("ORVANE_EXTRA_CA_FILE", fake.value_of("ORVANE_EXTRA_CA_FILE").c_str(), 1);
    // The configuration is taken from the environment while both variables are set; they are
    // removed straight after so that no later test inherits them.
    auto tls = net::TlsClientConfig::from_environment();
    ::unsetenv("ORVANE_TEST_RESOLVE");
    ::unsetenv("ORVANE_EXTRA_CA_FILE");
    // Checked after the variables are gone, because a failing ASSERT returns from the test at
    // once.
    ASSERT_TRUE(tls.has_value()) << tls.error().display();
    EXPECT_TRUE(fake.value_of("ORVANE_SERVER_URL").starts_with("https://127.0.0.1:")) << fake.out();

    testing::EngineLoopFixture f;
    ProviderKeys keys;
    keys.key(service.kind) = name + "-key";
    f.provider_keys = std::make_shared<Guarded<ProviderKeys>>(keys);
    const std::string record = f.begin_meeting_record(dir, name);
    f.speak_queue->configure_output(48000, 2);
    f.speak_queue->set_fill_limit(0);
    EngineLoopInputs inputs = f.make_inputs();
    // The fixture's own clock moves when a test advances it; the thread and the program run in
    // real time and need the system clock.
    inputs.clock = system_engine_clock();
    const SessionNetwork network{std::move(*tls), nullptr, {}};
    inputs.services.open_provider_session = [network](ProviderKind kind, const ProviderKeys& keys,
                                                      const SessionOptions& options) {
        return open_provider_session(kind, keys, options, network);
    };
    inputs.services.account_watch = nullptr;
    auto completion = make_channel<std::monostate>(1);
    // Detached, so a failing ASSERT can leave the test without destroying a joinable thread, which
    // would end the process; the completion channel tells when the loop has ended.
    start_engine_thread(std::move(inputs), completion.sender).detach();

    f.start_direction(Direction::Speak, service.kind);
    ASSERT_TRUE(eventually([&] { return fake.has(std::string(service.start_line) + "\n"); })) << fake.out();
    for (std::size_t i = 0; i < 75; ++i) {
        // A full microphone channel refuses a block until the loop takes one out, hence the retry.
        // Each attempt builds block i again, so a refused attempt loses nothing and the order
        // holds.
        ASSERT_TRUE(eventually([&] { return f.microphone.sender.try_send(speech_block(i)).has_value(); }));
    }
    ASSERT_TRUE(eventually([&] { return fake.has("FAKE " + name + " reply 1\n"); })) << fake.out();
    EXPECT_TRUE(eventually([&] { return f.speak_queue->pushed() > 0; })) << "the reply's tone is queued";
    EXPECT_TRUE(eventually([&] {
        // The loop posts window updates instead of making them, so each round of the wait has to
        // run the posted steps before it looks at the newest captions.
        f.deliver();
        return !f.window.live_captions.empty() && !f.window.live_captions.back().rows.empty() &&
               f.window.live_captions.back().rows[0].translation == "fake " + name + " says 1";
    })) << "the reply's texts reach the window";

    f.shutdown.sender.send(true);
    // The archive is read only after the loop has ended, since the bill is filed during its
    // closing work.
    ASSERT_TRUE(completion.receiver.receive_for(20s).has_value()) << "the loop ends";
    EXPECT_TRUE(eventually([&] { return fake.has("FAKE " + name + " close\n"); })) << fake.out();
    auto archive = lock_archive(*f.archive);
    const Session* session = archive->find(record);
    ASSERT_NE(session, nullptr);
    // One stream was opened, so there is one bill; it is marked personal_api because the session
    // ran on the key put into provider_keys.
    ASSERT_EQ(session->bills.size(), 1u);
    EXPECT_TRUE(session->bills[0].personal_api);
    ASSERT_FALSE(session->captions.empty());
    EXPECT_EQ(session->captions[0].original, "fake " + name + " heard 1");
    EXPECT_EQ(session->captions[0].translation, "fake " + name + " says 1");
}

INSTANTIATE_TEST_SUITE_P(
    EachService, EngineLoopWithFakeServicesProgram,
    ::testing::Values(ServiceCase{ProviderKind::DoubaoAst, "doubao", "FAKE doubao start source=zh target=en"},
                      ServiceCase{ProviderKind::GeminiLiveTranslate, "gemini", "FAKE gemini start target=en"},
                      ServiceCase{ProviderKind::OpenAiTranslate, "openai", "FAKE openai start target=en"},
                      ServiceCase{ProviderKind::QwenLiveTranslate, "qwen", "FAKE qwen start target=en"}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// The client configuration the program's set-up lines give.
net::TlsClientConfig program_tls(const FakeServicesProgram& fake) {
    ::setenv("ORVANE_TEST_RESOLVE", fake.value_of("ORVANE_TEST_RESOLVE").c_str(), 1);
    ::setenv("ORVANE_EXTRA_CA_FILE", fake.value_of("ORVANE_EXTRA_CA_FILE").c_str(), 1);
    // Read between the setting and the removal of the variables, and checked only afterwards, so a
    // failure thrown below leaves neither of them set.
    auto tls = net::TlsClientConfig::from_environment();
    ::unsetenv("ORVANE_TEST_RESOLVE");
    ::unsetenv("ORVANE_EXTRA_CA_FILE");
    // An ASSERT works only in a function that returns void; an exception does the same job here,
    // as GoogleTest turns it into a failure of the test.
    if (!tls) throw std::runtime_error(tls.error().display());
    return std::move(*tls);
}

class ManagedPathOfTheFakeServicesProgram : public ::testing::TestWithParam<ServiceCase> {};

// A signed-in session as the program opens it: the node's relay on the node's own host carries
// it to the service, and "relay-close INSUFFICIENT_BALANCE" ends it with the balance's text,
// told as the service's word on the end, not as a connection that broke.
TEST_P(ManagedPathOfTheFakeServicesProgram, TheRelayCarriesTheSessionUntilTheNodeEndsItForTheBalance) {
    const ServiceCase& service = GetParam();
    const std::string name = service.name;
    testing::TempDir dir;
    FakeServicesProgram fake(dir.path());
    ASSERT_TRUE(eventually([&] { return fake.has("\nready\n"); })) << fake.out();
    SessionOptions options;
    options.relay = RelayOptions{.url = "wss://account.orvane.example/v1/proxy/" + name + "/realtime",
                                 .access_token = "fake-access",
                                 .session_run = std::nullopt,
                                 .mode = "meeting",
                                 .direction = Direction::Listen};
    // The keys are empty: with a relay in the options, the session connects to the relay's address
    // with the access token.
    auto session = open_provider_session(service.kind, ProviderKeys{}, options, SessionNetwork{program_tls(fake), nullptr, {}});
    auto events = make_channel<ProviderEvent>(64);
    IoThread engine("orvane-test-engine");
    StartRequest request{.target_language = "en", .source_language = std::string("zh"), .mixed_zh_en = false};
    auto started = boost::asio::co_spawn(engine.executor(), session->start(request, events.sender), boost::asio::use_future);
    // Calling get at once would block for as long as the start hangs; the bounded wait turns a
    // hang into a failure.
    ASSERT_EQ(started.wait_for(60s), std::future_status::ready);
    auto format = started.get();
    ASSERT_TRUE(format.has_value()) << format.error().display() << "\n" << fake.out();
    // The program repeats what the relay was told: Direction::Listen and "meeting" appear as
    // direction=listen mode=meeting. The service's own start line shows that the relay has passed
    // the request on.
    EXPECT_TRUE(eventually([&] { return fake.has("FAKE relay " + name + " direction=listen mode=meeting\n"); }))
        << fake.out();
    ASSERT_TRUE(eventually([&] { return fake.has(std::string(service.start_line) + "\n"); })) << fake.out();

    ASSERT_TRUE(fake.tell("relay-close INSUFFICIENT_BALANCE"));
    // sessions=1 says that the close reached one open relay session, this one; with none open the
    // same command reports sessions=0.
    ASSERT_TRUE(eventually([&] { return fake.has("FAKE relay-close INSUFFICIENT_BALANCE sessions=1\n"); })) << fake.out();
    std::optional<ProviderEvent::Error> ended;
    // Other events that came before the end are skipped until the first error. A closed or ended
    // event fails the test, because the node's reason would then be lost and the end would look
    // like a plain close.
    while (!ended) {
        auto event = events.receiver.receive_for(60s);
        ASSERT_TRUE(event.has_value()) << "the session ends with an error event\n" << fake.out();
        ASSERT_FALSE(event->get_if<ProviderEvent::Closed>() || event->get_if<ProviderEvent::Ended>()) << event->describe();
        if (const auto* error = event->get_if<ProviderEvent::Error>()) ended = *error;
    }
    EXPECT_EQ(ended->text, "余额不足，翻译已停止，请充值后重试");
    // The node's close comes over a working connection, so it is not a lost one, and the spent
    // balance has its own field that a caller can test instead of the Chinese text.
    EXPECT_FALSE(ended->connection_lost);
    EXPECT_TRUE(ended->balance_spent) << "told by the close reason, not by its words";
    session->mark_closing();
}

INSTANTIATE_TEST_SUITE_P(
    EachService, ManagedPathOfTheFakeServicesProgram,
    ::testing::Values(ServiceCase{ProviderKind::DoubaoAst, "doubao", "FAKE doubao start source=zh target=en"},
                      ServiceCase{ProviderKind::GeminiLiveTranslate, "gemini", "FAKE gemini start target=en"},
                      ServiceCase{ProviderKind::OpenAiTranslate, "openai", "FAKE openai start target=en"},
                      ServiceCase{ProviderKind::QwenLiveTranslate, "qwen", "FAKE qwen start target=en"}),
    [](const ::testing::TestParamInfo<ServiceCase>& info) { return std::string(info.param.name); });

// What the account service says of the managed path: the node list names the nodes on hosts the
// set-up lines resolve to the program, the profile has a balance, a price and a reserve window
// that a "routes" line changes, and the relay refuses an upgrade without a sign-in.
TEST(ManagedPathOfTheFakeServicesProgramAccount, NodesBalanceAndPriceAreServedAndARoutesLineChangesThem) {
    testing::TempDir dir;
    FakeServicesProgram fake(dir.path());
    ASSERT_TRUE(eventually([&] { return fake.has("\nready\n"); })) << fake.out();
    const net::TlsClientConfig tls = program_tls(fake);
    const auto get = [&](const std::string& url) {
        auto answer = fakes::run_blocking(net::http_request(tls, net::HttpRequest{.method = "GET", .url = url, .headers = {}, .body = ""}));
        if (!answer) throw std::runtime_error(url + ": " + answer.error().display());
        return nlohmann::json::parse(answer->body);
    };
    const std::string origin = fake.value_of("ORVANE_SERVER_URL");
    const nlohmann::json nodes = get(origin + "/v1/service-nodes");
    ASSERT_EQ(nodes.at("nodes").size(), 2u) << nodes.dump();
    EXPECT_EQ(nodes.at("preferred_node"), "sg-1");
    for (const nlohmann::json& node : nodes.at("nodes")) {
        const std::string node_origin = node.at("origin");
        const nlohmann::json probe = get(node_origin + "/v1/node-probe?provider=doubao&mode=meeting");
        // The id answered must be the one listed with that origin, so a name that led to the wrong
        // node would be noticed.
        EXPECT_EQ(probe.at("node_id"), node.at("node_id")) << node_origin << " is reached and answers for its node";
    }
    const nlohmann::json me = get(origin + "/v1/me");
    EXPECT_EQ(me.at("wallet").at("available_micro"), 100000000);
    EXPECT_EQ(me.at("model_prices").at("doubao").at("micro_per_minute_per_stream"), 1000);
    EXPECT_EQ(me.at("reserve_window_ms"), 60000);

    // A copy of the served profile with just the two amounts set to 0, so the prices and the other
    // fields keep their form.
    nlohmann::json spent = me;
    spent["wallet"]["balance_micro"] = 0;
    spent["wallet"]["available_micro"] = 0;
    const auto routes = dir.path() / "spent.json";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // program is told to read the file.
    std::ofstream(routes) << nlohmann::json{{"GET /v1/me", {{{"status", 200}, {"json", spent}}}}}.dump();
    ASSERT_TRUE(fake.tell("routes " + routes.string()));
    // The program confirms the change with this line; a request sent earlier could still get the
    // old balance.
    ASSERT_TRUE(eventually([&] { return fake.has("FAKE routes " + routes.string() + "\n"); })) << fake.out();
    EXPECT_EQ(get(origin + "/v1/me").at("wallet").at("available_micro"), 0);
    // The defaults, written beside the CA as a routes file, bring the balance back.
    const auto defaults = dir.path() / "default-account-routes.json";
    ASSERT_TRUE(fake.tell("routes " + defaults.string()));
    ASSERT_TRUE(eventually([&] { return fake.has("FAKE routes " + defaults.string() + "\n"); })) << fake.out();
    EXPECT_EQ(get(origin + "/v1/me").at("wallet").at("available_micro"), 100000000);

    // The upgrade names a mode but carries no access token, so the relay answers with HTTP 401 and
    // a JSON body instead of opening a socket.
    auto refused = fakes::run_blocking(net::WsClient::connect(
        tls, net::WsConnectRequest{"wss://account.orvane.example/v1/proxy/doubao/realtime", {{"X-Orvane-Mode", "meeting"}}}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().http_status, 401);
    EXPECT_EQ(refused.error().body, R"({"code":"UNAUTHORIZED"})");
    ASSERT_TRUE(fake.tell("relay-close INSUFFICIENT_BALANCE"));
    // The refused upgrade left no relay session behind, so the close finds 0 to end.
    EXPECT_TRUE(eventually([&] { return fake.has("FAKE relay-close INSUFFICIENT_BALANCE sessions=0\n"); })) << fake.out();
}

// Fakes started together with one folder that does not exist yet: it is created, both use one
// CA, and a client trusting that CA reaches both.
TEST(FakeServicesProgramFolder, FakesStartedTogetherCreateTheFolderAndShareOneCa) {
    testing::TempDir dir;
    // Two missing levels, so the parent has to be created as well.
    const auto shared = dir.path() / "not" / "yet";
    FakeServicesProgram first(shared);
    FakeServicesProgram second(shared);
    ASSERT_TRUE(eventually([&] { return first.has("\nready\n") && second.has("\nready\n"); }))
        << first.out() << second.out();
    const std::string ca = first.value_of("ORVANE_EXTRA_CA_FILE");
    EXPECT_EQ(ca, second.value_of("ORVANE_EXTRA_CA_FILE"));
    // With the system roots off, the shared CA is the sole trust anchor, so an answer from each
    // program shows that its certificate comes from that CA.
    auto tls = net::TlsClientConfig::create(
        net::TlsClientOptions{.system_roots = false, .extra_ca_files = {ca}, .resolve_overrides = {}});
    ASSERT_TRUE(tls.has_value()) << tls.error().display();
    for (const FakeServicesProgram* fake : {&first, &second}) {
        const std::string url = fake->value_of("ORVANE_SERVER_URL") + "/health/ready";
        auto answer = fakes::run_blocking(
            net::http_request(*tls, net::HttpRequest{.method = "GET", .url = url, .headers = {}, .body = ""}));
        ASSERT_TRUE(answer.has_value()) << url << ": " << answer.error().display();
        EXPECT_EQ(answer->status, 200u);
    }
}

}  // namespace
}  // namespace orvane
