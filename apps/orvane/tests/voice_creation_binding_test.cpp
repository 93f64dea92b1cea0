/*
 * Drives the voice creation form on a headless window against the fake enrollment service. A test
 * scripts the reply, invokes create_voice, waits with creation_done for the running flag to drop,
 * and then compares the notice number on the window, the receipts in the shared settings and the
 * text of the settings file. The script has to come before the press, because the request may go
 * out at once. A receipt goes to disk as Pending before the upload and is closed when the result
 * arrives, so most tests look at what that receipt holds after success, rejection, a lost reply or
 * a failed save.
 */
#include <atomic>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "voice_binding_test_support.hpp"

namespace orvane::test {
namespace {

using fakes::FakeResponse;
constexpr char kModel[] = "qwen3.8-livetranslate-flash-realtime";
// The voice id in the reply, myvoice1, differs from the myvoice typed into the form, so a test can
// tell that the saved voice came from the service's answer and not from the form.
const std::string kReady = std::string(R"({"output":{"voice":"myvoice1","target_model":")") + kModel + R"("}})";
const QwenVoiceScope kBeijing{QwenRegion::Beijing, ""};

CreationTarget qwen_target(std::string name = "myvoice") {
    return CreationTarget{CreationTarget::Qwen{kBeijing, std::move(name)}};
}

// Goes through new_creation_receipt so that the receipt has the shape of a real attempt, then
// overwrites the outcome. The default target, older, is not the form's myvoice, so receipts made
// here do not stand for an earlier attempt at the voice the form asks for.
CreationReceipt receipt_of(CreationOutcome outcome, std::string name, CreationTarget target = qwen_target("older")) {
    CreationReceipt receipt = new_creation_receipt(std::move(target), std::move(name)).value();
    receipt.outcome = std::move(outcome);
    return receipt;
}

class VoiceCreationBindingTest : public ::testing::Test {
protected:
    // The settings file must exist first, since tests compare its text before and after a press. A
    // failed ASSERT inside prepare_reference ends only that helper, but GoogleTest then skips the
    // test body.
    void SetUp() override {
        h.store_initial();
        h.prepare_reference();
        h.open_form();
    }

    // Counts from the start of the test and is not reset by a new script, so a test with several
    // presses compares against a running total.
    std::size_t uploads() const { return h.fake.requests(fakes::kQwenCustomizationRoute).size(); }

    VoiceHarness h;
};

TEST_F(VoiceCreationBindingTest, TheReceiptIsOnRecordBeforeTheUploadAndTheReadyVoiceIsSaved) {
    std::mutex mutex;
    std::string file_at_request;
    // Takes a copy of the settings file while the service handles the request, which shows what
    // would be on disk if the program died at that moment. The copy is shared with the server
    // side, hence the mutex on both ends.
    h.fake.on_request([&](const fakes::RecordedRequest&) {
        std::lock_guard lock(mutex);
        file_at_request = read_file(settings_file_path());
    });
    h.fake.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(200, kReady)});
    h.invoke("create_voice");
    EXPECT_TRUE(h.flag(ui::Prop::voice_creation_running));
    ASSERT_TRUE(h.creation_done());

    {
        std::lock_guard lock(mutex);
        const auto at_request = settings_from_toml_text(file_at_request);
        ASSERT_TRUE(at_request) << file_at_request;
        EXPECT_NE(file_at_request.find("[[voice_creations]]"), std::string::npos);
        EXPECT_NE(file_at_request.find("outcome = \"Pending\""), std::string::npos);
        ASSERT_EQ(at_request->voice_creations.size(), 1u);
        const std::string& id = at_request->voice_creations[0].attempt_id;
        // A version 4 UUID in text form: groups of 8, 4, 4, 4 and 12 digits with four hyphens make
        // 36 characters, and the version digit opens the third group at index 8 + 1 + 4 + 1 = 14.
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
    }
    const auto requests = h.fake.requests(fakes::kQwenCustomizationRoute);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("authorization").value_or(""), "Bearer sk-qwen-1");
    // These are substring searches on the raw body, so they also depend on the JSON being written
    // without spaces after the colons.
    for (const std::string piece : {R"("model":"qwen-voice-enrollment")", R"("voice_clone_mode":"normal")",
                                    R"("target_model":"qwen3.8-livetranslate-flash-realtime")",
                                    R"("data":"data:audio/wav;base64,)"}) {
        EXPECT_NE(requests[0].body.find(piece), std::string::npos) << piece;
    }

