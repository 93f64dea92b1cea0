/*
 * Checks how a cloned Doubao voice is named, read and created, first on plain values and then
 * against a scripted fake service. The first tests feed slots and JSON replies straight to the
 * selector, the status parser and the conversion to a usable voice. The fixture tests then send
 * real requests through the fake, whose request log shows what went out. Creation builds on the
 * earlier parts: it queries the slot, decides from the parsed status, and uploads the sample or
 * stops. The fake's log grows through a test, so upload counts are running totals.
 */
#include "orvane/providers/doubao_enrollment.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "voice_enrollment_test_support.hpp"

namespace orvane::test {
namespace {

using Error = VoiceEnrollmentError;
using fakes::FakeResponse;

const std::string kEnrollmentDoubaoKey = "doubao-key-1";
// The two kinds of slot are named differently in requests. A prepaid id goes straight into
// speaker_id, while a postpaid id goes into custom_speaker_id and speaker_id holds a fixed marker.
const DoubaoVoiceSlot kPrepaid = DoubaoVoiceSlot::prepaid("S_slot01");
const DoubaoVoiceSlot kPostpaid = DoubaoVoiceSlot::postpaid("myvoice01");

TEST(DoubaoSlotSelector, NamesTheSlot) {
    EXPECT_EQ(doubao_slot_selector(kPrepaid).value(), (nlohmann::json{{"speaker_id", "S_slot01"}}));
    EXPECT_EQ(doubao_slot_selector(kPostpaid).value(),
              (nlohmann::json{{"speaker_id", "custom_speaker_id"}, {"custom_speaker_id", "myvoice01"}}));
    // A prepaid slot with this id would put the postpaid marker into speaker_id, so the selector
    // refuses it instead of building an ambiguous request.
    EXPECT_EQ(doubao_slot_selector(DoubaoVoiceSlot::prepaid("custom_speaker_id")).error().display(),
              "invalid doubao clone slot id");
}

TEST(DoubaoVoiceStatusReading, ReadsOnlyWhatBelongsToTheSlot) {
    struct Case {
        std::string reply;
        DoubaoVoiceSlot slot;
        bool accepted;
    };
    const std::string big_demo(8193, 'a');
    // Status 0 may leave out speaker_id; the other states must carry one. A prepaid reply has to
    // name its own slot, while a postpaid reply may name another well-formed speaker, such as
    // S_any, but a custom_speaker_id that is present must match. The status must be a JSON integer
    // in range, so 2.0, "2", 5 and -1 are refused.
    const Case cases[] = {
        {R"({"status":0})", kPrepaid, true},
        {R"({"status":2})", kPrepaid, false},
        {R"({"status":2,"speaker_id":""})", kPrepaid, false},
        {R"({"status":5,"speaker_id":"S_slot01"})", kPrepaid, false},
        {R"({"status":-1,"speaker_id":"S_slot01"})", kPrepaid, false},
        {R"({"status":2.0,"speaker_id":"S_slot01"})", kPrepaid, false},
        {R"({"status":"2","speaker_id":"S_slot01"})", kPrepaid, false},
        {R"({"status":2,"speaker_id":"S_other"})", kPrepaid, false},
        {R"({"status":2,"speaker_id":"S_x y"})", kPostpaid, false},
        {R"({"status":2,"speaker_id":"S_any"})", kPostpaid, true},
        {R"({"status":2,"speaker_id":"S_any","custom_speaker_id":"myvoice01"})", kPostpaid, true},
        {R"({"status":2,"speaker_id":"S_any","custom_speaker_id":"other0001"})", kPostpaid, false},
        {"[]", kPrepaid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto status = parse_doubao_voice_status(nlohmann::json::parse(c.reply), c.slot, false);
        if (c.accepted) {
            EXPECT_TRUE(status) << status.error().display();
        } else {
            // The assertion ends the test here if a bad reply was accepted, so error() is not read
            // from a result that holds a status.
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error(), Error{Error::InvalidResponse{false}});
        }
    }
    // The reply has no speaker_id, so the parser fills it in from the slot that was asked about.
    const auto not_found = parse_doubao_voice_status(nlohmann::json::parse(R"({"status":0})"), kPrepaid, false).value();
    EXPECT_EQ(not_found.state, DoubaoVoiceState::NotFound);
    EXPECT_EQ(not_found.speaker_id, "S_slot01");

    // Optional fields are dropped one by one without failing the reply. The training count
    // 4294967296 is 2^32, one more than 32 bits hold, and must become absent, not wrap to 0. The
    // model 5 entry is chosen over model 1, and when its demo is too long the later "late" demo
    // does not take its place.
    const auto full = parse_doubao_voice_status(
                          nlohmann::json::parse(R"({"status":2,"speaker_id":"S_slot01","available_training_times":4294967296,
                              "create_time":1700000000000,"speaker_status":[{"model_type":1},{"model_type":5,"demo_audio":")" +
                                                big_demo + R"("},{"model_type":5,"demo_audio":"late"}]})"),
                          kPrepaid, true)
                          .value();
    EXPECT_EQ(full.model_type, 5u);
    EXPECT_EQ(full.demo_audio, std::nullopt) << "a demo of 8193 bytes is dropped";
    EXPECT_EQ(full.available_training_times, std::nullopt);
    EXPECT_EQ(full.created_at_ms, 1700000000000u);

