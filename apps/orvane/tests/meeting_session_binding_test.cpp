// Meeting start and stop, and the session setting handlers, on the headless window.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bindings/meeting/meeting_session.hpp"
#include "meeting_test_support.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the meeting start, stop and setting handlers on a headless window and checks what they
// leave behind: window texts, Stop commands, archive records and the settings file. Tests arrange
// state on the harness h, fire a handler through press_start or window.invoke, then read the
// result from window.print, channel.drain or the harness's recorded requests. State behind a
// shared pointer, such as keys or pending, can be changed at any moment, but a test that swaps a
// member of bindings calls install again before it fires the handler.
class MeetingSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the handlers are installed and does not count as a save attempt; the node
        // test below relies on save_attempts still being 0 at its first check.
        h.window.store_initial();
        h.install();
    }
    ui::MainWindow& window() { return *h.window.window; }

    test::MeetingHarness h;
};

// One row of the refusal table. The notice is more than the expected text: the loop compares it
// with three literals to decide which side effects to expect, so a changed text must be changed
// there too.
struct RefusalCase {
    std::string name;
    std::function<void(test::MeetingHarness&)> arrange;
    std::string notice;
};

TEST_F(MeetingSessionTest, AdmissionRefusalsLeaveTheStartButtonIdleWithTheirTexts) {
    // A start needs 1000 micro-units here, so 999 is one short and gives the balance text. A
    // reserve window of 999 ms or 600001 ms gives the same answer as a model without a price.
    const RefusalCase cases[] = {
        {"one micro-unit short", [](auto& m) { m.account = test::funded_account(999); }, "余额不足"},
        {"window 999 ms", [](auto& m) { m.account->reserve_window_ms = 999; }, "所选模型价格暂不可用"},
        {"window 600001 ms", [](auto& m) { m.account->reserve_window_ms = 600001; }, "所选模型价格暂不可用"},
        {"Gemini", [](auto& m) { m.set_service(ProviderKind::GeminiLiveTranslate); },
         "所选模型价格暂不可用"},
        {"OpenAI with a key in own-API mode",
         [](auto& m) {
             // A personal key and own-API mode do not open this service: the answer is still the
             // price refusal, the same one Gemini gets.
             m.set_service(ProviderKind::OpenAiTranslate);
             m.bindings.keys->lock().value()->openai = "sk-o";
             m.window.settings->lock().value()->access_mode_user_selected = true;
             m.window.settings->lock().value()->access_mode = "personal_key";
         },
         "所选模型价格暂不可用"},
        {"no price in the profile", [](auto& m) { m.account->model_prices.clear(); }, "所选模型价格暂不可用"},
        {"own-API mode without a key",
         [](auto& m) {
             m.window.settings->lock().value()->access_mode_user_selected = true;
             m.window.settings->lock().value()->access_mode = "personal_key";
             // The account is empty as well, yet the expected notice asks for the key. In own-API
             // mode the missing key is what gets reported, not the balance.
             m.account = test::funded_account(0);
             // Set only so that the key dialog can be seen to take over the workspace already in
             // the window.
             m.window.window->set_qwen_workspace("ws-1");
         },
         "请配置个人密钥"},
        {"signed out", [](auto& m) { m.account.reset(); }, "需要登录"},
        {"signed out in own-API mode with a key",
         [](auto& m) {
             // A usable personal key does not replace signing in: with the account gone the
             // sign-in text wins, even though the mode and the key are both in place.
             m.account.reset();
             *m.bindings.personal_api->lock().value() = true;
             m.bindings.keys->lock().value()->doubao = "k";
         },
         "需要登录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets its own harness, so a dialog opened or a sync counted by one row cannot
        // satisfy the checks of the next.
        test::MeetingHarness m;
        c.arrange(m);
        // Comes after arrange, so the handlers are installed over the state the row describes.
        m.install();
        // A balance comes with a signed-in account: the account settings open, not the sign-in.
        if (c.notice == "余额不足") m.window.window->set_signed_in(true);
        m.press_start();
        EXPECT_EQ(m.window.print("translating"), "false");
        EXPECT_EQ(m.window.print("status_text"), "准备就绪");
        EXPECT_EQ(m.window.print("notice_text"), c.notice);
        // A refusal must come before any side effect: no Stop command is queued and no archive
        // file is written for a session that never began.
        EXPECT_THAT(m.channel.drain(), IsEmpty());
        EXPECT_THAT(m.archive_files(), IsEmpty());
        // The pending fields are optionals, so this tests whether a number is present at all; a
        // pending sequence of 0 would count as armed too.
        EXPECT_FALSE(m.bindings.pending->speak || m.bindings.pending->listen);
        if (c.notice == "余额不足") {
            EXPECT_EQ(m.window.print("account_status_text"), "余额不足，请前往网页充值");
            // A balance refusal asks for a fresh account state, and more than one sync is
            // accepted. The other refusals must ask for none.
            EXPECT_GE(m.account_syncs, 1);
        } else {
            EXPECT_EQ(m.account_syncs, 0);
        }
        EXPECT_EQ(m.window.print("api_key_dialog_open"), c.notice == "请配置个人密钥" ? "true" : "false");
        if (c.notice == "请配置个人密钥") {
            EXPECT_EQ(m.window.print("api_key_dialog_workspace"), "ws-1");
        }
        EXPECT_EQ(m.window.print("sign_in_open"), c.notice == "需要登录" ? "true" : "false");
        // The sign-in page is loaded exactly once for the signed-out rows and not at all for the
        // rest.
        EXPECT_EQ(m.sign_in_loads, c.notice == "需要登录" ? 1 : 0);
    }
}

// The harness's default account is left as it is and covers the start with nothing to spare.
// Arming queues one Stop per direction, and the sequence number in that command is the one kept in
// pending.
TEST_F(MeetingSessionTest, AnExactlyFundedStartArmsBothDirectionsWithStops) {
    // The stored key must not switch the session to own-API access: managed_access is still true
    // after the start.
    h.bindings.keys->lock().value()->doubao = "ignored in managed mode";
    h.press_start();
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
    EXPECT_EQ(h.bindings.pending->speak, std::optional<std::uint64_t>(1));
    EXPECT_EQ(h.bindings.pending->listen, std::optional<std::uint64_t>(1));
    EXPECT_EQ(h.window.print("translating"), "true");
    EXPECT_EQ(h.window.print("status_text"), "正在连接");
    EXPECT_EQ(h.window.print("notice_text"), "");
    EXPECT_EQ(h.window.print("managed_access"), "true");
    EXPECT_THAT(h.microphone_requests, ElementsAre("uid:mic-1"));
    EXPECT_THAT(h.source_requests, ElementsAre("system"));
    // Both captures were ready before the start. Arming asks for them anew and clears the flags,
    // so readiness has to be reported again for this session.
    EXPECT_FALSE(h.devices()->microphone_ready);
    EXPECT_FALSE(h.devices()->listen_source_ready);
    EXPECT_THAT(h.language_syncs, ElementsAre(true));
    // The command channel itself agrees with pending: its current Speak sequence is the 1 that the
    // drained Stop carried.
    ASSERT_TRUE(h.channel.ends.commands.current_sequence(Direction::Speak) == 1);
}

TEST_F(MeetingSessionTest, ANegativeWalletAmountCountsAsZero) {
    // Presses start and returns the notice, where an empty text means the start was admitted. Each
    // call leaves a changed window behind, so the calls depend on their order.
    const auto start_notice = [&] {
        // Arming marks the captures not ready; the devices report ready again in between.
        h.devices()->microphone_ready = true;
        h.devices()->listen_source_ready = true;
        h.press_start();
        return h.window.print("notice_text");
    };
    // A raw -5000 would drag the sum far below the need. Read as zero it leaves this device's 400
    // without effect, and the available amount alone still covers the start.
    h.account->wallet.reserved_micro = -5000;
    h.account->session_reserved_micro = 400;
    EXPECT_EQ(start_notice(), "");
    // Nothing free, but this device's own reservation (bounded by the wallet's) covers it.
    h.account->wallet.available_micro = -1;
    // The sum is 0 + min(5000, 1000) = 1000, exactly enough. Adding the raw -1 would give 999 and
    // a refusal.
    h.account->wallet.reserved_micro = 1000;
    h.account->session_reserved_micro = 5000;
    EXPECT_EQ(start_notice(), "");
    // Now min(5000, 999) = 999, one short. The wallet's reserved amount caps the device's larger
    // claim of 5000.
    h.account->wallet.reserved_micro = 999;
    EXPECT_EQ(start_notice(), "余额不足");
    h.account->wallet.reserved_micro = 1000;
    // The reservation is back at a sufficient 1000, so only the negative balance can cause this
    // refusal.
    h.account->wallet.balance_micro = -1000;
    EXPECT_EQ(start_notice(), "余额不足");
}

TEST_F(MeetingSessionTest, QwenRecordNamesTheModelAndBothRoutesInTheInterfaceLanguage) {
    h.set_service(ProviderKind::QwenLiveTranslate);
    h.press_start();
    const auto record = h.only_archive_record();
    // The label joins the model with the kind of access. Under managed access the second half
    // names the service; the own-API test below expects the personal wording instead.
    EXPECT_EQ(record["provider"], "qwen3.8-livetranslate-flash-realtime · Orvane 服务");
    EXPECT_EQ(record["direction"], "中文 → 英语 / 英语 → 中文");
    // The listening side translates the other party's speech, so its source is the target of the
    // zh to en pair.
    EXPECT_EQ(record["listen_source_code"], "en");
    EXPECT_EQ(record["mode"], "meeting");
}

TEST_F(MeetingSessionTest, DoubaoOwnApiRecordNamesThePersonalKeyAndTheNativeNames) {
    {
        // The inner block gives the settings guard back before press_start, so the start handler
        // does not run while the test holds that lock.
        auto settings = h.window.settings->lock().value();
        settings->access_mode_user_selected = true;
        settings->access_mode = "personal_key";
    }
    h.bindings.keys->lock().value()->doubao = "sk-d";
    h.press_start();
    const auto record = h.only_archive_record();
    EXPECT_EQ(record["provider"], "Doubao AST 2.0 · 个人 API");
    // Doubao's record shows one two-way pair with each language in its own name, where the Qwen
    // record lists two one-way routes in the interface language.
    EXPECT_EQ(record["direction"], "中文 ⇄ English");
    EXPECT_EQ(h.window.print("managed_access"), "false");
    // Nothing in the test sets this flag; the start derives it from the access mode in the
    // settings and publishes it.
    EXPECT_TRUE(*h.bindings.personal_api->lock().value());
}

TEST_F(MeetingSessionTest, AFailedRecordIsLoggedAndShownAndTheStartStillArms) {
    // The record's file name is fixed by the archive's clock and id source; a folder in its
    // place makes the save fail.
    std::filesystem::create_directory(h.archive_folder.path() / "sessions" /
                                      "20250601T101500.250Z-ffffffffffffffffffffffffffffffff.json");
    ::testing::internal::CaptureStderr();
    // Stderr is captured only around the start, since the failed save is logged during the press
    // itself.
    h.press_start();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("ORVANE_ARCHIVE begin failed: "));
    // The record is open in memory: the window says it is not saved yet, in the user's terms.
    EXPECT_EQ(h.window.print("history_notice_text"), "会话记录不可用：无法写入文件");
    // The history panel and the main notice carry different texts: the first names the failure,
    // the second adds that subtitles stay in memory and saving is retried.
    EXPECT_EQ(h.window.print("notice_text"), "会话记录暂未保存：无法写入文件；字幕保留在内存中，会自动重试");
    // Keeping a record is secondary to the meeting: both directions are armed although the save
    // failed.
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
}