    // Read back from disk, not from the shared settings, so the checks below prove that the
    // finished voice was really saved.
    const Settings stored = load_settings();
    ASSERT_EQ(stored.voice_creations.size(), 1u);
    EXPECT_EQ(stored.voice_creations[0].name, "My voice");
    const CreationOutcome ready{CreationOutcome::QwenReady{QwenClonedVoice{"myvoice1", kModel, kBeijing, std::nullopt}}};
    EXPECT_EQ(stored.voice_creations[0].outcome, ready);
    ASSERT_EQ(stored.qwen_clones.size(), 1u);
    EXPECT_EQ(stored.qwen_clones[0].voice.voice_id, "myvoice1");
    EXPECT_NE(h.file_text().find("voice_id = \"myvoice1\""), std::string::npos);
    // A new voice joins the saved list but is not chosen for the user: the selection still has its
    // default value.
    EXPECT_EQ(stored.selected_qwen_clone, Settings{}.selected_qwen_clone);
    EXPECT_EQ(h.number(ui::Prop::voice_creation_state), 2);
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 0);
}

TEST_F(VoiceCreationBindingTest, AnUnknownResultIsNeverRepeated) {
    // The service takes the request and closes the connection without an answer. The voice may
    // exist by then, so the attempt can be called neither failed nor finished and its receipt
    // becomes Unknown.
    h.fake.script(fakes::kQwenCustomizationRoute, {FakeResponse::dropped()});
    h.invoke("create_voice");
    ASSERT_TRUE(h.creation_done());
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 9);
    EXPECT_EQ(h.text(ui::Prop::voice_creation_status_text),
              "voice enrollment request failed (timeout=false, result_unknown=true)");
    EXPECT_EQ(h.shared().voice_creations.at(0).outcome, CreationOutcome{CreationOutcome::Unknown{}});
    EXPECT_NE(h.file_text().find("outcome = \"Unknown\""), std::string::npos);

    // Clears the notice, so that the 9 expected below must come from the second press and cannot
    // be left over from the first.
    h.window->set_voice_creation_step(0);
    h.invoke("create_voice");
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 9);
    EXPECT_FALSE(h.flag(ui::Prop::voice_creation_running));
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(h.shared().voice_creations.size(), 1u);
}

TEST_F(VoiceCreationBindingTest, ARejectionClosesTheAttemptWithItsText) {
    struct Case {
        std::string code;
        std::string text;
    };
    // The second code contains the API key sk-qwen-1. The status text then reads code=None, which
    // keeps the key off the screen.
    const Case cases[] = {
        {"InvalidParameter",
         "voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)"},
        {"bad-sk-qwen-1", "voice enrollment rejected (HTTP 400, code=None, result_unknown=false)"},
    };
    // Both cases run in one harness with the same voice id. The upload count must therefore be 1
    // after the first case and 2 after the second, which also shows that a Rejected receipt does
    // not block another try.
    std::size_t attempts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        h.fake.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(400, R"({"code":")" + c.code + "\"}")});
        h.invoke("create_voice");
        ASSERT_TRUE(h.creation_done());
        ++attempts;
        EXPECT_EQ(uploads(), attempts) << "a rejected attempt leaves the name prefix free";
        EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 10);
        EXPECT_EQ(h.text(ui::Prop::voice_creation_status_text), c.text);
        EXPECT_EQ(h.shared().voice_creations.back().outcome, CreationOutcome{CreationOutcome::Rejected{}});
    }
}

