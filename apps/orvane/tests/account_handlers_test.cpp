// The account page's handlers on the headless window against the fake account service.
#include "bindings/account/account_handlers.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "account/account_snapshot.hpp"
#include "account_handlers_support.hpp"
#include "bindings/history/history.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/fakes/run.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "startup/engine_start.hpp"
#include "window_access.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// Invokes the account page's handlers by name and checks what they leave in the window, the
// settings, the command channel, the archive and the fake service's records. What a handler does
// itself can be checked straight after invoke(); what its worker brings back shows only after
// wait_for() has run the UI loop. Timers are stepped with advance() on the loop's own clock, which
// lets the tests check delays to the millisecond. The last tests post steps to the engine's view
// of the window, which take effect when the loop runs its pending closures.
TEST_F(AccountHandlersTest, SignOutStopsBothDirectionsRevokesAndForgetsTheLogin) {
    sign_in();
    auto handlers = install();
    service_.set_answers(kLogoutRoute, {fakes::FakeAnswer::json(204, "")});
    window().set_translating(true);
    window().set_venue_running(true);
    window().set_sms_busy(true);
    int aborted = 0;
    window().on_abort_venue_session([&aborted] { ++aborted; });
    int recharges_forgotten = 0;
    handlers->context.recharge_forgotten = [&recharges_forgotten] { ++recharges_forgotten; };
    *handlers->context.pending_link->lock().value() = PendingLinkEntry{"https://example.test/recharge", "u1", 0};

    harness_->invoke("sign_out");
    // Both directions are stopped and the flags cleared in the handler itself, before the service
    // has answered, so no wait is needed yet.
    EXPECT_EQ(channel_.drain(), (std::vector<std::string>{"Stop Speak 1", "Stop Listen 1"}));
    EXPECT_FALSE(window().get_translating());
    EXPECT_FALSE(window().get_sms_busy());
    EXPECT_EQ(aborted, 1);
    // The pending recharge and its kept link go with the account.
    EXPECT_EQ(recharges_forgotten, 1);
    EXPECT_FALSE(handlers->context.pending_link->lock().value()->has_value());

    // The signed-out text comes with the worker's result; the checks on the file and the snapshot
    // below depend on that result having been applied.
    ASSERT_TRUE(wait_for([&] { return prop("account_status_text") == kSignedOutText; }));
    EXPECT_EQ(service_.requests(kLogoutRoute).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(store_.file));
    EXPECT_FALSE(window().get_signed_in());
    EXPECT_FALSE(account_snapshot(client()).has_value());
}

TEST_F(AccountHandlersTest, AnUnconfirmedRevocationKeepsTheUserSignedInAndOpensTheAccountPage) {
    sign_in();
    auto handlers = install();
    // An error status does not prove that the service revoked the login.
    service_.set_answers(kLogoutRoute, {fakes::FakeAnswer::json(500, R"({"error":"x"})")});

    harness_->invoke("sign_out");
    // Opening the settings is part of applying the failed result, so it serves as the sign that
    // the worker is done.
    ASSERT_TRUE(wait_for([&] { return window().get_settings_open(); }));
    EXPECT_EQ(prop("settings_tab"), "3");
    EXPECT_EQ(prop("account_status_text"), "服务端撤销尚未确认，请联网后重试退出登录");
    // The login stays in memory and on disk, because the user needs it to try the sign-out again.
    EXPECT_TRUE(account_snapshot(client()).has_value());
    EXPECT_TRUE(std::filesystem::exists(store_.file));
}

TEST_F(AccountHandlersTest, AStaleSignOutResultChangesNothing) {
    sign_in();
    auto handlers = install();
    // The result claims a generation five ahead of the current one, so it belongs to some other
    // sign-in. Were it applied, the status text would change.
    apply_sign_out_result(window(), *handlers, std::nullopt, handlers->sign_in_generation->load() + 5);
    EXPECT_EQ(prop("account_status_text"), "");
}