    // Models 1 and 4 leave model_type empty, yet the reply still parses and keeps its training
    // count of 3. The refusal comes later, in to_cloned_voice.
    const auto old_models = parse_doubao_voice_status(
        nlohmann::json::parse(R"({"status":2,"speaker_id":"S_slot01","speaker_status":[{"model_type":1},{"model_type":4}],
                                  "available_training_times":3})"),
        kPrepaid, false);
    ASSERT_TRUE(old_models);
    EXPECT_EQ(old_models->model_type, std::nullopt);
    EXPECT_EQ(old_models->available_training_times, 3u);
    EXPECT_EQ(old_models->to_cloned_voice().error().display(), "doubao voice model is unavailable");
}

TEST(DoubaoVoiceStatusReading, ConvertsOnlyAUsableVoice) {
    // The fields are set by position. The 12 comes back as the creation time of the cloned voice,
    // and the 2 has no counterpart there.
    DoubaoVoiceStatus status{kPrepaid, "S_slot01", DoubaoVoiceState::Ready, 5u, 2u, 12u, std::nullopt};
    EXPECT_EQ(status.to_cloned_voice().value(),
              (DoubaoClonedVoice{kPrepaid, "S_slot01", DoubaoVoiceState::Ready, 5, 12u}));
    // Nothing but the state changes, so the refusal can come from the state alone.
    status.state = DoubaoVoiceState::Training;
    EXPECT_EQ(status.to_cloned_voice().error().display(), "doubao clone is not ready for translation");
}

class DoubaoEnrollment : public EnrollmentBench {
protected:
    DoubaoEnrollmentClient client() { return DoubaoEnrollmentClient::create(kEnrollmentDoubaoKey, network()).value(); }

    // Runs the whole creation sequence with a fixed language, demo text and transcript. The upload
    // test compares the sent body with these same literals, so change both together.
    DoubaoCreationOutcome create(DoubaoVoiceSlot slot, bool confirm) {
        return run(run_doubao_voice_creation(
            DoubaoCreationInput{kEnrollmentDoubaoKey, std::move(slot), wav_, "en", "hello there", "a transcript", confirm}, network()));
    }

    std::vector<std::uint8_t> wav_ = wav_like(200);
};

TEST_F(DoubaoEnrollment, EveryRequestCarriesTheKeyAndAFreshRequestId) {
    // This one scripted reply has to answer all three queries below.
    fake_.script(fakes::kDoubaoGetVoiceRoute, {FakeResponse::json(200, R"({"status":0})")});
    // One client makes all the queries, so the ids must be new for each request and not just for
    // each client.
    const DoubaoEnrollmentClient doubao = client();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(run(doubao.query_voice(kPostpaid)));
    const auto requests = fake_.requests(fakes::kDoubaoGetVoiceRoute);
    ASSERT_EQ(requests.size(), 3u);
    std::set<std::string> ids;
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("x-api-key").value_or(""), kEnrollmentDoubaoKey);
        EXPECT_EQ(request.header("host").value_or(""), "openspeech.bytedance.com");
        const std::string id(request.header("x-api-request-id").value_or(""));
        // A UUID has 36 characters with its dashes, which puts the version digit at index 14.
        EXPECT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        ids.insert(id);
        EXPECT_EQ(nlohmann::json::parse(request.body),
                  (nlohmann::json{{"speaker_id", "custom_speaker_id"}, {"custom_speaker_id", "myvoice01"}}));
    }
    EXPECT_EQ(ids.size(), 3u) << "two requests never share an id";
}

TEST_F(DoubaoEnrollment, AQueryNeverLeavesTheResultUnknown) {
    // A ready status without speaker_id cannot be accepted for a prepaid slot. The query fails,
    // with the error's flag still false.
    fake_.script(fakes::kDoubaoGetVoiceRoute, {FakeResponse::json(200, R"({"status":2})")});
    const auto status = run(client().query_voice(kPrepaid));
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), Error{Error::InvalidResponse{false}});
}

