// The engine loop against the orvane-fake-services program in its all-services mode, once per
// service: the program's three set-up lines configure the TLS connection as they configure the
// real program, a second of speech brings "FAKE <service> reply 1" with its tone and texts, and
// the exit closes the session and files the bill.
#include <unistd.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine_thread.hpp"
#include "engine_loop_test_support.hpp"
#include "fake_services_program.hpp"
#include "orvane/core/net/http_client.hpp"
#include "orvane/fakes/run.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
    return testing::eventually(condition, limit);
}
using testing::speech_block;

using test::FakeServicesProgram;

struct ServiceCase {
    ProviderKind kind;
    const char* name;
    const char* start_line;
};

void PrintTo(const ServiceCase& service, std::ostream* out) { *out << service.name; }

class EngineLoopWithFakeServicesProgram : public ::testing::TestWithParam<ServiceCase> {};

TEST_P(EngineLoopWithFakeServicesProgram, ASecondOfSpeechBringsTheReplyAndTheExitFilesTheBill) {
    const ServiceCase& service = GetParam();
    const std::string name = service.name;
    testing::TempDir dir;
    FakeServicesProgram fake(dir.path());
    ASSERT_TRUE(eventually([&] { return fake.has("\nready\n"); })) << fake.out();
    ::setenv("ORVANE_TEST_RESOLVE", fake.value_of("ORVANE_TEST_RESOLVE").c_str(), 1);
    ::setenv("ORVANE_EXTRA_CA_FILE", fake.value_of("ORVANE_EXTRA_CA_FILE").c_str(), 1);
    auto tls = net::TlsClientConfig::from_environment();
    ::unsetenv("ORVANE_TEST_RESOLVE");
    ::unsetenv("ORVANE_EXTRA_CA_FILE");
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
    inputs.clock = system_engine_clock();
    const SessionNetwork network{std::move(*tls), nullptr, {}};
    inputs.services.open_provider_session = [network](ProviderKind kind, const ProviderKeys& keys,
                                                      const SessionOptions& options) {
        return open_provider_session(kind, keys, options, network);
    };
    inputs.services.account_watch = nullptr;
    auto completion = make_channel<std::monostate>(1);
    start_engine_thread(std::move(inputs), completion.sender).detach();

    f.start_direction(Direction::Speak, service.kind);
    ASSERT_TRUE(eventually([&] { return fake.has(std::string(service.start_line) + "\n"); })) << fake.out();
    for (std::size_t i = 0; i < 75; ++i) {
        ASSERT_TRUE(eventually([&] { return f.microphone.sender.try_send(speech_block(i)).has_value(); }));
    }
    ASSERT_TRUE(eventually([&] { return fake.has("FAKE " + name + " reply 1\n"); })) << fake.out();
    EXPECT_TRUE(eventually([&] { return f.speak_queue->pushed() > 0; })) << "the reply's tone is queued";
    EXPECT_TRUE(eventually([&] {
        f.deliver();
        return !f.window.live_captions.empty() && !f.window.live_captions.back().rows.empty() &&
               f.window.live_captions.back().rows[0].translation == "fake " + name + " says 1";
    })) << "the reply's texts reach the window";

    f.shutdown.sender.send(true);
    ASSERT_TRUE(completion.receiver.receive_for(20s).has_value()) << "the loop ends";
    EXPECT_TRUE(eventually([&] { return fake.has("FAKE " + name + " close\n"); })) << fake.out();
    auto archive = lock_archive(*f.archive);
    const Session* session = archive->find(record);
    ASSERT_NE(session, nullptr);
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

// Fakes started together with one folder that does not exist yet: it is created, both use one
// CA, and a client trusting that CA reaches both.
TEST(FakeServicesProgramFolder, FakesStartedTogetherCreateTheFolderAndShareOneCa) {
    testing::TempDir dir;
    const auto shared = dir.path() / "not" / "yet";
    FakeServicesProgram first(shared);
    FakeServicesProgram second(shared);
    ASSERT_TRUE(eventually([&] { return first.has("\nready\n") && second.has("\nready\n"); }))
        << first.out() << second.out();
    const std::string ca = first.value_of("ORVANE_EXTRA_CA_FILE");
    EXPECT_EQ(ca, second.value_of("ORVANE_EXTRA_CA_FILE"));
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