TEST_F(AccountHandlersTest, AccessModeIsRefusedWhileAVenueRunsAndStoredWhileIdle) {
    harness_->store_initial();
    auto handlers = install(false);
    window().set_venue_running(true);
    // The text after the handler's name is its argument; false means not managed, which is the
    // personal key mode.
    harness_->invoke("set_access_mode false");
    EXPECT_EQ(prop("notice_text"), kStopBeforeSwitchingText);
    // The refusal comes before the first attempt to save, and no direction is told to stop.
    EXPECT_EQ(harness_->save_attempts, 0);
    EXPECT_TRUE(channel_.drain().empty());

    window().set_venue_running(false);
    harness_->invoke("set_access_mode false");
    EXPECT_EQ(harness_->shared().access_mode, "personal_key");
    EXPECT_TRUE(harness_->shared().access_mode_user_selected);
    EXPECT_NE(harness_->file_text().find("access_mode = \"personal_key\""), std::string::npos);
    // The fixture shares this flag with the handlers, so it shows the switch reached the running
    // program as well as the settings file.
    EXPECT_TRUE(*personal_->lock().value());
    EXPECT_EQ(channel_.drain(), (std::vector<std::string>{"Stop Speak 1", "Stop Listen 1"}));
    EXPECT_FALSE(window().get_translating());
}

TEST_F(AccountHandlersTest, AFailedSaveLeavesTheModeAndTheDirectionsAlone) {
    auto handlers = install(false);
    // Shows the order the handler keeps: the save comes first, and the shared settings, the key
    // mode flag and the stop commands follow only when it has worked. After a failed save the
    // program and the file still agree.
    harness_->fail_saves = true;
    harness_->invoke("set_access_mode false");
    EXPECT_EQ(prop("notice_text"), "保存设置失败：没有写入权限");
    EXPECT_EQ(harness_->shared().access_mode, "managed");
    EXPECT_FALSE(*personal_->lock().value());
    EXPECT_TRUE(channel_.drain().empty());
}

TEST_F(AccountHandlersTest, CopyFillsTheClipboardAndEachToastIsClearedByItsOwnTimer) {
    auto handlers = install(false);
    // Everything after the first space is one argument, so the space inside the copied text
    // survives.
    harness_->invoke("copy_text https://example.org/a b");
    EXPECT_EQ(window().headless_clipboard_text(), "https://example.org/a b");
    EXPECT_EQ(prop("toast_text"), "已复制");

    harness_->loop->advance(1500ms);
    // The second copy fails, which gives a different toast that can be told from the first.
    window().set_headless_clipboard_refuses(true);
    window().set_english_ui(true);
    harness_->invoke("copy_text again");
    EXPECT_EQ(prop("toast_text"), "Copy failed");
    // This is 1500 + 500 = 2000 ms after the first copy but only 500 ms after the second, so it is
    // the first timer that fires.
    harness_->loop->advance(500ms);
    EXPECT_EQ(prop("toast_text"), "") << "the first copy's timer clears the second toast";
}

// The copy used to look for the window first and fill nothing once it was gone.
TEST(CopyTextHandler, FillsTheClipboardBeforeItLooksForTheWindow) {
    std::shared_ptr<ui::MainWindow> window = ui::MainWindow::create_headless();
    AccountHandlers handlers(ui::WeakWindow(window), AccountHandlerContext{});
    // Keeps the writer the handlers took from the window before the recording one replaces it, so
    // that it can be tried at the end.
    const ui::MainWindow::ClipboardWriter windows_own = handlers.clipboard;
    std::vector<std::string> copied;
    handlers.clipboard = [&copied](std::string_view text) {
        copied.emplace_back(text);
        return true;
    };
    // The handlers hold the window weakly, so this ends it and their next upgrade finds nothing.
    window.reset();
    on_copy_text(handlers, "OrvaneVirtualMic");
    EXPECT_EQ(copied, (std::vector<std::string>{"OrvaneVirtualMic"}));
    EXPECT_TRUE(handlers.toast_timers.empty()) << "no toast without the window";
    ASSERT_TRUE(windows_own);
    // The writer must not reach into the window object, which is gone by now.
    EXPECT_TRUE(windows_own("after the window")) << "the window's clipboard outlives the window";
}