// A start with no ready direction used to leave the window showing "connecting" for good.
TEST_F(MeetingSessionTest, NeitherDirectionReadyIsARefusalWithoutRecordOrCommand) {
    // One missing device per direction is enough. Speak cannot run without the microphone and
    // Listen cannot run without the translation output, so nothing is left to start.
    h.devices()->microphone_ready = false;
    h.devices()->translation_output_ready = false;
    h.press_start();
    EXPECT_EQ(h.window.print("translating"), "false");
    EXPECT_EQ(h.window.print("status_text"), "准备就绪");
    EXPECT_EQ(h.window.print("notice_text"), "请选择至少一路可用音频来源，并检查输出设备");
    EXPECT_THAT(h.archive_files(), IsEmpty());
    EXPECT_THAT(h.channel.drain(), IsEmpty());
}

TEST_F(MeetingSessionTest, OnlyListenReadyArmsListenAndStillOpensTheRecord) {
    // The virtual microphone carries only the Speak direction, so losing it must leave Listen
    // untouched.
    h.devices()->virtual_mic_ready = false;
    h.press_start();
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Listen 1"));
    EXPECT_FALSE(h.bindings.pending->speak);
    // One ready direction is enough for a session, and a session has exactly one record however
    // many directions run.
    EXPECT_EQ(h.archive_files().size(), 1u);
}

