/*
 * Tests the enrollment worker alone, with no window and no settings. A test scripts the service's
 * reply and passes a request to create, which starts the worker thread and waits on its channel
 * for the one result: a cloned voice, or a failure that the window can show.
 */
#include "voices/voice_creation_worker.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/fakes/fake_voice_enrollment.hpp"
#include "voice_test_support.hpp"

namespace orvane::test {
namespace {

using fakes::FakeResponse;
constexpr char kWorkerModel[] = "qwen3.8-livetranslate-flash-realtime";
const QwenVoiceScope kScope{QwenRegion::Beijing, ""};

class VoiceCreationWorker : public ::testing::Test {
protected:
    // Panics when no result arrives within 30 seconds, because GoogleTest's ASSERT macros cannot
    // be used in a function that returns a value.
    CreationResult create(VoiceCreationRequest request) {
        auto receiver = start_voice_creation_thread(std::move(request), EnrollmentNetwork{fake_.client_config(), {}});
        EXPECT_TRUE(receiver);
        auto result = receiver->receive_for(std::chrono::seconds(30));
        if (!result) panic("no creation result");
        return std::move(*result);
    }

    // The closing true marks the audio as English, which the request body shows as language en.
    VoiceCreationRequest request(std::string key = "sk-1") const {
        return VoiceCreationRequest{CreationTarget{CreationTarget::Qwen{kScope, "myvoice"}}, std::move(key),
                                    reference_audio(), "hello", true};
    }

    fakes::FakeVoiceEnrollment fake_;
};

TEST_F(VoiceCreationWorker, HandsBackTheCreatedVoice) {
    fake_.script(fakes::kQwenCustomizationRoute,
                 {FakeResponse::json(200, std::string(R"({"output":{"voice":"myvoice1","target_model":")") + kWorkerModel + R"("}})")});
    const CreationResult result = create(request());
    // The reply carries the voice id and the model, while the scope is taken over from the
    // request.
    EXPECT_EQ(result, (CreationResult{QwenClonedVoice{"myvoice1", kWorkerModel, kScope, std::nullopt}}));
    const auto sent = fake_.requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto body = nlohmann::json::parse(sent[0].body);
    EXPECT_EQ(body["input"]["language"], "en");
    EXPECT_EQ(body["input"]["text"], "hello");
}

TEST_F(VoiceCreationWorker, TurnsErrorsIntoFailuresWithTheirNotice) {
    struct Case {
        std::string name;
        std::string key;
        FakeResponse reply;
        // Holds the text for the status line, the notice number and whether the result is unknown;
        // the last is true only for the dropped reply.
        CreationFailure failure;
    };
    // The code xsk-1 merely contains the key sk-1 and is still left out of the text. A key made of
    // a space counts as missing.
    const std::vector<Case> cases = {
        {"dropped after reading", "sk-1", FakeResponse::dropped(),
         {"voice enrollment request failed (timeout=false, result_unknown=true)", 9, true}},
        {"rejected", "sk-1", FakeResponse::json(400, R"({"code":"InvalidParameter"})"),
         {"voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)", 10, false}},
        {"code holding the key", "sk-1", FakeResponse::json(400, R"({"code":"xsk-1"})"),
         {"voice enrollment rejected (HTTP 400, code=None, result_unknown=false)", 10, false}},
        {"no key", " ", FakeResponse::json(200, "{}"), {"voice enrollment api key is missing", 10, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.script(fakes::kQwenCustomizationRoute, {c.reply});
        EXPECT_EQ(create(request(c.key)), CreationResult{c.failure});
    }
}

}  // namespace
}  // namespace orvane::test
