// The toolbar's status line in the window at 980x760 and 1280x880 after a venue speaker with a
// long name was lost, in both languages. Under the failure banner it ended in an ellipsis ("…Start again
// onc…"), the way forward cut where the user looks beside the start control; it wraps now, as a
// notice no banner carries does, with a gap before the shortcut hint and the toolbar grown by
// the extra lines.
#include <cmath>
#include <string>

#include <QRectF>
#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

constexpr const char* kLongSpeaker = "Konferenzraum Nord Deckenlautsprecher Links (Realtek High Definition Audio)";

// The venue page after output 1's speaker went away (`failed`), or with the same notice standing
// while no session failed.
Json venue_page(bool failed, const std::string& speaker) {
    Json main = {{"signed_in", true},
                 {"account_name", "Ada"},
                 {"active_mode", 2},
                 {"venue_state", failed ? 5 : 0},
                 {"venue_notice_text",
                  "会场第1路扬声器（" + speaker + "）已断开，口译已停止；请接回或另选扬声器后重新开始"},
                 {"venue_input_available", true},
                 {"venue_inputs", {"Hall microphone"}},
                 {"venue_output_devices", {speaker}},
                 {"venue_source_languages", {"中文", "English"}},
                 {"venue_target_languages", {"English", "日本語"}}};
    if (failed) main["venue_failure_cause"] = 2;
    return {{"main", main}};
}

// The texts the shot drew, found by their whole text or where they start.
Json drawn(const ShotRun& shot, const std::string& start, double below_y = 0) {
    for (const auto& entry : shot.json("texts.json")) {
        const std::string text = entry["text"];
        if (text.starts_with(start) && entry["y"].get<double>() >= below_y) return entry;
    }
    return Json();
}

// The toolbar's own output role label: drawn after the page's rows, which scroll behind the
// toolbar and carry the same words.
Json toolbar_label(const ShotRun& shot, const std::string& label) {
    Json found;
    for (const auto& entry : shot.json("texts.json")) {
        if (entry["text"] == label && entry["y"].get<double>() >= 600) found = entry;
    }
    return found;
}

QRectF box_of(const Json& entry) { return QRectF(entry["x"], entry["y"], entry["w"], entry["h"]); }

// The accessible names of the window's texts.
bool named_whole(const Json& node, const std::string& name, const QRectF& box) {
    if (node.is_array()) {
        for (const auto& child : node) {
            if (named_whole(child, name, box)) return true;
        }
        return false;
    }
    if (!node.is_object()) return false;
    if (node.value("name", "") == name && node.contains("y") && node["y"].get<double>() == box.y()) return true;
    return node.contains("children") && named_whole(node["children"], name, box);
}

TEST_F(ShotTool, TheStatusLineWrapsUnderAFailureBannerWithAGapBeforeTheHint) {
    const struct {
        const char* name;
        const char* language;
        const char* speaker_label;  // the toolbar's output role, above the card's middle
        const char* hint;           // the shortcut hint's last words
        bool failed;
    } cases[] = {
        {"failed, Chinese", "zh", "播报扬声器", "开始 / 停止", true},
        {"failed, English", "en", "Playback speaker", "Start / Stop", true},
        {"a notice without a failure, Chinese", "zh", "播报扬声器", "开始 / 停止", false},
        {"a notice without a failure, English", "en", "Playback speaker", "Start / Stop", false},
    };
    for (const char* size : {"980x760", "1280x880"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + size);
            const QStringList arguments{QStringLiteral("--size"), QString::fromLatin1(size), QStringLiteral("--lang"),
                                        QString::fromLatin1(c.language)};
            // The same page with a short speaker name: where the toolbar stands with fewer lines.
            const ShotRun short_name = run_text(venue_page(c.failed, "Hall").dump(), arguments);
            ASSERT_TRUE(short_name.ended_as_expected);
            const ShotRun long_name = run_text(venue_page(c.failed, kLongSpeaker).dump(), arguments);
            ASSERT_TRUE(long_name.ended_as_expected);

            const Json role_label = toolbar_label(long_name, c.speaker_label);
            ASSERT_FALSE(role_label.is_null()) << long_name.file("texts.json");
            const QRectF card_row = box_of(role_label);
            const Json hint = drawn(long_name, "Ctrl", card_row.y());
            ASSERT_FALSE(hint.is_null()) << long_name.file("texts.json");
            const Json status = drawn(long_name, c.language == std::string("zh") ? "会场第1路" : "Venue speaker 1", card_row.bottom());
            ASSERT_FALSE(status.is_null()) << long_name.file("texts.json");
            const QRectF line = box_of(status);
            const QRectF key_cap = box_of(hint);
            const double fitting_row_y = box_of(toolbar_label(short_name, c.speaker_label)).y();
            const std::string whole = status["text"];
            EXPECT_NE(whole.find(kLongSpeaker), std::string::npos) << "the line's text is the whole sentence";
            EXPECT_TRUE(named_whole(long_name.json("a11y.json"), whole, line)) << "its accessible name is the whole sentence";
            // Banner or not, the line keeps its end, on lines of 18 px; the toolbar rises by them.
            EXPECT_GT(line.height(), 18) << "the notice kept one row";
            EXPECT_EQ(static_cast<int>(line.height()) % 18, 0) << status.dump();
            EXPECT_EQ(status.value("truncated", false), false) << status.dump();
            const Json short_status =
                drawn(short_name, c.language == std::string("zh") ? "会场第1路" : "Venue speaker 1",
                      box_of(toolbar_label(short_name, c.speaker_label)).bottom());
            ASSERT_FALSE(short_status.is_null()) << short_name.file("texts.json");
            EXPECT_EQ(card_row.y(), fitting_row_y - (line.height() - box_of(short_status).height()))
                << "the toolbar rises by the extra lines";
            EXPECT_LE(line.right() + 12, key_cap.left()) << "a gap before the shortcut hint";
            EXPECT_FALSE(drawn(long_name, c.hint, card_row.bottom()).is_null());
        }
    }
}