// Only a refresh that starts records its instant, which the account timers pace from: the press
// refused while one runs leaves the first instant, the next started one replaces it.
TEST_F(AccountHandlersTest, TwoQuickRefreshesRunOneTaskAndOnlyTheStartedOneIsRecorded) {
    sign_in();
    auto handlers = install();
    // sign_in() has already loaded the profile once, so the count is compared with this baseline
    // and not with zero.
    const std::size_t before = service_.requests(kProfileRoute).size();
    const auto first = harness_->loop->now();
    harness_->invoke("refresh_account");
    harness_->loop->advance(3s);
    harness_->invoke("refresh_account");
    EXPECT_EQ(*handlers->context.last_refresh, first);
    // The flag is cleared by the worker's result closure, so the loop has to run before another
    // refresh can start.
    ASSERT_TRUE(wait_for([&] { return !handlers->context.refresh_in_flight->load(); }));
    harness_->loop->run_pending();
    EXPECT_EQ(service_.requests(kProfileRoute).size(), before + 1);
    EXPECT_TRUE(window().get_signed_in());

    harness_->loop->advance(2s);
    harness_->invoke("refresh_account");
    // 3 s before the refused press and 2 s after it make 5 s on the loop's clock; the refused
    // press at 3 s left no trace.
    EXPECT_EQ(*handlers->context.last_refresh, first + 5s);
    // Lets the second worker deliver its result before the fixture is torn down.
    ASSERT_TRUE(wait_for([&] { return !handlers->context.refresh_in_flight->load(); }));
    harness_->loop->run_pending();
}

TEST_F(AccountHandlersTest, ARefreshWithoutAClientRecordsNothing) {
    auto handlers = install(false);
    harness_->invoke("refresh_account");
    // Without a client there is no task, so neither the instant nor the flag may be touched; a
    // flag set here would have no result to clear it.
    EXPECT_FALSE(handlers->context.last_refresh->has_value());
    EXPECT_FALSE(handlers->context.refresh_in_flight->load());
}

TEST_F(AccountHandlersTest, AThreadThatCannotStartLeavesNoFlagSetAndSaysWhy) {
    // Has to come before install(), which copies the starter into the context.
    starter_ = refusing_starter();
    sign_in();
    auto handlers = install();
    harness_->invoke("refresh_account");
    // The refused thread still posts a result in its failure form, so the flag is cleared on the
    // same path as after a failed refresh.
    ASSERT_TRUE(wait_for([&] { return !handlers->context.refresh_in_flight->load(); }));
    EXPECT_EQ(prop("account_status_text"), "failed to spawn thread: Resource temporarily unavailable");

    // Emptied so that the same text below can come from the sync alone.
    window().set_account_status_text("");
    harness_->invoke("sync_account");
    // The sync puts up its progress text first; the wait ends when the result replaces it.
    ASSERT_TRUE(wait_for([&] { return prop("account_status_text") != kSyncingAccountText; }));
    EXPECT_EQ(prop("account_status_text"), "failed to spawn thread: Resource temporarily unavailable");
}

TEST_F(AccountHandlersTest, StartupRefreshWithoutASavedLoginShowsNothing) {
    auto handlers = install();
    window().set_sign_in_restoring(true);
    start_startup_account_refresh(*handlers);
    ASSERT_TRUE(wait_for([&] { return prop("sign_in_restoring") == "false"; }));
    // Having no saved login is the normal state of a new user, so the restore ends without a
    // message.
    EXPECT_EQ(prop("account_status_text"), "");
}

