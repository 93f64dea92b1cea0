// The meeting-language pickers on the headless window: the first synchronisation, the 100 ms
// tick, the picks and the swap, with the settings file and the command channel as evidence.
#include <chrono>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binding_test_support.hpp"
#include "bindings/meeting/meeting_languages.hpp"
#include "settings/meeting_languages.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

// Runs the meeting-language pickers against a window harness with a hand-advanced loop, so ticks
// happen only when a test advances the time. install seeds the settings, derives the active pair
// from them and connects the pickers, the periodic check and the stop callback. A pick or a repair
// then shows up in the settings file, the active pair, the window properties and the command
// channel. Installing can itself send stops or save, so tests drain the channel or note the
// counters before the step they examine.
class MeetingLanguageBindingTest : public ::testing::Test {
protected:
    // Order matters: the settings are replaced first, then stored, and the active pair is built
    // from the stored result before the pickers are connected. The lock result is a temporary that
    // ends with its statement, so it is not held while the next line runs.
    void install(Settings initial) {
        *harness.settings->lock().value() = std::move(initial);
        harness.store_initial();
        active_pair = make_active_meeting_pair(harness.shared());
        installed = refresh_meeting_language_choices(harness.window, *harness.loop, harness.settings, active_pair,
                                                     harness.save, stop_meeting_directions(channel.ends.commands, markers));
    }

    std::string pair_text() { return language_pair_description(*active_pair->lock().value()); }
    // The row of `code` in the "I speak"/"They speak" options.
    int option_row(const std::string& code) {
        // Null options end the loop at once and land in the failure below. ADD_FAILURE does not
        // stop the test, so the caller goes on with row -1.
        const auto options = harness.window->get_meeting_language_options();
        for (int row = 0; options && row < options->count(); ++row) {
            if (options->cell(row, options->role_index(u"code")).toString().toStdString() == code) return row;
        }
        ADD_FAILURE() << "no option " << code;
        return -1;
    }

    test::WindowHarness harness;
    test::CommandChannel channel;
    std::shared_ptr<RestartMarkers> markers = std::make_shared<RestartMarkers>();
    SharedMeetingPair active_pair;
    // Declared last and therefore destroyed first, while the window, loop, channel and markers it
    // was built with still exist.
    MeetingLanguageInstall installed;
};

Settings with(std::string provider, std::string direction) {
    Settings settings;
    settings.provider = std::move(provider);
    settings.direction = std::move(direction);
    return settings;
}

TEST_F(MeetingLanguageBindingTest, QwenWithoutTableDerivesTheRouteFromDirectionAndStoresNoTable) {
    install(with("qwen", "en-zh"));
    // The four codes are the speak input and output, then the listen input and output. Direction
    // en-zh gives en to zh for speaking and the reverse, zh to en, for listening.
    EXPECT_EQ(harness.print("qwen_route_codes"), R"(["en","zh","zh","en"])");
    // Three ticks pass without a save, so the derived route stays in memory and the file keeps no
    // table of its own.
    harness.loop->advance(300ms);
    EXPECT_THAT(harness.file_text(), Not(HasSubstr("qwen_meeting_languages")));
    EXPECT_EQ(harness.save_attempts, 0);
    // The single start-up pair became the two Qwen pairs, stopping both (idle) directions once.
    EXPECT_EQ(pair_text(), "en->zh|zh->en");
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak 1", "Stop Listen 1"));
}

TEST_F(MeetingLanguageBindingTest, TickRepairsAPairTheServiceCannotUseWithinOneInterval) {
    install(with("qwen", "ja->ko"));
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"ja->ko\""));
    channel.drain();
    // Changes the provider behind the pickers' back, with no callback, so the next tick is the
    // only thing that can notice that ja->ko no longer fits.
    harness.settings->lock().value()->provider = "doubao";  // as the service picker would
    harness.loop->advance(100ms);
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"zh-en\""));
    EXPECT_EQ(pair_text(), "zh-en");
    // Number 2, since installing under Qwen already sent the first stop in each direction.
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak 2", "Stop Listen 2"));
    EXPECT_EQ(harness.print("speak_source_code"), "zh");
    EXPECT_EQ(harness.print("speak_target_code"), "en");
}