TEST_F(MeetingSessionTest, AMissingWorkerStopsTheWholeStart) {
    h.bindings.request_microphone = nullptr;
    // The handlers were installed in SetUp with a working request_microphone, so they are
    // installed again to pick up the empty one.
    h.install();
    h.press_start();
    // Traced: arming Speak sends Stop Speak 1, then the microphone request fails and the whole
    // session is stopped. That stop sends Stop Speak 2 and Stop Listen 1; Listen was never armed,
    // so its count begins here.
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Speak 2", "Stop Listen 1"));
    EXPECT_EQ(h.window.print("translating"), "false");
    EXPECT_EQ(h.window.print("notice_text"), "麦克风工作线程不可用");
    EXPECT_FALSE(h.bindings.pending->speak || h.bindings.pending->listen);
    // Speak is set up first and its failure ends the start, so the listen source is never asked
    // for.
    EXPECT_THAT(h.source_requests, IsEmpty());
}

TEST_F(MeetingSessionTest, RefusalsBeforeAdmissionKeepTheStatus) {
    // Meeting and venue interpretation exclude each other, and this is decided before the account
    // is looked at.
    window().set_venue_running(true);
    h.press_start();
    EXPECT_EQ(h.window.print("notice_text"), "请先停止会场口译");
    EXPECT_EQ(h.window.print("status_text"), "正在连接");
    EXPECT_EQ(h.window.print("translating"), "false");

    window().set_venue_running(false);
    // A language sync that reports failure ends the start before any command is queued.
    h.language_sync_result = false;
    h.press_start();
    EXPECT_EQ(h.window.print("translating"), "false");
    EXPECT_THAT(h.channel.drain(), IsEmpty());
}