TEST_F(VoiceCreationBindingTest, AReceiptThatCannotBeSavedSendsNothing) {
    const std::string before = h.file_text();
    h.fail_saves = true;
    // A good reply is ready, so an upload that slipped through would go on to create a voice and
    // not fail for some other reason.
    h.fake.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(200, kReady)});
    h.invoke("create_voice");
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 11);
    EXPECT_FALSE(h.flag(ui::Prop::voice_creation_running));
    EXPECT_EQ(h.file_text(), before);
    // The receipt is taken back out of the shared settings when its save fails; otherwise memory
    // would hold an attempt that the file does not know.
    EXPECT_TRUE(h.shared().voice_creations.empty());
    // The condition cannot come true, so this is a plain wait of 300 ms with the UI timers
    // running. It gives a stray request time to arrive before the zero is checked.
    h.wait_for([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(uploads(), 0u);
}

// Every attempt leaves a receipt, successful ones included: a full list must not lock the user
// out, so finished attempts give way; only a list of open attempts refuses.
TEST_F(VoiceCreationBindingTest, AFullListOfFinishedReceiptsGivesWayToTheOldest) {
    {
        // The guard lives in its own block so that the lock is released before the press, which
        // works on the same settings.
        auto settings = h.settings->lock().value();
        for (int i = 0; i < 256; ++i) {
            settings->voice_creations.push_back(receipt_of(CreationOutcome{CreationOutcome::Rejected{}}, std::to_string(i)));
        }
    }
    h.fake.script(fakes::kQwenCustomizationRoute, {FakeResponse::json(200, kReady)});
    h.invoke("create_voice");
    ASSERT_TRUE(h.creation_done());
    EXPECT_EQ(uploads(), 1u);
    const Settings stored = load_settings();
    ASSERT_EQ(stored.voice_creations.size(), 256u);
    // The list held receipts named 0 to 255. Adding the new one drops 0, so the front is now 1 and
    // the size stays at 256.
    EXPECT_EQ(stored.voice_creations.front().name, "1");
    EXPECT_EQ(stored.voice_creations.back().name, "My voice");
}

TEST_F(VoiceCreationBindingTest, AFullListOfOpenReceiptsRefusesWithTheUnknownNotice) {
    {
        auto settings = h.settings->lock().value();
        for (int i = 0; i < 256; ++i) {
            // Unknown receipts are still open and may stand for voices that exist, so none of them
            // may be dropped to make room. Their target differs from the form's, which leaves the
            // full list as the reason for the refusal.
            settings->voice_creations.push_back(receipt_of(CreationOutcome{CreationOutcome::Unknown{}}, std::to_string(i)));
        }
    }
    h.invoke("create_voice");
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 9);
    EXPECT_EQ(h.shared().voice_creations.size(), 256u);
    // The refusal comes before the save, so not even an attempt to write is counted.
    EXPECT_EQ(h.save_attempts, 0);
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(VoiceCreationBindingTest, TheFormIsCheckedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::function<void(VoiceHarness&)> edit;
        int notice;
    };
    std::string text2001(2001, 'x');
    // The edits reach beyond the form: some change the provider keys, one the workspace state and
    // one the reference audio. Keep the case without audio at the end, because the reset at the
    // bottom of the loop does not bring the recording back and later cases could meet notice 3
    // instead of their own.
    const std::vector<Case> cases = {
        {"name of spaces", [](VoiceHarness& v) { v.window->set_voice_creation_name("   "); }, 13},
        {"name of 81", [](VoiceHarness& v) { v.window->set_voice_creation_name(std::string(81, 'a')); }, 13},
        {"name with a tab", [](VoiceHarness& v) { v.window->set_voice_creation_name("my\tvoice"); }, 13},
        {"id with a hyphen", [](VoiceHarness& v) { v.window->set_voice_creation_id("my-voice"); }, 14},
        {"empty id", [](VoiceHarness& v) { v.window->set_voice_creation_id("  "); }, 14},
        {"workspace ending in -", [](VoiceHarness& v) { v.keys->lock().value()->qwen_workspace_id = "ws-"; }, 18},
        {"workspace being checked", [](VoiceHarness& v) { v.window->set_qwen_workspace_state(1); }, 18},
        {"no key", [](VoiceHarness& v) { v.keys->lock().value()->qwen.reset(); }, 1},
        {"key of spaces", [](VoiceHarness& v) { v.keys->lock().value()->qwen = "   "; }, 1},
        {"reference text of 2001", [&](VoiceHarness& v) { v.window->set_voice_reference_text(text2001); }, 16},
        {"no reference audio", [](VoiceHarness& v) { v.invoke("stop_reference_audio"); }, 3},
    };
    const std::string before = h.file_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.edit(h);
        h.invoke("create_voice");
        EXPECT_EQ(h.number(ui::Prop::voice_creation_step), c.notice);
        EXPECT_EQ(h.file_text(), before);
        EXPECT_EQ(h.save_attempts, 0);
        // Back to a valid form for the next case.
        h.open_form();
        // Undoes the edits that open_form does not cover. A value left behind here would let the
        // next case fail on the previous case's fault.
        h.keys->lock().value()->qwen = "sk-qwen-1";
        h.keys->lock().value()->qwen_workspace_id.reset();
        h.window->set_qwen_workspace_state(0);
        h.window->set_voice_reference_text("");
    }
    EXPECT_EQ(uploads(), 0u);
}

