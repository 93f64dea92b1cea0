#include "orvane/providers/voice_enrollment.hpp"

#include <string>

#include <gtest/gtest.h>

#include "orvane/fakes/fake_server.hpp"
#include "voice_enrollment_test_support.hpp"

namespace orvane::test {
namespace {

using Error = VoiceEnrollmentError;
using fakes::FakeResponse;

const std::string kEnrollmentKey = "sk-test-key-1";
constexpr char kRoute[] = "POST /api/v3/tts/get_voice";
const std::string kUrl = "https://openspeech.bytedance.com/api/v3/tts/get_voice";

TEST(EnrollmentKey, FollowsTheKeyRules) {
    struct Case {
        std::string key;
        std::optional<Error> error;
    };
    const Case cases[] = {
        {"   ", Error{Error::MissingApiKey{}}},
        {"\u3000", Error{Error::MissingApiKey{}}},
        {"", Error{Error::MissingApiKey{}}},
        {"key\n", Error::invalid("invalid voice enrollment api key")},
        {"ke\x7Fy", Error::invalid("invalid voice enrollment api key")},
        {"a\tb", std::nullopt},
        {"  key  ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto checked = check_enrollment_key(c.key);
        if (c.error) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), *c.error);
        } else {
            EXPECT_TRUE(checked);
            EXPECT_EQ(enrollment_key_header_value("Bearer ", c.key).value(), "Bearer " + c.key);
        }
    }
}

TEST(VoiceReferenceCheck, BoundsTheRecordingBeforeUpload) {
    struct Case {
        std::vector<std::uint8_t> wav;
        bool base64;
        std::string error;  // empty: accepted
    };
    std::vector<std::uint8_t> riff43 = wav_like(44);
    riff43.pop_back();
    std::vector<std::uint8_t> not_wave = wav_like(100);
    not_wave[8] = 'X';
    const std::vector<Case> cases = {
        {riff43, false, "voice reference must be a WAV file"},
        {not_wave, false, "voice reference must be a WAV file"},
        {wav_like(44), true, ""},
        {wav_like(9'999'999), false, ""},
        {wav_like(9'999'999), true, "voice reference exceeds upload size limit"},
        {wav_like(10'000'000), false, "voice reference exceeds upload size limit"},
        {wav_like(7'499'982), true, ""},
        {wav_like(7'499'983), true, "voice reference exceeds upload size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wav.size() << " bytes, base64 " << c.base64);
        const auto checked = check_voice_reference(c.wav, c.base64);
        if (c.error.empty()) {
            EXPECT_TRUE(checked);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().display(), c.error);
        }
    }
}

class EnrollmentReplies : public EnrollmentBench {
protected:
    Result<json::Value, Error> send(bool may_take_effect, EnrollmentLimits limits = {}) {
        return run(send_enrollment_request(network(limits), EnrollmentRequest{kUrl, {{"X-Api-Key", kEnrollmentKey}}, "{}"}, kEnrollmentKey,
                                           may_take_effect));
    }
};

