/*
 * Checks voice enrollment at three depths: the URL chosen for a scope, the reading of the
 * service's output object, and complete create_voice calls against a fake HTTP service. The
 * end-to-end tests script the fake's reply first, then let the fixture build a client and run the
 * call to its result, and finally inspect the requests the fake recorded. Bad input has to fail
 * before a request goes out, whereas an unusable reply to an accepted request is reported as an
 * unknown result, because a voice may already have been created.
 */
#include "orvane/providers/qwen_enrollment.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "voice_enrollment_test_support.hpp"

namespace orvane::test {
namespace {

using Error = VoiceEnrollmentError;
using fakes::FakeResponse;

const std::string kQwenKey = "sk-qwen-1";
constexpr char kModel[] = "qwen3.8-livetranslate-flash-realtime";
const QwenVoiceScope kBeijing{QwenRegion::Beijing, ""};

TEST(QwenCustomizationUrl, FollowsRegionAndWorkspace) {
    struct Case {
        QwenVoiceScope scope;
        std::string url;
    };
    const Case cases[] = {
        {{QwenRegion::Beijing, "ws-01"}, "https://ws-01.cn-beijing.maas.aliyuncs.com/api/v1/services/audio/tts/customization"},
        {{QwenRegion::Intl, "ws-01"}, "https://ws-01.ap-southeast-1.maas.aliyuncs.com/api/v1/services/audio/tts/customization"},
        {{QwenRegion::Beijing, ""}, "https://dashscope.aliyuncs.com/api/v1/services/audio/tts/customization"},
        {{QwenRegion::Intl, ""}, "https://dashscope-intl.aliyuncs.com/api/v1/services/audio/tts/customization"},
    };
    for (const Case& c : cases) EXPECT_EQ(qwen_customization_url(c.scope).value(), c.url);
    // An invalid workspace is an error and does not fall back to the shared host, which belongs to
    // the empty workspace. The URL builder refuses a trailing hyphen here, and create refuses a
    // capital letter with the same text, so a client is not made for a bad scope.
    EXPECT_EQ(qwen_customization_url({QwenRegion::Intl, "ws-"}).error().display(), "invalid qwen voice workspace");
    EXPECT_EQ(QwenEnrollmentClient::create(kQwenKey, {QwenRegion::Intl, "Ws"}).error().display(),
              "invalid qwen voice workspace");
    // A key of blanks only counts as missing.
    EXPECT_EQ(QwenEnrollmentClient::create(" ", kBeijing).error(), Error{Error::MissingApiKey{}});
}

TEST(QwenEnrollmentOutput, AcceptsOnlyAUsableVoiceOfTheScope) {
    struct Case {
        std::string output;
        std::optional<std::string> created_at;
        bool accepted;
    };
    // This is one JSON member without braces. The rows splice it in and supply the braces, plus a
    // comma where another member follows.
    const std::string model = std::string(R"("target_model":")") + kModel + "\"";
    // The voice and target_model decide acceptance; gmt_create does not. A creation date of 65
    // characters, or one that is a number, is dropped while the voice is kept. Tina is refused
    // although it is an ordinary string: the session tests use that name as a preset voice, so it
    // cannot stand for a clone.
    const Case cases[] = {
        {R"({"voice":"abc",)" + model + "}", std::nullopt, true},
        {R"({"voice":"abc",)" + model + R"(,"gmt_create":"2026-12-17 10:00:00"})", "2026-12-17 10:00:00", true},
        {R"({"voice":"abc",)" + model + R"(,"gmt_create":")" + std::string(65, '1') + "\"}", std::nullopt, true},
        {R"({"voice":"abc",)" + model + R"(,"gmt_create":12})", std::nullopt, true},
        {R"({"voice":"abc","target_model":"qwen-tts"})", std::nullopt, false},
        {R"({"voice":"Tina",)" + model + "}", std::nullopt, false},
        {R"({"voice":7,)" + model + "}", std::nullopt, false},
        {R"({"voice":"abc"})", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto voice = parse_qwen_enrollment_output(nlohmann::json::parse(c.output), kBeijing, true);
        if (c.accepted) {
            ASSERT_TRUE(voice);
            // The output object holds no scope, so comparing the complete struct also proves that
            // the scope passed in is copied to the voice.
            EXPECT_EQ(*voice, (QwenClonedVoice{"abc", kModel, kBeijing, c.created_at}));
        } else {
            ASSERT_FALSE(voice);
            EXPECT_EQ(voice.error(), Error{Error::InvalidResponse{true}});
        }
    }
}

class QwenEnrollment : public EnrollmentBench {
protected:
    // A refusal by the client's factory is returned in the same Result as a failure of the
    // request, so a test reads both from one place. The scope and language defaults suit the tests
    // that are about something else.
    Result<QwenClonedVoice, Error> create(std::string name, std::optional<std::string> transcript = {},
                                          QwenVoiceScope scope = kBeijing, std::string language = "zh") {
        auto client = QwenEnrollmentClient::create(kQwenKey, scope, network());
        if (!client) return fail(client.error());
        return run(client->create_voice(std::move(name), wav_, std::move(language), std::move(transcript)));
    }