// The account service failed at start-up: the stored sign-in was shown as signed out, with the
// service's raw status, and only the 30 s refresh looked again.
TEST_F(AccountHandlersTest, AStoredSignInTheServiceCannotCheckIsKeptAndCheckedAgainWithBackoff) {
    seal_login("r1");
    // The five answers serve four checks, because a connection that drops is tried once more
    // within the same check: the third check uses up both drops and the fourth gets the tokens.
    service_.set_answers(kRefreshRoute, {fakes::FakeAnswer::json(500, R"({"code":"INTERNAL","message":"down"})"),
                                         fakes::FakeAnswer::json(200, "{not json"), fakes::FakeAnswer::dropped(),
                                         fakes::FakeAnswer::dropped(),
                                         fakes::FakeAnswer::json(200, token_json("a1", "r2", 3600))});
    service_.set_answers(kProfileRoute, {fakes::FakeAnswer::json(200, profile_json("u1"))});
    auto handlers = install();
    window().set_sign_in_restoring(true);
    start_startup_account_refresh(*handlers);

    // A 500, an unreadable answer, then no answer at all (a send and its one resend): each check
    // comes back later, 2, 4 and 8 s after the failure, with the sign-in still held.
    const std::size_t expected_requests[] = {1, 2, 4};
    const std::chrono::milliseconds waits[] = {2s, 4s, 8s};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(wait_for([&] { return handlers->restore_failures == i + 1; }));
        EXPECT_EQ(service_.requests(kRefreshRoute).size(), expected_requests[i]);
        EXPECT_EQ(prop("sign_in_restoring"), "true");
        EXPECT_EQ(prop("account_status_text"), kAccountServiceRetryingText);
        EXPECT_FALSE(window().get_signed_in());
        // The window does not show the user as signed in yet, but the client still holds the login
        // and can check it again.
        EXPECT_TRUE(account_has_sign_in(client()));
        // Stops one millisecond short of the retry and runs whatever is due, which shows the delay
        // is not shorter than stated. The last millisecond then sets the retry off.
        harness_->loop->advance(waits[i] - 1ms);
        harness_->loop->run_pending();
        EXPECT_EQ(service_.requests(kRefreshRoute).size(), expected_requests[i]) << "not before its time";
        harness_->loop->advance(1ms);
    }
    ASSERT_TRUE(wait_for([&] { return window().get_signed_in(); }));
    EXPECT_EQ(prop("sign_in_restoring"), "false");
    EXPECT_EQ(prop("account_status_text"), "");
    // Success resets the count, so a later outage starts again from the shortest delay.
    EXPECT_EQ(handlers->restore_failures, 0u);
    // The last check still sends the stored r1: the failed ones neither replaced nor dropped it.
    EXPECT_EQ(service_.requests(kRefreshRoute).back().body, R"({"refresh_token":"r1"})");
}

TEST_F(AccountHandlersTest, ASignInTheServiceRefusesEndsTheRestoreAtOnce) {
    seal_login("r1");
    // A 401 is a verdict on the login and not an outage, so trying again could not help.
    service_.set_answers(kRefreshRoute,
                         {fakes::FakeAnswer::json(401, R"({"code":"UNAUTHORIZED","message":"refresh token revoked"})")});
    auto handlers = install();
    window().set_sign_in_restoring(true);
    start_startup_account_refresh(*handlers);
    ASSERT_TRUE(wait_for([&] { return prop("sign_in_restoring") == "false"; }));
    EXPECT_EQ(prop("account_status_text"), "UNAUTHORIZED: refresh token revoked");
    // The refusal is not counted as a failed check and leaves no timer behind.
    EXPECT_EQ(handlers->restore_failures, 0u);
    EXPECT_FALSE(handlers->restore_retry_timer);
}

TEST(RestoreRetry, DoublesFromTwoSecondsToThirty) {
    // The fifth value would be 32 s by doubling and is cut to 30 s, where the delay then stays.
    const std::vector<std::chrono::milliseconds> expected = {2s, 4s, 8s, 16s, 30s, 30s};
    for (unsigned failures = 0; failures < expected.size(); ++failures) {
        EXPECT_EQ(restore_retry_delay(failures), expected[failures]) << failures;
    }
    // A large count must meet the cap too. Shifting by 1000 bits is undefined in C++, so the count
    // has to be limited before it is used for doubling.
    EXPECT_EQ(restore_retry_delay(1000), 30s);
}

TEST_F(AccountHandlersTest, APeriodicResultWhileNotTranslatingOnlyClearsTheInFlightFlag) {
    sign_in();
    auto handlers = install();
    window().set_account_name("before");
    // Set by hand because the result is applied directly, without a refresh having been started.
    handlers->context.refresh_in_flight->store(true);
    apply_periodic_account_refresh(window(), *handlers, *account_snapshot(client()));
    EXPECT_FALSE(handlers->context.refresh_in_flight->load());
    // The snapshot holds the signed-in profile, so the untouched name shows it was not copied to
    // the window.
    EXPECT_EQ(prop("account_name"), "before");
}