TEST_F(EnrollmentReplies, TurnEveryReplyIntoAValueOrAnError) {
    struct Case {
        std::string name;
        FakeResponse reply;
        bool creates;
        std::optional<Error> error;  // none: the JSON value
    };
    auto with_header = [](FakeResponse response, std::string name, std::string value) {
        response.headers.emplace_back(std::move(name), std::move(value));
        return response;
    };
    const std::string long_code(81, 'A');
    const std::vector<Case> cases = {
        {"500 with a code, creating", FakeResponse::json(500, R"({"code":"InternalError"})"), true,
         Error{Error::Rejected{500, "InternalError", true}}},
        {"500 with a code, query", FakeResponse::json(500, R"({"code":"InternalError"})"), false,
         Error{Error::Rejected{500, "InternalError", false}}},
        {"429, creating", FakeResponse::json(429, R"({"code":"Throttling"})"), true,
         Error{Error::Rejected{429, "Throttling", false}}},
        {"200 with code 1001", FakeResponse::json(200, R"({"code":1001})"), true, Error{Error::Rejected{200, "1001", false}}},
        {"200 with code 20000000", FakeResponse::json(200, R"({"code":20000000,"x":1})"), true, std::nullopt},
        {"200 with code 0", FakeResponse::json(200, R"({"code":0})"), true, std::nullopt},
        {"200 without code", FakeResponse::json(200, R"({"x":1})"), true, std::nullopt},
        {"200 with float 0.0", FakeResponse::json(200, R"({"code":0.0})"), true, Error{Error::Rejected{200, "0.0", false}}},
        {"200 with text code 0", FakeResponse::json(200, R"({"code":"0"})"), true, Error{Error::Rejected{200, "0", false}}},
        {"200 not JSON, creating", FakeResponse::text(200, "<html>"), true, Error{Error::InvalidResponse{true}}},
        {"200 not JSON, query", FakeResponse::text(200, "<html>"), false, Error{Error::InvalidResponse{false}}},
        {"502 not JSON, creating", FakeResponse::text(502, "bad gateway"), true,
         Error{Error::Rejected{502, std::nullopt, true}}},
        {"400 not JSON", FakeResponse::text(400, "bad"), true, Error{Error::Rejected{400, std::nullopt, false}}},
        {"code of 81 bytes", FakeResponse::json(400, R"({"code":")" + long_code + R"("})"), true,
         Error{Error::Rejected{400, std::nullopt, false}}},
        {"code with a space", FakeResponse::json(400, R"({"code":"Bad Code"})"), true,
         Error{Error::Rejected{400, std::nullopt, false}}},
        {"code holding the key", FakeResponse::json(400, R"({"code":"x)" + kEnrollmentKey + R"("})"), true,
         Error{Error::Rejected{400, std::nullopt, false}}},
        {"redirect not followed",
         with_header(FakeResponse::json(302, R"({"code":"Moved"})"), "Location", "https://openspeech.bytedance.com/x"),
         true, Error{Error::Rejected{302, "Moved", true}}},
        {"body over 1 MiB, creating", FakeResponse::json(200, R"({"a":")" + std::string(1024 * 1024, 'x') + R"("})"),
         true, Error{Error::InvalidResponse{true}}},
        {"body over 1 MiB, 4xx", FakeResponse::json(413, std::string(1024 * 1024 + 1, ' ')), true,
         Error{Error::InvalidResponse{false}}},
        {"dropped after reading, creating", FakeResponse::dropped(), true, Error{Error::Request{false, true}}},
        {"dropped after reading, query", FakeResponse::dropped(), false, Error{Error::Request{false, false}}},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.script(kRoute, {c.reply});
        const auto reply = send(c.creates);
        ++sent;
        EXPECT_EQ(fake_.requests().size(), sent) << "exactly one request, never a retry or a redirect";
        if (c.error) {
            ASSERT_FALSE(reply) << reply->dump();
            EXPECT_EQ(reply.error(), *c.error) << reply.error().display();
        } else {
            ASSERT_TRUE(reply) << reply.error().display();
        }
    }
}

TEST_F(EnrollmentReplies, ATimeOutAfterSendingLeavesACreationUnknown) {
    FakeResponse slow = FakeResponse::json(200, "{}");
    slow.delay = std::chrono::milliseconds(5000);
    fake_.script(kRoute, {slow});
    const auto reply = send(true, EnrollmentLimits{std::chrono::milliseconds(5000), std::chrono::milliseconds(300)});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (Error{Error::Request{true, true}}));
}

TEST_F(EnrollmentReplies, ARefusedConnectionSentNothing) {
    std::uint16_t closed_port = 0;
    { closed_port = fakes::FakeServer().port(); }
    auto config = net::TlsClientConfig::create(net::TlsClientOptions{
        .system_roots = false,
        .extra_ca_files = {fake_.ca_file()},
        .resolve_overrides = {net::ResolveOverride{"openspeech.bytedance.com", 443, "127.0.0.1", closed_port}}});
    ASSERT_TRUE(config);
    const auto reply = run(send_enrollment_request(EnrollmentNetwork{*config, {}},
                                                   EnrollmentRequest{kUrl, {}, "{}"}, kEnrollmentKey, true));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (Error{Error::Request{false, false}}));
    EXPECT_EQ(reply.error().display(), "voice enrollment request failed (timeout=false, result_unknown=false)");
}

}  // namespace
}  // namespace orvane::test