    std::vector<std::uint8_t> wav_ = wav_like(300);
};

TEST_F(QwenEnrollment, SendsTheRecordingAndReadsTheCreatedVoice) {
    // The reply has to be scripted before create, because create only returns once the request has
    // been answered.
    fake_.script(fakes::kQwenCustomizationRoute,
                 {FakeResponse::json(200, std::string(R"({"output":{"voice":"myvoice1","target_model":")") + kModel +
                                              R"(","gmt_create":"2026-12-17"}})")});
    const auto voice = create("myvoice", "你好");
    ASSERT_TRUE(voice) << voice.error().display();
    EXPECT_EQ(*voice, (QwenClonedVoice{"myvoice1", kModel, kBeijing, "2026-12-17"}));

    const auto requests = fake_.requests(fakes::kQwenCustomizationRoute);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization").value_or(""), "Bearer " + kQwenKey);
    EXPECT_EQ(requests[0].header("host").value_or(""), "dashscope.aliyuncs.com");
    // The body is compared member by member after parsing, so the order of its keys does not
    // matter here.
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["model"], "qwen-voice-enrollment");
    EXPECT_EQ(body["parameters"], (nlohmann::json{{"voice_clone_mode", "normal"}}));
    EXPECT_EQ(body["input"]["action"], "create");
    EXPECT_EQ(body["input"]["target_model"], kModel);
    EXPECT_EQ(body["input"]["preferred_name"], "myvoice");
    EXPECT_EQ(body["input"]["language"], "zh");
    EXPECT_EQ(body["input"]["text"], "你好");
    // The recording travels inside the JSON as a data URL. The expected text is computed from the
    // same wav_ bytes that the fixture sent, so the test does not depend on what they contain.
    EXPECT_EQ(body["input"]["audio"]["data"], "data:audio/wav;base64," + base64_encode(wav_));
}

TEST_F(QwenEnrollment, AWorkspaceScopeGoesToTheWorkspaceHost) {
    const QwenVoiceScope scope{QwenRegion::Intl, "ws-01"};
    fake_.script(fakes::kQwenCustomizationRoute,
                 {FakeResponse::json(200, std::string(R"({"output":{"voice":"v1","target_model":")") + kModel + R"("}})")});
    const auto voice = create("v", std::nullopt, scope, "en");
    ASSERT_TRUE(voice) << voice.error().display();
    EXPECT_EQ(voice->scope, scope);
    const auto requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("host").value_or(""), "ws-01.ap-southeast-1.maas.aliyuncs.com");
    const auto body = nlohmann::json::parse(requests[0].body);
    // Without a transcript the member has to be left out altogether; null or an empty string would
    // fail this check.
    EXPECT_FALSE(body["input"].contains("text"));
    EXPECT_EQ(body["input"]["language"], "en");
}

TEST_F(QwenEnrollment, RefusesBadInputBeforeSending) {
    struct Case {
        std::string name;
        std::optional<std::string> transcript;
        std::string language;
        std::string error;
    };
    std::string chinese_2001;
    for (int i = 0; i < 2001; ++i) chinese_2001 += "音";
    const Case cases[] = {
        {std::string(17, 'a'), std::nullopt, "zh", "qwen voice name must be 1..16 ASCII letters, digits or underscores"},
        {"", std::nullopt, "zh", "qwen voice name must be 1..16 ASCII letters, digits or underscores"},
        {"my-voice", std::nullopt, "zh", "qwen voice name must be 1..16 ASCII letters, digits or underscores"},
        {"voice", std::nullopt, "fr", "voice reference language must be zh or en"},
        {"voice", chinese_2001, "zh", "voice reference text is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.language);
        const auto voice = create(c.name, c.transcript, kBeijing, c.language);
        ASSERT_FALSE(voice);
        EXPECT_EQ(voice.error().display(), c.error);
    }
    // One check after the loop covers all rows: had a single bad input reached the network, the
    // fake would hold its request.
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(QwenEnrollment, AcceptsTheLongestNameAndTranscript) {
    fake_.script(fakes::kQwenCustomizationRoute,
                 {FakeResponse::json(200, std::string(R"({"output":{"voice":"v1","target_model":")") + kModel + R"("}})")});
    // Each character takes three bytes in UTF-8, so this transcript is 6000 bytes long. A limit of
    // 2000 applied to the byte length would wrongly refuse it.
    std::string chinese_2000;
    for (int i = 0; i < 2000; ++i) chinese_2000 += "音";
    ASSERT_TRUE(create(std::string(16, 'a'), chinese_2000));
    const auto requests = fake_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["input"]["text"], chinese_2000);
}

TEST_F(QwenEnrollment, AnAcceptedReplyWithoutAVoiceIsUnknown) {
    // All four replies come with HTTP 200 and fail for different reasons: no output member, a
    // preset's name as the voice, another target model, and an array where an object belongs.
    const std::string cases[] = {R"({"request_id":"r"})",
                                 R"({"output":{"voice":"Tina","target_model":"qwen3.8-livetranslate-flash-realtime"}})",
                                 R"({"output":{"voice":"v","target_model":"other"}})", R"([1])"};
    for (const std::string& body : cases) {
        SCOPED_TRACE(body);
        fake_.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(200, body)});
        const auto voice = create("v");
        ASSERT_FALSE(voice);
        EXPECT_EQ(voice.error(), Error{Error::InvalidResponse{true}});
    }
}

TEST_F(QwenEnrollment, ARejectionNamesTheStatusAndTheCode) {
    fake_.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(400, R"({"code":"InvalidParameter"})")});
    const auto voice = create("v");
    ASSERT_FALSE(voice);
    // The code is lifted from the reply's JSON. Unlike an unusable 200 reply, this rejection has a
    // known outcome, hence result_unknown=false.
    EXPECT_EQ(voice.error().display(),
              "voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)");
}

}  // namespace
}  // namespace orvane::test