TEST_F(VoiceCreationBindingTest, PressesWhileRunningAndOutsideQwenModeStartNothing) {
    FakeResponse slow = FakeResponse::json(200, kReady);
    // The delay keeps the first attempt running while the second press arrives; with an instant
    // reply the second press could count as a new attempt.
    slow.delay = std::chrono::milliseconds(500);
    h.fake.script(fakes::kQwenCustomizationRoute, {slow});
    h.invoke("create_voice");
    h.invoke("create_voice");
    ASSERT_TRUE(h.creation_done());
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(h.shared().voice_creations.size(), 1u);

    // With a fresh id, the receipt of the first voice cannot be what stops the presses below; the
    // Doubao mode is.
    h.window->set_voice_creation_id("second");
    h.set("voice_provider_doubao", "true");
    h.invoke("create_voice");
    h.invoke("create_doubao_voice");
    EXPECT_EQ(h.shared().voice_creations.size(), 1u);
    h.invoke("refresh_voice_creation_form");
    EXPECT_FALSE(h.window->get_voice_creation_open());
}

TEST_F(VoiceCreationBindingTest, AKeyChangedDuringTheAttemptKeepsTheVoiceInTheReceipt) {
    FakeResponse slow = FakeResponse::json(200, kReady);
    slow.delay = std::chrono::milliseconds(300);
    h.fake.script(fakes::kQwenCustomizationRoute, {slow});
    h.invoke("create_voice");
    // The upload went out under the old key and its reply is still 300 ms away. The voice belongs
    // to the old account, so it is noted in the receipt with account_changed and kept out of the
    // list of saved voices.
    h.keys->lock().value()->qwen = "sk-qwen-2";
    ASSERT_TRUE(h.creation_done());
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 12);
    const Settings stored = load_settings();
    EXPECT_TRUE(stored.voice_creations.at(0).account_changed);
    EXPECT_TRUE(stored.qwen_clones.empty());
}

TEST_F(VoiceCreationBindingTest, AResultThatCannotBeSavedIsKeptAndSavedOnTheNextPress) {
    FakeResponse slow = FakeResponse::json(200, kReady);
    slow.delay = std::chrono::milliseconds(200);
    h.fake.script(fakes::kQwenCustomizationRoute, {slow});
    h.invoke("create_voice");
    // Set after the press, when the Pending receipt is already on disk. The save that fails is
    // thus the later one, which would have recorded the result.
    h.fail_saves = true;
    ASSERT_TRUE(h.creation_done());
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 4);
    EXPECT_TRUE(load_settings().qwen_clones.empty());
    EXPECT_TRUE(h.shared().voice_creations.at(0).outcome.is_pending());
    EXPECT_NE(h.file_text().find("outcome = \"Pending\""), std::string::npos);

    h.fail_saves = false;
    // The result was held in memory, so this press saves it without a second upload: the count
    // stays at 1 and the voice appears in the file.
    h.invoke("create_voice");
    EXPECT_EQ(uploads(), 1u);
    EXPECT_EQ(load_settings().qwen_clones.size(), 1u);
    EXPECT_EQ(h.number(ui::Prop::voice_creation_state), 2);
}