TEST_F(MeetingLanguageBindingTest, StartUpRepairsAStoredPairAtOnce) {
    install(with("doubao", "en->ja"));
    // Here en->ja becomes en-zh, keeping the spoken side, whereas ja->ko in the test above becomes
    // zh-en. No time is advanced, so the repair belongs to the installation and not to a tick.
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"en-zh\""));
    EXPECT_EQ(pair_text(), "en-zh");
}

TEST_F(MeetingLanguageBindingTest, QwenPickersSetOneCodeWithinTheirList) {
    install(with("qwen", "zh-en"));
    channel.drain();
    // The arguments are the field and the row. Field 1 is the speak output, so zh, en, en, zh
    // becomes zh, fa, en, zh. The listen pair is unchanged, yet both directions are stopped.
    harness.invoke("select_qwen_meeting_language 1 28");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_output = \"fa\""));
    EXPECT_EQ(harness.print("qwen_route_codes"), R"(["zh","fa","en","zh"])");
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak 2", "Stop Listen 2"));

    const std::string before = harness.file_text();
    const int saves = harness.save_attempts;
    // Three refusals: row 29, one past the last row accepted for field 1; field 4, beyond the four
    // fields 0 to 3; and a negative row. None may reach the save.
    harness.invoke("select_qwen_meeting_language 1 29");
    harness.invoke("select_qwen_meeting_language 4 0");
    harness.invoke("select_qwen_meeting_language 0 -1");
    EXPECT_EQ(harness.file_text(), before);
    EXPECT_EQ(harness.save_attempts, saves);

    // Row 59 is valid here although 29 was refused above: each field is checked against its own
    // list, and the lists differ in length.
    harness.invoke("select_qwen_meeting_language 0 59");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_input = \"uk\""));
    // The code already stored saves once more and stops nothing.
    channel.drain();
    // Counted again because the pick of row 59 above has saved since the first count. Choosing the
    // same code saves once more, but the route does not change, so nothing needs stopping.
    const int saves_before_same = harness.save_attempts;
    harness.invoke("select_qwen_meeting_language 0 59");
    EXPECT_EQ(harness.save_attempts, saves_before_same + 1);
    EXPECT_THAT(channel.drain(), IsEmpty());
}

TEST_F(MeetingLanguageBindingTest, QwenPickerIsIgnoredUnderTheOnePairRules) {
    install(with("doubao", "zh-en"));
    harness.invoke("select_qwen_meeting_language 1 3");
    EXPECT_EQ(harness.save_attempts, 0);
    EXPECT_THAT(harness.file_text(), Not(HasSubstr("qwen_meeting_languages")));
}

TEST_F(MeetingLanguageBindingTest, PickingTheSelectedLanguageSavesStopsBothAndStoresThePair) {
    install(with("doubao", "zh-en"));
    // Under this service the pair built at start-up already matches the settings, so installing
    // sends no stops, unlike the Qwen cases.
    EXPECT_THAT(channel.drain(), IsEmpty());
    // The sequences are read rather than written as numbers, so the check is that the pick raises
    // each by exactly one.
    const auto speak = channel.ends.commands.current_sequence(Direction::Speak);
    const auto listen = channel.ends.commands.current_sequence(Direction::Listen);
    // Stands for a restart left waiting from earlier; the pick must clear it, or speak could
    // restart on the strength of an outdated marker.
    markers->speak = 7;
    *active_pair->lock().value() = LanguagePair::en_to_zh();  // a value the pick must overwrite

    harness.invoke("meeting_language_selected 0 " + std::to_string(option_row("zh")));
    EXPECT_EQ(harness.save_attempts, 1);
    EXPECT_THAT(channel.drain(), ElementsAre("Stop Speak " + std::to_string(speak + 1),
                                             "Stop Listen " + std::to_string(listen + 1)));
    EXPECT_EQ(pair_text(), "zh-en");
    EXPECT_FALSE(markers->speak);
    EXPECT_EQ(harness.print("notice_text"), "");
}