TEST_F(AccountHandlersTest, SyncWithoutAClientSaysTheServiceIsNotConfigured) {
    auto handlers = install(false);
    harness_->invoke("sync_account");
    // The text is there without a wait: with no client the handler answers by itself and starts no
    // worker.
    EXPECT_EQ(prop("account_status_text"), kServiceNotConfiguredStatus);
}

TEST_F(AccountHandlersTest, DeletingTheRunningRecordFailsAndAClosedOneIsRemovedWithANotice) {
    archive_ = open_history_archive(window(), dir_.path() / "sessions");
    ASSERT_TRUE(archive_);
    std::string running;
    std::string closed;
    {
        // The guard lives in its own block, since the delete handler locks the same archive on
        // this thread later.
        auto guard = lock_archive(*archive_);
        closed = guard->begin_meeting_session("p", "d", "zh", "en").value();
        // Beginning, finishing and beginning again leaves one closed record and one still in
        // progress.
        ASSERT_TRUE(guard->finish_active());
        running = guard->begin_meeting_session("p", "d", "zh", "en").value();
    }
    auto handlers = install(false);
    window().set_history_session_id(running);
    harness_->invoke("delete_history_session " + running);
    EXPECT_EQ(window().get_history_notice_text(), "删除失败：不能删除进行中的会话");
    // A refused delete leaves the selected record as it was.
    EXPECT_EQ(window().get_history_session_id(), running);

    harness_->invoke("delete_history_session " + closed);
    EXPECT_EQ(window().get_history_notice_text(), "已删除这条记录");
    // A successful delete empties the selected id, here even though it named the running record
    // and not the deleted one.
    EXPECT_EQ(window().get_history_session_id(), "");
    EXPECT_EQ(lock_archive(*archive_)->find(closed), nullptr);
    // The notice lasts 1800 ms: it is still there at 1799 and gone one millisecond later.
    harness_->loop->advance(1799ms);
    EXPECT_EQ(window().get_history_notice_text(), "已删除这条记录");
    harness_->loop->advance(1ms);
    EXPECT_EQ(window().get_history_notice_text(), "");
}

// A failed delete reads wholly in the interface language, its reason included: a record file that
// could not be removed was told in the system's English words in the Chinese window.
TEST_F(AccountHandlersTest, AFailedDeleteIsToldInTheInterfaceLanguage) {
    archive_ = open_history_archive(window(), dir_.path() / "sessions");
    ASSERT_TRUE(archive_);
    std::string running;
    std::string stuck;
    {
        auto guard = lock_archive(*archive_);
        stuck = guard->begin_meeting_session("p", "d", "zh", "en").value();
        ASSERT_TRUE(guard->finish_active());
        running = guard->begin_meeting_session("p", "d", "zh", "en").value();
    }
    // A folder that is not empty where the record's file was cannot be removed as a file.
    const std::filesystem::path file = dir_.path() / "sessions" / (stuck + ".json");
    std::filesystem::remove(file);
    // The folder takes the record file's name and holds another folder, so removing it as a single
    // file fails on the real file system and no fake error is needed.
    std::filesystem::create_directories(file / "inside");
    auto handlers = install(false);
    const struct {
        std::string id;
        std::string chinese;
        std::string english;
    } cases[] = {
        {running, "删除失败：不能删除进行中的会话", "Delete failed: A session in progress cannot be deleted"},
        {"20990101T000000.000Z-none", "删除失败：会话不存在", "Delete failed: The session does not exist"},
        {stuck, "删除失败：无法写入文件", "Delete failed: The file could not be written"},
    };
    // A failed delete changes nothing, so the same three ids can be tried once per language and
    // give the same reason both times.
    for (const auto& c : cases) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(c.chinese + (english ? " in English" : ""));
            // Set before the delete, so that the handler and the localizer below work in the same
            // language.
            window().set_english_ui(english);
            ::testing::internal::CaptureStderr();
            harness_->invoke("delete_history_session " + c.id);
            (void)::testing::internal::GetCapturedStderr();
            // The window shows the notice through the runtime-text localizer.
            EXPECT_EQ(ui::localize_runtime_text(window().get_history_notice_text(), english, 0),
                      english ? c.english : c.chinese);
        }
    }
    EXPECT_NE(lock_archive(*archive_)->find(stuck), nullptr) << "a record whose file stays stays listed";
}