// The longest notices the program words itself, each with the files it names where the program
// keeps them (and once outside the home folder), read whole on the status line in both languages
// at 980x760 and 1280x880: the unreadable key store (its file and its sealing key), the unusable
// sealing key, the refused key save, and the venue's lost sound service under its failure banner.
TEST_F(ShotTool, TheProgramsLongestNoticesReadWholeOnTheStatusLine) {
    const std::string store = "~/.config/Orvane/credentials.dpapi";
    const std::string key = "~/.local/share/orvane-seal/key";
    const struct {
        const char* name;
        Json main;
    } cases[] = {
        {"the unreadable key store",
         {{"notice_text", "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：" + store + "，或其密封密钥 " + key +
                              "；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥"}}},
        // Outside the home folder a path is written whole: five lines at the narrowest window.
        {"the unreadable key store, its files outside the home folder",
         {{"notice_text", "本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：/srv/profiles/meeting-room-3/config/"
                          "Orvane/credentials.dpapi，或其密封密钥 /srv/profiles/meeting-room-3/data/orvane-seal/key；"
                          "如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥"}}},
        {"the unusable sealing key",
         {{"notice_text", "本机密封密钥无法使用，已保存的 API 密钥无法解开；请先备份或修复该文件。文件：" + key +
                              "；如需重新开始，请移走该文件和 " + store + " 后重启 Orvane，再重新登录并保存 API 密钥"}}},
        {"the refused key save",
         {{"notice_text", "凭据文件读取失败，未写入新密钥。文件：" + store + "，或其密封密钥 " + key +
                              "；如需重新开始，请移走这两个文件后重启 Orvane，再重新登录并保存 API 密钥"}}},
        {"the venue's lost sound service",
         {{"active_mode", 2},
          {"venue_state", 5},
          {"venue_failure_cause", 5},
          {"venue_notice_text", "声音服务不可用，口译已停止；请在声音服务恢复后重新开始"}}},
    };
    for (const char* size : {"980x760", "1280x880"}) {
        for (const char* language : {"en", "zh"}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ", " + language + " at " + size);
                Json main = {{"signed_in", true}, {"account_name", "Ada"}};
                main.update(c.main);
                const ShotRun shot = run_text(Json({{"main", main}}).dump(),
                                              {QStringLiteral("--size"), QString::fromLatin1(size),
                                               QStringLiteral("--lang"), QString::fromLatin1(language)});
                ASSERT_TRUE(shot.ended_as_expected);
                const Json hint = drawn(shot, "Ctrl", 500);
                ASSERT_FALSE(hint.is_null()) << shot.file("texts.json");
                Json line;
                for (const auto& entry : shot.json("texts.json")) {
                    if (std::abs(entry["y"].get<double>() - hint["y"].get<double>()) <= 4 &&
                        entry["x"].get<double>() < hint["x"].get<double>() && entry["h"].get<double>() >= 18) {
                        line = entry;
                    }
                }
                ASSERT_FALSE(line.is_null()) << "no status line beside the hint: " << shot.file("texts.json");
                EXPECT_EQ(line.value("truncated", false), false) << line.dump();
                EXPECT_EQ(static_cast<int>(line["h"].get<double>()) % 18, 0) << line.dump();
                EXPECT_LE(line["x"].get<double>() + line["w"].get<double>(), hint["x"].get<double>()) << line.dump();
            }
        }
    }
}

}  // namespace