TEST_F(DoubaoEnrollment, TheCreationSequenceDecidesFromTheQueriedSlot) {
    struct Case {
        std::string name;
        std::string queried;
        bool confirm;
        std::optional<std::uint32_t> refusal;  // none: ends with a status
        bool uploads;
    };
    // An active voice is refused even when confirmed, and a voice in training is returned as it
    // is. A training count of 0 stops the sequence before confirmation matters. Ready and failed
    // voices need confirmation before they are replaced, and an empty slot does not.
    const Case cases[] = {
        {"active, even confirmed", R"({"status":4,"speaker_id":"S_slot01"})", true, 5, false},
        {"training", R"({"status":1,"speaker_id":"S_slot01"})", false, std::nullopt, false},
        {"no training left", R"({"status":0,"available_training_times":0})", true, 7, false},
        {"ready without confirmation", R"({"status":2,"speaker_id":"S_slot01"})", false, 8, false},
        {"failed without confirmation", R"({"status":3,"speaker_id":"S_slot01"})", false, 8, false},
        {"failed with confirmation", R"({"status":3,"speaker_id":"S_slot01","available_training_times":2})", true,
         std::nullopt, true},
        {"not found", R"({"status":0,"available_training_times":1})", false, std::nullopt, true},
    };
    fake_.script(fakes::kDoubaoVoiceCloneRoute, {FakeResponse::json(200, R"({"status":1,"speaker_id":"S_slot01"})")});
    // The log keeps uploads from earlier cases, so the expected total is carried along. A case
    // that must not upload has to leave it unchanged, and the loop ends at 2.
    std::size_t uploads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.script(fakes::kDoubaoGetVoiceRoute, {FakeResponse::json(200, c.queried)});
        const DoubaoCreationOutcome outcome = create(kPrepaid, c.confirm);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<DoubaoCreationRefusal>(outcome));
            EXPECT_EQ(std::get<DoubaoCreationRefusal>(outcome).notice_code, *c.refusal);
        } else {
            ASSERT_TRUE(std::holds_alternative<DoubaoVoiceStatus>(outcome));
        }
        if (c.uploads) ++uploads;
        EXPECT_EQ(fake_.requests(fakes::kDoubaoVoiceCloneRoute).size(), uploads);
    }
    // The last upload belongs to the "not found" case, which ran without confirmation.
    const auto upload = fake_.requests(fakes::kDoubaoVoiceCloneRoute).back();
    const auto body = nlohmann::json::parse(upload.body);
    EXPECT_EQ(body["speaker_id"], "S_slot01");
    EXPECT_EQ(body["audio"], (nlohmann::json{{"data", base64_encode(wav_)}, {"format", "wav"}}));
    // English is sent as 1; the next test shows Chinese as 0.
    EXPECT_EQ(body["language"], 1);
    EXPECT_EQ(body["extra_params"], (nlohmann::json{{"demo_text", "hello there"}}));
    EXPECT_EQ(body["text"], "a transcript");
}

TEST_F(DoubaoEnrollment, TheUploadChecksItsInputBeforeSending) {
    struct Case {
        std::string language;
        std::string demo;
        std::string error;  // empty: sent
    };
    // Lengths 3 and 301 lie just outside the accepted range of 4 to 300. The first case has a bad
    // language and no demo text, so the language is what gets refused.
    const Case cases[] = {
        {"de", "", "voice reference language must be zh or en"},
        {"zh", "abc", "doubao demo text must contain 4..300 characters"},
        {"zh", std::string(301, 'a'), "doubao demo text must contain 4..300 characters"},
        {"zh", "", ""},
    };
    fake_.script(fakes::kDoubaoVoiceCloneRoute, {FakeResponse::json(200, R"({"status":1,"speaker_id":"S_slot01"})")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + " " + std::to_string(c.demo.size()));
        const auto status = run(client().clone_voice(kPrepaid, wav_, c.language, c.demo, std::nullopt));
        if (c.error.empty()) {
            ASSERT_TRUE(status) << status.error().display();
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().display(), c.error);
        }
    }
    const auto uploads = fake_.requests(fakes::kDoubaoVoiceCloneRoute);
    // Four calls but one request: the three refused inputs never reached the service.
    ASSERT_EQ(uploads.size(), 1u);
    const auto body = nlohmann::json::parse(uploads[0].body);
    // Values that were not given are left out of the body altogether, not sent as empty fields.
    EXPECT_FALSE(body.contains("extra_params"));
    EXPECT_FALSE(body.contains("text"));
    EXPECT_EQ(body["language"], 0);
}

}  // namespace
}  // namespace orvane::test