TEST_F(VoiceCreationBindingTest, AThreadThatCannotStartIsRecordedAsRejectedOnTheNextPress) {
    // An assignment evaluates its right side first. Without this reset the old binding would still
    // be attached to the same window while the new one is installed.
    h.creation.binding.reset();
    h.creation = install_voice_creation(
        h.window, *h.loop,
        VoiceCreationDeps{h.settings, h.keys, h.save, h.reference.binding, {},
                          [](VoiceCreationRequest) -> Result<ChannelReceiver<CreationResult>, std::string> {
                              return fail(std::string("no thread"));
                          }});
    h.invoke("create_voice");
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 4);
    // The receipt is saved before the thread is started, so a failed start leaves it Pending until
    // the next press closes it as Rejected.
    EXPECT_TRUE(h.shared().voice_creations.at(0).outcome.is_pending());
    h.invoke("create_voice");
    EXPECT_EQ(h.shared().voice_creations.at(0).outcome, CreationOutcome{CreationOutcome::Rejected{}});
}

TEST(VoiceCreationForm, FillsFromTheNewestQwenReceiptAndKeepsThePreviewInTheAudioLanguage) {
    Settings initial;
    // Receipts are stored oldest first, so the form is filled from the last entry.
    initial.voice_creations = {receipt_of(CreationOutcome{CreationOutcome::Rejected{}}, "Old", qwen_target("old")),
                               receipt_of(CreationOutcome{CreationOutcome::Unknown{}}, "Newest", qwen_target("newest"))};
    VoiceHarness h(initial);
    h.set("voice_creation_open", "true");
    h.invoke("refresh_voice_creation_form");
    EXPECT_EQ(h.window->get_voice_creation_name(), "Newest");
    EXPECT_EQ(h.window->get_voice_creation_id(), "newest");
    EXPECT_EQ(h.number(ui::Prop::voice_creation_step), 9) << "the newest receipt for the form's target is still open";
    EXPECT_EQ(h.window->get_voice_preview_text(), kDefaultPreviewZh);

    h.window->set_voice_language_english(true);
    h.invoke("reset_voice_preview_text");
    EXPECT_EQ(h.window->get_voice_preview_text(), "Hello, this is a preview of my new voice.");
    h.window->set_voice_language_english(false);
    h.invoke("reset_voice_preview_text");
    EXPECT_EQ(h.window->get_voice_preview_text(), kDefaultPreviewZh);
    // The reset replaces the text only while it is one of the default previews; words typed by the
    // user survive a change of language.
    h.window->set_voice_preview_text("my own words");
    h.window->set_voice_language_english(true);
    h.invoke("reset_voice_preview_text");
    EXPECT_EQ(h.window->get_voice_preview_text(), "my own words");

    VoiceHarness fresh;
    fresh.set("voice_creation_open", "true");
    fresh.invoke("refresh_voice_creation_form");
    EXPECT_EQ(fresh.window->get_voice_creation_id(), "OrvaneVoice01");
    EXPECT_EQ(fresh.window->get_voice_creation_name(), "");
}

TEST(VoiceCreationForm, TakesOverTheReadingTextOfANewReferenceOnce) {
    VoiceHarness h;
    // The UI language is set before the reference is made, and the form then receives the English
    // reading text, the English flag and the English preview together.
    h.window->set_english_ui(true);
    h.prepare_reference();
    h.set("voice_creation_open", "true");
    h.invoke("refresh_voice_creation_form");
    EXPECT_EQ(h.window->get_voice_reference_text(), kReferenceReadingEn);
    EXPECT_TRUE(h.window->get_voice_language_english());
    EXPECT_EQ(h.window->get_voice_preview_text(), "Hello, this is a preview of my new voice.");
    // The second refresh meets the same reference, whose text was already taken over, so the
    // user's edit must stay.
    h.window->set_voice_reference_text("edited");
    h.invoke("refresh_voice_creation_form");
    EXPECT_EQ(h.window->get_voice_reference_text(), "edited");
}

}  // namespace
}  // namespace orvane::test