TEST_F(MeetingSessionTest, StoppingTwiceStopsBothDirectionsEachTimeAndFinishesOnlyTheMeetingRecord) {
    h.press_start();
    // Throws away the two Stop commands of the start, so that the loop counts only those sent by
    // the stop handler.
    h.channel.drain();
    window().set_elapsed_text("01:23");
    // The second round stops a session that is already stopped. The handler must still send both
    // commands and reset the window, so stopping can be repeated without harm to the record.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        h.window.invoke("stop_translation");
        const auto commands = h.channel.drain();
        ASSERT_EQ(commands.size(), 2u);
        // Only the prefix is compared because the sequence number grows with every round.
        EXPECT_THAT(commands[0], ::testing::StartsWith("Stop Speak "));
        EXPECT_THAT(commands[1], ::testing::StartsWith("Stop Listen "));
        EXPECT_EQ(h.window.print("status_text"), "已停止");
        EXPECT_EQ(h.window.print("elapsed_text"), "00:00");
        EXPECT_FALSE(h.bindings.pending->speak || h.bindings.pending->listen);
    }
    EXPECT_TRUE(h.only_archive_record().contains("ended_at"));
    EXPECT_FALSE(h.only_archive_record()["ended_at"].is_null());
    // One update per round, the second included: the window is refreshed even when there was
    // nothing left to stop.
    EXPECT_EQ(h.microphone_level_updates, 2);
    EXPECT_EQ(h.history_shows, 2);

    // A running venue record is the venue's to close.
    ASSERT_TRUE(lock_archive(*h.archive)->begin_session("venue", "zh → en", "venue", "zh", "en", std::nullopt));
    h.window.invoke("stop_translation");
    // Stopping a meeting finishes the active record only when it is a meeting's, so the venue
    // record stays open.
    EXPECT_TRUE(lock_archive(*h.archive)->active_id().has_value());
}

