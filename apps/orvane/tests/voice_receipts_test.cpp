/*
 * Exercises the receipts kept for voice creation attempts, from a new pending one to its recorded
 * outcome. The plain tests cover building a receipt, reading its status, recording a provider's
 * answer and making room in a full list. The ApplyCreationResult tests join these steps: a
 * completion finds its receipt by attempt id, its result goes into that receipt, and a ready voice
 * may also enter the saved voices. There the save callback stands between the new settings and the
 * ones in memory, so a failed save must leave memory as it was. The last two tests cover reading a
 * receipt from TOML and turning enrollment errors into failures.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings.hpp"
#include "settings_test_support.hpp"
#include "voices/creation_receipts.hpp"

namespace orvane::test {
namespace {

constexpr char kReceiptsModel[] = "qwen3.8-livetranslate-flash-realtime";
const QwenVoiceScope kReceiptScope{QwenRegion::Intl, "ws-01"};

CreationTarget receipt_qwen_target(std::string name = "myvoice", QwenVoiceScope scope = kReceiptScope) {
    return CreationTarget{CreationTarget::Qwen{std::move(scope), std::move(name)}};
}

CreationTarget receipt_doubao_target(std::string slot = "S_slot01") {
    return CreationTarget{CreationTarget::Doubao{DoubaoVoiceSlot::prepaid(std::move(slot))}};
}

QwenClonedVoice qwen_voice(std::string id = "myvoice1", QwenVoiceScope scope = kReceiptScope) {
    return QwenClonedVoice{std::move(id), kReceiptsModel, std::move(scope), std::nullopt};
}

// Builds the receipt through new_creation_receipt, so name and target must pass its checks, then
// overwrites the outcome directly. Nothing compares the outcome with the target here, which lets a
// test put a Doubao outcome on a Qwen receipt.
CreationReceipt receipt_with(CreationOutcome outcome, std::string name = "n", CreationTarget target = receipt_qwen_target()) {
    CreationReceipt receipt = new_creation_receipt(std::move(target), std::move(name)).value();
    receipt.outcome = std::move(outcome);
    return receipt;
}

CreationOutcome pending() { return CreationOutcome{CreationOutcome::Pending{}}; }
CreationOutcome rejected() { return CreationOutcome{CreationOutcome::Rejected{}}; }
// The speaker id equals the default slot of receipt_doubao_target, so the outcome fits a receipt
// made with that target.
CreationOutcome doubao_state(DoubaoVoiceState state, std::optional<std::uint32_t> model_type = std::nullopt) {
    return CreationOutcome{CreationOutcome::Doubao{DoubaoCreationMetadata{"S_slot01", state, model_type, {}, {}}}};
}

TEST(CreationReceipts, ANewReceiptIsPendingWithAVersion4IdAndReadsBack) {
    // Taken before the receipt is made, so its start time in milliseconds can't be smaller than
    // this one.
    const auto before = std::chrono::system_clock::now();
    const CreationReceipt receipt = new_creation_receipt(receipt_qwen_target(), " My voice ").value();
    ASSERT_EQ(receipt.attempt_id.size(), 36u);
    // In the 8-4-4-4-12 form the version digit follows eight digits, a dash, four digits and a
    // dash, which puts it at index 14.
    EXPECT_EQ(receipt.attempt_id[14], '4');
    // Comparing the id with its lower-case copy fails if it holds an upper-case letter. The cast
    // to unsigned char is needed because tolower is undefined for negative values other than EOF.
    EXPECT_EQ(receipt.attempt_id, [&] {
        std::string lower = receipt.attempt_id;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }());
    EXPECT_TRUE(receipt.outcome.is_pending());
    EXPECT_FALSE(receipt.account_changed);
    EXPECT_EQ(receipt.name, " My voice ") << "the name is kept as given";
    EXPECT_GE(receipt.started_at_ms,
              static_cast<std::uint64_t>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count()));
    // A clock one hour before the epoch gives a negative count, which must become 0 instead of
    // wrapping to a huge unsigned number.
    EXPECT_EQ(new_creation_receipt(receipt_qwen_target(), "n", std::chrono::system_clock::time_point(-std::chrono::hours(1)))
                  ->started_at_ms,
              0u);

    Settings settings;
    settings.voice_creations = {receipt};
    // The round trip compares whole receipts, so the spaces around the name must survive the file
    // too. The text search also pins how a pending outcome is spelled.
    const std::string text = settings_to_toml(settings).value();
    EXPECT_NE(text.find("outcome = \"Pending\""), std::string::npos) << text;
    EXPECT_EQ(settings_from_toml_text(text).value().voice_creations, settings.voice_creations);
}

TEST(CreationReceipts, CheckTheDisplayNameAndTheTarget) {
    struct Case {
        std::string name;
        CreationTarget target;
        std::string error;  // empty: accepted
    };
    // Eighty of these characters take 240 bytes in UTF-8 and are still accepted, while 81 ASCII
    // letters are refused: the limit counts characters, not bytes.
    std::string chinese80;
    for (int i = 0; i < 80; ++i) chinese80 += "声";
    // Most rows break one rule. The Beijing row breaks several and pins the order: its hyphenated
    // preferred name is also invalid, yet the scope error is the one reported. Preferred names
    // stop at 16 characters, so 16 pass and 17 fail.
    const std::vector<Case> cases = {
        {std::string(80, 'a'), receipt_qwen_target(), ""},
        {std::string(81, 'a'), receipt_qwen_target(), "invalid voice display name"},
        {"   ", receipt_qwen_target(), "invalid voice display name"},
        {"two\nlines", receipt_qwen_target(), "invalid voice display name"},
        {"next\u0085line", receipt_qwen_target(), "invalid voice display name"},
        {"tab\tinside", receipt_qwen_target(), "invalid voice display name"},
        {chinese80, receipt_qwen_target(), ""},
        {"n", receipt_qwen_target(std::string(16, 'Q')), ""},
        {"n", receipt_qwen_target(std::string(17, 'Q')), "invalid qwen preferred name"},
        {"n", receipt_qwen_target(""), "invalid qwen preferred name"},
        {"n", receipt_qwen_target("my-voice"), "invalid qwen preferred name"},
        {"n", receipt_qwen_target("voixé"), "invalid qwen preferred name"},
        {"", receipt_qwen_target("my-voice", {QwenRegion::Beijing, "ws-"}), "invalid qwen scope"},
        {"n", receipt_doubao_target("custom_speaker_id"), "invalid doubao slot"},
        {"n", receipt_doubao_target(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto receipt = new_creation_receipt(c.target, c.name);
        if (c.error.empty()) {
            EXPECT_TRUE(receipt) << receipt.error();
        } else {
            // Stops the test here if the receipt was accepted, since there would be no error to
            // read below.
            ASSERT_FALSE(receipt);
            EXPECT_EQ(receipt.error(), c.error);
        }
    }
}

TEST(CreationReceipts, OutcomesMapToWizardCodesAndOpenness) {
    struct Case {
        std::string name;
        CreationOutcome outcome;
        CreationStatusCodes codes;
        bool open;
    };
    // Only pending, unknown and Doubao training count as open. A ready Doubao voice gets status 2
    // with model type 5. With model type 4 it gets {0, 10}, as an active voice without a model
    // type does, and both are closed all the same.
    const std::vector<Case> cases = {
        {"pending", pending(), {0, 9}, true},
        {"unknown", CreationOutcome{CreationOutcome::Unknown{}}, {0, 9}, true},
        {"rejected", rejected(), {0, 0}, false},
        {"qwen ready", CreationOutcome{CreationOutcome::QwenReady{qwen_voice()}}, {2, 0}, false},
        {"doubao not found", doubao_state(DoubaoVoiceState::NotFound), {5, 0}, false},
        {"doubao training", doubao_state(DoubaoVoiceState::Training), {3, 0}, true},
        {"doubao failed", doubao_state(DoubaoVoiceState::Failed), {4, 0}, false},
        {"doubao ready, model 5", doubao_state(DoubaoVoiceState::Ready, 5), {2, 0}, false},
        {"doubao ready, model 4", doubao_state(DoubaoVoiceState::Ready, 4), {0, 10}, false},
        {"doubao active, no model", doubao_state(DoubaoVoiceState::Active), {0, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(creation_outcome_status(c.outcome), c.codes);
        EXPECT_EQ(c.outcome.is_open(), c.open);
        const CreationReceipt receipt = receipt_with(c.outcome);
        // A receipt is open for a target only if its outcome is open and the targets agree. The
        // two checks below change just the preferred name and just the region, and either is
        // enough to make it false.
        EXPECT_EQ(receipt.is_open_for(receipt_qwen_target()), c.open);
        EXPECT_FALSE(receipt.is_open_for(receipt_qwen_target("other")));
        EXPECT_FALSE(receipt.is_open_for(receipt_qwen_target("myvoice", {QwenRegion::Beijing, "ws-01"})));
    }
}

TEST(CreationReceipts, RecordsOnlyMatchingResults) {
    CreationReceipt qwen = receipt_with(pending());
    // A voice from another scope is refused and the outcome stays pending, so the right voice can
    // still be recorded afterwards. That voice's id is "myvoice1" while the target asks for
    // "myvoice": the two need not be equal.
    EXPECT_EQ(record_qwen_voice(qwen, qwen_voice("v", {QwenRegion::Beijing, ""})).error(), "receipt voice scope mismatch");
    EXPECT_TRUE(qwen.outcome.is_pending());
    ASSERT_TRUE(record_qwen_voice(qwen, qwen_voice()));
    EXPECT_EQ(qwen.outcome, CreationOutcome{CreationOutcome::QwenReady{qwen_voice()}});

    CreationReceipt doubao = receipt_with(pending(), "d", receipt_doubao_target());
    EXPECT_EQ(record_qwen_voice(doubao, qwen_voice()).error(), "receipt provider mismatch");
    // Names another slot than the receipt's. The same status then meets a Qwen receipt, where the
    // provider mismatch is reported.
    DoubaoVoiceStatus status{DoubaoVoiceSlot::prepaid("S_other1"), "S_other1", DoubaoVoiceState::Training, {}, 3u, 9u, "demo"};
    EXPECT_EQ(record_doubao_metadata(doubao, status).error(), "receipt voice slot mismatch");
    EXPECT_EQ(record_doubao_metadata(qwen, status).error(), "receipt provider mismatch");
    status.slot = DoubaoVoiceSlot::prepaid("S_slot01");
    status.speaker_id = "S_slot01";
    ASSERT_TRUE(record_doubao_metadata(doubao, status));
    // The state and the two numbers carry over from the status, and the absent model type stays
    // absent. The status text "demo" has no place in the recorded outcome.
    const CreationOutcome training{CreationOutcome::Doubao{
        DoubaoCreationMetadata{"S_slot01", DoubaoVoiceState::Training, std::nullopt, 3u, 9u}}};
    EXPECT_EQ(doubao.outcome, training);
}

// Every attempt leaves a receipt, so a full list must give way to finished attempts, never to
// open ones.
TEST(CreationReceipts, AFullListDropsTheOldestFinishedReceiptsOnly) {
    std::vector<CreationReceipt> closed;
    // Mixes both kinds of finished outcome, and names each receipt by its position so the checks
    // can tell which ones were dropped.
    for (int i = 0; i < 256; ++i) closed.push_back(receipt_with(i % 2 ? rejected() : doubao_state(DoubaoVoiceState::Ready, 5), std::to_string(i)));
    std::vector<CreationReceipt> list = closed;
    ASSERT_TRUE(make_room_for_receipt(list));
    // One receipt goes even though the list holds exactly 256, leaving 255 so that the caller can
    // append the new one. The dropped one is "0", so "1" comes first.
    ASSERT_EQ(list.size(), 255u);
    EXPECT_EQ(list.front().name, "1");

    std::vector<CreationReceipt> open;
    for (int i = 0; i < 256; ++i) open.push_back(receipt_with(i % 2 ? pending() : doubao_state(DoubaoVoiceState::Training), std::to_string(i)));
    list = open;
    // With nothing finished to drop, the call fails and leaves the list untouched, so an open
    // attempt is not lost.
    EXPECT_FALSE(make_room_for_receipt(list));
    EXPECT_EQ(list, open);

    // Open receipts before the first closed one stay, in order.
    list = open;
    // The only finished receipt sits at index 200. Removing it moves "201" into its place, while
    // "0" stays at the front.
    list[200].outcome = rejected();
    ASSERT_TRUE(make_room_for_receipt(list));
    ASSERT_EQ(list.size(), 255u);
    EXPECT_EQ(list[0].name, "0");
    EXPECT_EQ(list[200].name, "201");

    // A list over the limit (an older file) is brought down to 255 at once.
    list = closed;
    // The list now has 258 receipts, so three must go: "0", "1" and "2", which leaves "3" in
    // front.
    list.push_back(receipt_with(rejected(), "256"));
    list.push_back(receipt_with(rejected(), "257"));
    ASSERT_TRUE(make_room_for_receipt(list));
    EXPECT_EQ(list.size(), 255u);
    EXPECT_EQ(list.front().name, "3");
}

// Starts each test with one pending Qwen receipt named "My voice" and applies completions to it.
// The save callback can be made to fail, and it keeps what it was given.
class ApplyCreationResult : public ::testing::Test {
protected:
    void SetUp() override {
        settings_.voice_creations = {receipt_with(pending(), "My voice")};
        attempt_ = settings_.voice_creations[0].attempt_id;
    }

    // Copies attempt_ at the time of the call, so a test that wants another receipt must change
    // attempt_ first.
    CreationCompletion completion(CreationResult result, bool same_account = true) const {
        return CreationCompletion{std::move(result), receipt_qwen_target(), attempt_, same_account, "key"};
    }

    // Runs the code under test with a callback that counts first and then fails or stores. A
    // failed save is therefore counted but leaves saved_ alone.
    Status<std::string> apply(const CreationCompletion& done) {
        return apply_creation_result(settings_, done, [this](const Settings& record) -> Status<IoError> {
            ++saves_;
            if (fail_saves_) return fail(IoError{IoError::Kind::PermissionDenied, "denied"});
            saved_ = record;
            return {};
        });
    }

    Settings settings_;
    std::string attempt_;
    bool fail_saves_ = false;
    int saves_ = 0;
    // The last record saved successfully, empty until then.
    std::optional<Settings> saved_;
};

TEST_F(ApplyCreationResult, FailuresCloseOrKeepTheAttemptOpen) {
    // The last field of the failure says the result is unknown. True keeps the attempt open as
    // Unknown, false closes it as Rejected. Both go to the same receipt, so an unknown outcome can
    // still be settled later.
    ASSERT_TRUE(apply(completion(CreationResult{CreationFailure{"timeout", 9, true}})));
    EXPECT_EQ(settings_.voice_creations[0].outcome, CreationOutcome{CreationOutcome::Unknown{}});
    EXPECT_TRUE(has_open_receipt(settings_.voice_creations, receipt_qwen_target()));
    ASSERT_TRUE(apply(completion(CreationResult{CreationFailure{"rejected", 10, false}})));
    EXPECT_EQ(settings_.voice_creations[0].outcome, rejected());
    EXPECT_FALSE(has_open_receipt(settings_.voice_creations, receipt_qwen_target()));
    // What was saved last must equal what is in memory. With no successful save the optional is
    // empty and the comparison fails.
    EXPECT_EQ(saved_, settings_);
}

TEST_F(ApplyCreationResult, AReadyVoiceJoinsTheSavedVoicesWithoutBeingChosen) {
    settings_.selected_qwen_clone = "older";
    ASSERT_TRUE(apply(completion(CreationResult{qwen_voice()})));
    EXPECT_EQ(settings_.voice_creations[0].outcome, CreationOutcome{CreationOutcome::QwenReady{qwen_voice()}});
    // The saved entry takes its name from the receipt, as the voice itself carries no display
    // name.
    EXPECT_EQ(settings_.qwen_clones, (std::vector<SavedQwenVoice>{{"My voice", qwen_voice()}}));
    EXPECT_EQ(settings_.selected_qwen_clone, "older");

    // The same voice again replaces the entry's voice and name.
    settings_.voice_creations.push_back(receipt_with(pending(), "Renamed"));
    // Points the next completion at the second receipt; otherwise it would go to the first, which
    // is already ready.
    attempt_ = settings_.voice_creations[1].attempt_id;
    QwenClonedVoice again = qwen_voice();
    // Only the creation time differs, and still one entry is expected, so that field does not make
    // it a different voice.
    again.created_at = "later";
    ASSERT_TRUE(apply(completion(CreationResult{again})));
    EXPECT_EQ(settings_.qwen_clones, (std::vector<SavedQwenVoice>{{"Renamed", again}}));
}

TEST_F(ApplyCreationResult, AnotherAccountKeepsTheVoiceInTheReceiptOnly) {
    // With same_account false the call still succeeds and the receipt records the ready voice, but
    // the voice does not join qwen_clones.
    ASSERT_TRUE(apply(completion(CreationResult{qwen_voice()}, false)));
    EXPECT_TRUE(settings_.voice_creations[0].account_changed);
    EXPECT_EQ(settings_.voice_creations[0].outcome, CreationOutcome{CreationOutcome::QwenReady{qwen_voice()}});
    EXPECT_TRUE(settings_.qwen_clones.empty());
}

TEST_F(ApplyCreationResult, ErrorsChangeNothingAndAFailedSaveCanBeRetried) {
    const Settings before = settings_;
    struct Case {
        std::string name;
        CreationCompletion completion;
        std::string error;
    };
    CreationCompletion missing = completion(CreationResult{qwen_voice()});
    // Has the form of a version 4 id but belongs to no receipt in the list.
    missing.attempt_id = "00000000-0000-4000-8000-000000000000";
    CreationCompletion none = completion(CreationResult{qwen_voice()});
    none.attempt_id.reset();
    CreationCompletion other_target = completion(CreationResult{qwen_voice()});
    other_target.target = receipt_qwen_target("other");
    const std::vector<Case> cases = {
        {"unknown attempt", missing, "missing creation receipt"},
        {"no attempt id", none, "missing creation receipt"},
        {"another target", other_target, "creation target mismatch"},
        {"voice of another scope", completion(CreationResult{qwen_voice("v", {QwenRegion::Beijing, ""})}),
         "receipt voice scope mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(apply(c.completion).error(), c.error);
        EXPECT_EQ(settings_, before);
    }
    // Each refusal above came before the save callback was called.
    EXPECT_EQ(saves_, 0);

    fail_saves_ = true;
    const CreationCompletion ready = completion(CreationResult{qwen_voice()});
    EXPECT_EQ(apply(ready).error(), "creation result save failed");
    // The receipt is still pending after the failed save, which is why the very same completion
    // can be applied again below and adds the voice once.
    EXPECT_EQ(settings_, before);
    fail_saves_ = false;
    ASSERT_TRUE(apply(ready));
    EXPECT_EQ(settings_.qwen_clones.size(), 1u);
}

TEST(CreationReceiptFile, ReadsAMissingAccountFlagAsFalseAndNeedsAName) {
    // Leaves out account_changed on purpose, and {NAME} marks where the name line goes. The
    // attempt id "a" is accepted, so reading does not demand the form that new receipts have.
    const std::string receipt =
        "[[voice_creations]]\nattempt_id = \"a\"\nstarted_at_ms = 1\n{NAME}outcome = \"Unknown\"\n"
        "[voice_creations.target.Qwen]\npreferred_name = \"p\"\n"
        "[voice_creations.target.Qwen.scope]\nregion = \"intl\"\nworkspace_id = \"\"\n";
    auto with_name = receipt;
    // The 6 is the length of the {NAME} marker, which the name line replaces whole.
    with_name.replace(with_name.find("{NAME}"), 6, "name = \"n\"\n");
    const auto read = settings_from_toml_text(with_name);
    ASSERT_TRUE(read) << read.error().display();
    ASSERT_EQ(read->voice_creations.size(), 1u);
    EXPECT_FALSE(read->voice_creations[0].account_changed);
    auto without_name = receipt;
    without_name.replace(without_name.find("{NAME}"), 6, "");
    EXPECT_FALSE(settings_from_toml_text(without_name));
}

TEST(CreationFailures, FollowTheErrorsUnknownFlag) {
    using Error = VoiceEnrollmentError;
    // A result that may exist after all gives code 9 and true; the two errors below are definite
    // and give 10 and false. The message is the error's own text.
    EXPECT_EQ(creation_failure_of(Error{Error::Request{true, true}}),
              (CreationFailure{"voice enrollment request failed (timeout=true, result_unknown=true)", 9, true}));
    EXPECT_EQ(creation_failure_of(Error{Error::Rejected{400, "X", false}}),
              (CreationFailure{"voice enrollment rejected (HTTP 400, code=Some(\"X\"), result_unknown=false)", 10, false}));
    EXPECT_EQ(creation_failure_of(Error{Error::MissingApiKey{}}),
              (CreationFailure{"voice enrollment api key is missing", 10, false}));
}

}  // namespace
}  // namespace orvane::test