TEST_F(AccountHandlersTest, AConnectionFailureWithAPoisonedArchiveRecoversItAndSaysConnectionFailed) {
    archive_ = open_history_archive(window(), dir_.path() / "sessions");
    ASSERT_TRUE(archive_);
    orvane::test::BoundedThread worker([&] {
        try {
            // The guard is created inside the try block, so the panic unwinds through it while the
            // lock is held. That is what marks the archive as poisoned.
            auto guard = lock_archive(*archive_);
            panic("worker stopped");
        } catch (const Panic&) {
        }
    });
    // The join makes sure the panic has happened before the mark is checked.
    worker.join();
    ASSERT_TRUE(archive_->is_poisoned());
    auto ui = startup::make_window_engine_ui(harness_->loop, ui::WeakWindow(harness_->window), archive_);
    // Set so that the failure has a running translation to end; the last check sees it cleared.
    window().set_translating(true);
    ::testing::internal::CaptureStderr();
    // post() only queues the step; the window changes when the loop runs its pending closures.
    ui->post([](EngineWindow& view) { view.show_connection_failure("对方断开", ui::SessionFailureCause::Unreachable); });
    harness_->loop->run_pending();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ORVANE_ARCHIVE recovering shared history after a worker panic\n");
    // The recovered archive does not stop the step: the status and the reason for the failure
    // still reach the window.
    EXPECT_EQ(window().get_status_text(), "连接失败");
    EXPECT_EQ(prop("notice_text"), "对方断开");
    EXPECT_FALSE(window().get_translating());
}

TEST_F(AccountHandlersTest, SessionStatusStepsRespectAStoppedTranslation) {
    auto ui = startup::make_window_engine_ui(harness_->loop, ui::WeakWindow(harness_->window), nullptr);
    // Translation is off at this point, as after a stop pressed while these steps were on their
    // way. They must not bring the session back on screen.
    ui->post([](EngineWindow& view) {
        view.mark_session_started();
        view.show_microphone_level("0.5", 0.5F);
    });
    harness_->loop->run_pending();
    EXPECT_FALSE(window().get_session_started());
    EXPECT_NE(window().get_status_text(), "会话已开始");

    // The same step with translation on takes effect, so it was the flag that held it back before.
    window().set_translating(true);
    ui->post([](EngineWindow& view) { view.mark_session_started(); });
    harness_->loop->run_pending();
    EXPECT_TRUE(window().get_session_started());
    EXPECT_EQ(window().get_status_text(), "会话已开始");
}

TEST_F(AccountHandlersTest, LiveCaptionsReplaceTheWholeListsAndAnUnlabelledUpdateHasNoStartText) {
    auto ui = startup::make_window_engine_ui(harness_->loop, ui::WeakWindow(harness_->window), nullptr);
    LiveCaptions captions;
    CaptionRow row;
    row.original = "你好";
    row.translation = "Hello";
    row.mine = true;
    captions.rows = {row, row};
    // The closure holds its own copy of the captions, so the changes made to them further down do
    // not reach this update.
    ui->post([captions](EngineWindow& view) { view.apply_live_captions(captions); });
    harness_->loop->run_pending();
    // No start time was set on the captions, so the label stays empty.
    EXPECT_EQ(prop("chat_update_text"), "");
    const auto rows = ui::WindowAccess::model(window(), ui::Prop::chat_rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->count(), 2);
    // Row and column count from 0, so this is the translation in the second row.
    EXPECT_EQ(rows->cell(1, 1).toString().toStdString(), "Hello");
    // A second model goes with the captions and has to keep the same number of rows.
    const auto times = ui::WindowAccess::model(window(), ui::Prop::chat_view_rows);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->count(), 2);

    // Going from two rows to one tells replacing from appending, which would have left three.
    captions.rows.resize(1);
    captions.started_at = "09:41";
    ui->post([captions](EngineWindow& view) { view.apply_live_captions(captions); });
    harness_->loop->run_pending();
    EXPECT_EQ(prop("chat_update_text"), "09:41");
    EXPECT_EQ(ui::WindowAccess::model(window(), ui::Prop::chat_rows)->count(), 1);
}

}  // namespace
}  // namespace orvane::test
