// orvane-dev voice against the fake enrollment services, reached through the built-in hosts as
// the development build allows (ORVANE_TEST_RESOLVE, ORVANE_EXTRA_CA_FILE).
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev_run.hpp"
#include "orvane/fakes/fake_voice_enrollment.hpp"
#include "orvane/fakes/test_pki.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::dev {
namespace {

using namespace std::chrono_literals;
using fakes::FakeResponse;
using platform::ChildSpec;
using platform::ChildStdio;

class VoiceCommand : public ::testing::Test {
protected:
    // Runs orvane-dev voice with `arguments` and answers its standard output. Its end is part
    // of the run: `expected_status` (1 for a failure it reports with "error ..."); another status,
    // a signal or no end within a minute (a hang, named then, well before the suite's limit)
    // fails the test, naming it.
    std::string run(std::vector<std::string> arguments, int expected_status = test_run::kOk) {
        arguments.insert(arguments.begin(), "voice");
        return test_run::run_dev(std::move(arguments),
                                 {"ORVANE_EXTRA_CA_FILE=" + fake_.ca_file().string(),
                                  "ORVANE_TEST_RESOLVE=" + fake_.resolve_text(), "ORVANE_DASHSCOPE_API_KEY=sk-q",
                                  "ORVANE_DOUBAO_API_KEY=dk-1", "HOME=" + dir_.path().string()},
                                 expected_status)
            .out;
    }

    fakes::FakeVoiceEnrollment fake_{{"ws-01.cn-beijing.maas.aliyuncs.com"}};
    fakes::TempDir dir_;
};

TEST_F(VoiceCommand, CreatesAQwenVoiceAndQueriesADoubaoSlot) {
    const auto wav = dir_.path() / "voice.wav";
    {
        std::ofstream out(wav, std::ios::binary);
        std::string bytes(100, '\0');
        bytes.replace(0, 4, "RIFF");
        bytes.replace(8, 4, "WAVE");
        out << bytes;
    }
    fake_.script(fakes::kQwenCustomizationRoute,
                 {FakeResponse::json(200, R"({"output":{"voice":"v1","target_model":"qwen3.8-livetranslate-flash-realtime",
                                               "gmt_create":"2026-12-17"}})"),
                  FakeResponse::json(400, R"({"code":"InvalidParameter"})")});
    EXPECT_EQ(run({"qwen-create", "--region", "beijing", "--workspace", "ws-01", "--name", "p", "--lang", "zh", "--wav",
                   wav.string()}),
              "ok voice=v1 created_at=2026-12-17\n");
    ASSERT_EQ(fake_.requests().size(), 1u);
    EXPECT_EQ(fake_.requests()[0].header("host").value_or(""), "ws-01.cn-beijing.maas.aliyuncs.com");
    EXPECT_EQ(run({"qwen-create", "--region", "beijing", "--name", "p", "--lang", "en", "--wav", wav.string()}, 1),
              "error voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)\n");

    fake_.script(fakes::kDoubaoGetVoiceRoute,
                 {FakeResponse::json(200, R"({"status":2,"speaker_id":"S_slot01","speaker_status":[{"model_type":5}]})"),
                  FakeResponse::json(200, R"({"status":0})")});
    EXPECT_EQ(run({"doubao-query", "--prepaid", "S_slot01"}), "ok state=Ready speaker=S_slot01 model_type=5\n");
    EXPECT_EQ(run({"doubao-query", "--postpaid", "myvoice01"}), "ok state=NotFound speaker=myvoice01 model_type=none\n");
}

}  // namespace
}  // namespace orvane::dev