TEST_F(MeetingLanguageBindingTest, PickingTheOtherSidesLanguageSwapsAndSoDoesTheSwapControl) {
    install(with("doubao", "zh-en"));
    // From zh-en, choosing en for side 0 would leave both sides the same, so the sides swap to
    // en-zh. Choosing en for side 1 then swaps back to zh-en, and the refresh call, which is the
    // swap control, flips it once more.
    harness.invoke("meeting_language_selected 0 " + std::to_string(option_row("en")));
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"en-zh\""));
    harness.invoke("meeting_language_selected 1 " + std::to_string(option_row("en")));
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"zh-en\""));
    harness.invoke("refresh_meeting_languages");
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"en-zh\""));
    EXPECT_EQ(pair_text(), "en-zh");
    EXPECT_EQ(harness.print("speak_source_code"), "en");
}

TEST_F(MeetingLanguageBindingTest, AFailedSaveChangesNothingAndSaysSo) {
    install(with("doubao", "zh-en"));
    channel.drain();
    const std::string before = harness.file_text();
    harness.fail_saves = true;
    harness.invoke("meeting_language_selected 0 " + std::to_string(option_row("en")));
    // The save comes before everything else takes effect: when it fails, the file, shared
    // settings, active pair and pickers all keep zh-en and no direction is stopped.
    EXPECT_EQ(harness.print("notice_text"), "语言设置保存失败，请重试");
    EXPECT_EQ(harness.file_text(), before);
    EXPECT_EQ(harness.shared().direction, "zh-en");
    EXPECT_EQ(pair_text(), "zh-en");
    EXPECT_THAT(channel.drain(), IsEmpty());
    EXPECT_EQ(harness.print("speak_source_code"), "zh");

    // The next accepted pick clears the notice.
    harness.fail_saves = false;
    harness.invoke("meeting_language_selected 0 " + std::to_string(option_row("en")));
    EXPECT_EQ(harness.print("notice_text"), "");
}

TEST_F(MeetingLanguageBindingTest, AFailedRepairIsRetriedEveryTick) {
    // Set before installing, because the first repair attempt is made during installation.
    harness.fail_saves = true;
    install(with("doubao", "ja->ko"));
    EXPECT_EQ(harness.print("notice_text"), "语言设置保存失败，请重试");
    EXPECT_EQ(harness.shared().direction, "ja->ko");
    const int attempts = harness.save_attempts;
    harness.loop->advance(300ms);
    // One attempt per 100 ms tick, so 300 ms adds three. The unusable pair stays in the settings,
    // which is what makes the next tick try again.
    EXPECT_EQ(harness.save_attempts, attempts + 3);
    harness.fail_saves = false;
    harness.loop->advance(100ms);
    EXPECT_THAT(harness.file_text(), HasSubstr("direction = \"zh-en\""));
}

TEST_F(MeetingLanguageBindingTest, PicksWhileTranslatingChangeNothing) {
    install(with("doubao", "zh-en"));
    harness.set("translating", "true");
    harness.invoke("meeting_language_selected 0 " + std::to_string(option_row("en")));
    harness.invoke("refresh_meeting_languages");
    EXPECT_EQ(harness.save_attempts, 0);
    // The refusal is silent: a pick during a session leaves no notice, in contrast to a failed
    // save.
    EXPECT_EQ(harness.print("notice_text"), "");
    EXPECT_THAT(channel.drain(), IsEmpty());
}

TEST_F(MeetingLanguageBindingTest, InterfaceLanguageSwitchRepushesWithoutSaving) {
    install(with("doubao", "zh-en"));
    const auto options = harness.window->get_meeting_language_options();
    harness.loop->advance(200ms);
    // Compares the option model itself, not its contents: two ticks without a change must leave
    // the same model in place. Switching the interface language must put a different one there at
    // the next tick.
    EXPECT_EQ(harness.window->get_meeting_language_options(), options);  // nothing changed: no push
    harness.set("english_ui", "true");
    harness.loop->advance(100ms);
    EXPECT_NE(harness.window->get_meeting_language_options(), options);
    EXPECT_EQ(harness.save_attempts, 0);
}

TEST_F(MeetingLanguageBindingTest, OtherServicesOfferOnlyChineseAndEnglish) {
    for (const std::string provider : {"gemini", "openai"}) {
        SCOPED_TRACE(provider);
        // Installs twice on one fixture; the second assignment replaces the earlier installation.
        install(with(provider, "zh-en"));
        EXPECT_EQ(harness.window->get_meeting_language_options()->count(), 2);
    }
}

}  // namespace
}  // namespace orvane