TEST_F(MeetingSessionTest, DirectionIndexOneStoresEnZhAndEndsTheSession) {
    window().set_translating(true);
    // Set by hand without a start. The 7 must be dropped from pending, while the Stop commands
    // below count from 1 because the channel has sent nothing yet.
    h.bindings.pending->speak = 7;
    h.window.invoke("set_direction 1");
    EXPECT_THAT(h.window.file_text(), HasSubstr("direction = \"en-zh\""));
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
    EXPECT_EQ(h.window.print("status_text"), "方向已更改");
    EXPECT_EQ(h.window.print("translating"), "false");
    EXPECT_FALSE(h.bindings.pending->speak);
    // The shared language pair changes along with the settings file, so a later start uses the new
    // direction.
    EXPECT_EQ(*h.bindings.languages->lock().value(), LanguagePair::en_to_zh());
    // An index without a meaning of its own does not fail; it stores zh-en, the same as the
    // default direction.
    h.window.invoke("set_direction 5");
    EXPECT_THAT(h.window.file_text(), HasSubstr("direction = \"zh-en\""));
}

TEST_F(MeetingSessionTest, ServiceChoiceIsLimitedToDoubaoAndQwenWhileSignedInAndIdle) {
    h.window.invoke("select_provider 1");
    // The window had already moved to entry 1, so the handler has to put the index back to the
    // service still in use.
    EXPECT_EQ(h.window.print("provider_index"), "0");
    EXPECT_EQ(h.window.print("notice_text"), "登录后可选择豆包或千问");
    // Even a refused pick refreshes the header once.
    ASSERT_EQ(h.header_updates.size(), 1u);

    window().set_translating(true);
    h.window.invoke("select_provider 3");
    EXPECT_EQ(h.window.print("notice_text"), "先停止翻译，再切换服务方式");
    // The refusal happens before the shared service changes and before any Stop is sent, so a
    // running translation is not disturbed.
    EXPECT_EQ(h.service(), ProviderKind::DoubaoAst);
    EXPECT_THAT(h.channel.drain(), IsEmpty());

    window().set_translating(false);
    // Stored before the pick so that the key status can be seen to follow the newly chosen
    // service.
    h.bindings.keys->lock().value()->qwen = "sk-q";
    h.window.invoke("select_provider 3");
    EXPECT_EQ(h.service(), ProviderKind::QwenLiveTranslate);
    EXPECT_THAT(h.window.file_text(), HasSubstr("provider = \"qwen\""));
    EXPECT_THAT(h.channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
    EXPECT_EQ(h.window.print("api_key_status_text"), "已配置密钥");
    EXPECT_EQ(h.window.print("status_text"), "配置已更改");
    EXPECT_EQ(h.header_updates.back().service, ProviderKind::QwenLiveTranslate);

    h.account.reset();
    h.window.invoke("select_provider 0");
    // Signed out, a pick of Doubao is refused and the index returns to 3, the service chosen last,
    // not to a fixed default.
    EXPECT_EQ(h.window.print("provider_index"), "3");
    EXPECT_EQ(h.window.print("notice_text"), "登录后可选择豆包或千问");
}

TEST_F(MeetingSessionTest, OutputPickMovesTranslatedSpeechOnceAndMarksTheOutputNotReady) {
    // Entry 0 is the output already in use, so no request goes to the worker and the status keeps
    // its text.
    h.window.invoke("select_translation_output 0");
    EXPECT_THAT(h.output_requests, IsEmpty());
    EXPECT_EQ(h.window.print("status_text"), "准备就绪");
    h.window.invoke("select_translation_output 1");
    EXPECT_THAT(h.output_requests, ElementsAre("uid:phones"));
    EXPECT_EQ(h.window.print("status_text"), "正在切换译声播放设备");
    EXPECT_EQ(h.window.print("translation_output_ready"), "false");
    // Only Listen plays through this output. Speak does not need it, so one direction can still be
    // started while the switch is under way.
    EXPECT_EQ(h.window.print("any_direction_ready"), "true");
    EXPECT_THAT(h.window.file_text(), HasSubstr("listen_output = \"uid:phones\""));
    // Index 2 adds no request: the count stays at the one made for the headphones.
    h.window.invoke("select_translation_output 2");
    EXPECT_EQ(h.output_requests.size(), 1u);
}

TEST_F(MeetingSessionTest, NodeThreeIsIgnoredAndAFailedNodeSaveIsUndone) {
    h.window.invoke("select_translation_node 3");
    // Counts attempts rather than reading the file, so a save of unchanged values would be noticed
    // too.
    EXPECT_EQ(h.window.save_attempts, 0);
    h.window.invoke("select_translation_node 2");
    EXPECT_THAT(h.window.file_text(), HasSubstr("translation_node = \"singapore\""));
    h.window.fail_saves = true;
    h.window.invoke("select_translation_node 1");
    // A failed save is rolled back in memory and in the window's index. The volume handler below
    // differs: it keeps the new value.
    EXPECT_EQ(h.window.shared().translation_node, NodePreference::Singapore);
    EXPECT_EQ(h.window.print("translation_node_index"), "2");
    EXPECT_EQ(h.window.print("notice_text"), "节点设置保存失败：没有写入权限");
}

TEST_F(MeetingSessionTest, MicrophonePickWhileIdleNamesTheInputAndStoresItsKey) {
    h.window.invoke("select_microphone 0");
    // Off is still passed to the worker, as a request without a device, so that a capture in use
    // can be let go.
    EXPECT_THAT(h.microphone_requests, ElementsAre("<none>"));
    EXPECT_EQ(h.window.print("microphone_name"), "输入 关闭");
    EXPECT_EQ(h.window.print("microphone_ready"), "false");
    EXPECT_THAT(h.window.file_text(), HasSubstr("mic_source = \"off\""));
    h.window.invoke("select_microphone 1");
    // While idle no capture is opened, so a pick counts as ready at once. During a translation it
    // is not ready until the capture reports.
    EXPECT_EQ(h.window.print("microphone_ready"), "true");
    EXPECT_EQ(h.window.print("microphone_name"), "输入 Desk Mic");
    window().set_translating(true);
    h.devices()->microphones.push_back(workers::CaptureSourceSelector{workers::CaptureSourceSelector::Device{"mic-2", "USB"}});
    h.window.invoke("select_microphone 2");
    EXPECT_THAT(h.microphone_requests, ElementsAre("<none>", "<none>", "uid:mic-2"));
    EXPECT_EQ(h.window.print("microphone_ready"), "false");
}

TEST_F(MeetingSessionTest, SpeakerVolumeIsClampedAppliedAndStored) {
    // Values outside 0 to 100 are pulled to the nearest end, so -5 is stored as 0 and 250 as 100.
    h.window.invoke("set_speaker_volume -5");
    EXPECT_THAT(h.window.file_text(), HasSubstr("speaker_volume = 0"));
    h.window.invoke("set_speaker_volume 250");
    EXPECT_THAT(h.window.file_text(), HasSubstr("speaker_volume = 100"));
    h.window.fail_saves = true;
    h.window.invoke("set_speaker_volume 40");
    EXPECT_EQ(h.window.print("notice_text"), "音量保存失败：没有写入权限");
    // The volume is already applied, so it stays at 40 for this run even though it could not be
    // stored.
    EXPECT_EQ(h.window.shared().speaker_volume, 40u);
}

TEST_F(MeetingSessionTest, RecommendedSourceSwitchesTheMeetingBusToSystemAudio) {
    std::vector<int> picks;
    // Takes the place of the installed source handler, so the recommended pick is recorded here
    // and not acted on.
    window().on_select_listen_source([&](int index) { picks.push_back(index); });
    h.window.invoke("select_recommended_source");
    EXPECT_THAT(picks, IsEmpty());
    window().set_listen_via_meeting_bus(true);
    {
        // The block releases the device guard before the next invoke, whose handler has to read
        // the same list.
        auto devices = h.devices();
        // Put at the front, the bus takes index 0 and moves the other sources up by one, which is
        // how system audio comes to be at 2.
        devices->listen_sources.insert(devices->listen_sources.begin(), AudioSource{audio_sources::MeetingBusSource{}});
    }
    h.window.invoke("select_recommended_source");
    EXPECT_THAT(picks, ElementsAre(2));
    // The callback above only records, so this index was set by the recommended-source handler
    // itself.
    EXPECT_EQ(h.window.print("listen_source_index"), "2");
}

}  // namespace
}  // namespace orvane
