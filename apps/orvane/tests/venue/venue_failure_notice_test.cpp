// What the venue page says when a session failed: a speaker or the capture device that went
// away, or that the start's device check refused, is named by its number and its name with what
// to do, a connection that broke is told as such, in the interface language; and the cause a
// service session's failure carries tells a broken connection apart from one never made.
#include "venue/failure_notice.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bindings/fault_texts.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane::venue {
namespace {

using ui::SessionFailureCause;

// A venue with four hall speakers lost its third: the page said "venue speaker 3 interrupted" in
// English in the Chinese window, under "Couldn't connect to Qwen Live".
TEST(VenueFailureNotice, TellsTheDeviceOrTheConnectionThatStoppedTheSession) {
    const std::vector<std::string> halls = {"Hall A", "Hall B", "Hall C", "Hall D"};
    struct Case {
        const char* name;
        std::string result;
        std::string capture;
        std::vector<std::string> outputs;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {"a speaker unplugged", speaker_interrupted_result(3), "Hall Mic", halls,
         "会场第3路扬声器（Hall C）已断开，口译已停止；请接回或另选扬声器后重新开始",
         "Venue speaker 3 (Hall C) was disconnected and interpretation stopped. Reconnect it or choose another "
         "speaker, then start again."},
        {"a speaker whose name is not known", speaker_interrupted_result(2), "", {},
         "会场第2路扬声器已断开，口译已停止；请接回或另选扬声器后重新开始",
         "Venue speaker 2 was disconnected and interpretation stopped. Reconnect it or choose another speaker, then "
         "start again."},
        {"the capture device unplugged", std::string(kVenueCaptureInterrupted), "Hall Mic", halls,
         "会场采集设备（Hall Mic）已断开，口译已停止；请接回或另选采集设备后重新开始",
         "The venue capture device (Hall Mic) was disconnected and interpretation stopped. Reconnect it or choose "
         "another capture device, then start again."},
        {"a capture device whose name is not known", std::string(kVenueCaptureInterrupted), "", halls,
         "会场采集设备已断开，口译已停止；请接回或另选采集设备后重新开始",
         "The venue capture device was disconnected and interpretation stopped. Reconnect it or choose another "
         "capture device, then start again."},
        {"a speaker unplugged while the translation played out", std::string(kVenueSpeakerInterruptedWhileDraining),
         "Hall Mic", halls, "会场扬声器在译声播完前断开，口译已停止；请检查扬声器后重新开始",
         "A venue speaker was disconnected before the translated speech finished playing, and interpretation "
         "stopped. Check the speakers, then start again."},
        {"speakers that never played out", std::string(kVenueDrainTimedOut), "Hall Mic", halls,
         "会场扬声器未能播完译声，口译已停止；请检查扬声器后重新开始",
         "The venue speakers did not finish playing the translated speech, and interpretation stopped. Check the "
         "speakers, then start again."},
        {"an output's connection reset", "venue output 2: socket read failed", "Hall Mic", halls,
         "会场第2路：翻译服务连接已中断", "Venue output 2: The connection to the translation service was interrupted"},
        {"an output's connection closed by the service", "venue output 4: 翻译服务连接已关闭（代码 1011）", "Hall Mic",
         halls, "会场第4路：翻译服务连接已关闭（代码 1011）",
         "Venue output 4: The translation service closed the connection (code 1011)"},
        {"an output that could not connect", "venue output 1: 翻译节点暂不可达，请检查网络后重试", "Hall Mic", halls,
         "会场第1路：翻译节点暂不可达，请检查网络后重试",
         "Venue output 1: Translation nodes cannot be reached right now; check the network and try again"},
        // Texts the page already shows in the user's terms, and a number that is none, stay.
        {"a device check", "所选会场麦克风不可用，请重新选择", "", {}, "所选会场麦克风不可用，请重新选择",
         "The selected venue microphone is unavailable; choose again"},
        {"no speaker number", "venue speaker x interrupted", "", halls, "venue speaker x interrupted",
         "venue speaker x interrupted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string notice = venue_failure_notice(c.result, c.capture, c.outputs);
        EXPECT_EQ(notice, c.chinese);
        EXPECT_EQ(ui::localize_runtime_text_default(notice, true), c.english);
        EXPECT_EQ(ui::localize_runtime_text_default(notice, false), c.chinese);
    }
}

// A start the device check refused (a speaker unplugged a moment before Start, two outputs on
// one speaker, the capture device gone): the Chinese window said "无法连接到 豆包同声传译" with
// "selected venue speaker is unavailable" in English. The page names the output and its device
// as the catalog listed it, and says what to do.
TEST(VenueFailureNotice, TellsARefusedStartByTheDeviceItRefused) {
    struct Case {
        const char* name;
        VenueDeviceRefusal refusal;
        std::string refused_name;
        const char* chinese;
        const char* english;
    };
    using Kind = VenueDeviceRefusal::Kind;
    const auto refused = [](std::string text, std::size_t output, std::size_t earlier, std::string id, Kind kind) {
        return VenueDeviceRefusal{std::move(text), output, earlier, std::move(id), kind};
    };
    const Case cases[] = {
        {"a speaker unplugged before Start", refused(std::string(kVenueSpeakerUnavailable), 3, 0, "HallC", Kind::SpeakerUnavailable), "Hall C",
         "会场第3路扬声器（Hall C）不可用，口译未开始；请接回或另选扬声器后重新开始",
         "Venue speaker 3 (Hall C) is unavailable, so interpretation did not start. Reconnect it or choose another "
         "speaker, then start again."},
        {"a speaker never listed in this run", refused(std::string(kVenueSpeakerUnavailable), 1, 0, "HallA", Kind::SpeakerUnavailable), "",
         "会场第1路扬声器不可用，口译未开始；请接回或另选扬声器后重新开始",
         "Venue speaker 1 is unavailable, so interpretation did not start. Reconnect it or choose another speaker, "
         "then start again."},
        {"two outputs on one speaker", refused(std::string(kVenueSpeakerTwice), 4, 2, "HallB", Kind::SpeakerTwice), "Hall B",
         "会场第2路与第4路是同一台扬声器（Hall B），口译未开始；请为每路选择不同的扬声器后重新开始",
         "Venue outputs 2 and 4 use the same speaker (Hall B), so interpretation did not start. Choose a different "
         "speaker for each output, then start again."},
        // Named by its device id before ("（HallB）"): the id is no word for the user.
        {"two outputs on a speaker never listed", refused(std::string(kVenueSpeakerTwice), 2, 1, "alsa_output.pci-0000_00_1f.3", Kind::SpeakerTwice), "",
         "会场第1路与第2路是同一台扬声器，口译未开始；请为每路选择不同的扬声器后重新开始",
         "Venue outputs 1 and 2 use the same speaker, so interpretation did not start. Choose a different "
         "speaker for each output, then start again."},
        {"the capture device gone", refused(std::string(kVenueInputUnavailable), 0, 0, "uid:HallMic.capture", Kind::InputUnavailable), "Hall Mic",
         "会场采集设备（Hall Mic）不可用，口译未开始；请接回或另选采集设备后重新开始",
         "The venue capture device (Hall Mic) is unavailable, so interpretation did not start. Reconnect it or "
         "choose another capture device, then start again."},
        {"a capture device whose name is not known", refused(std::string(kVenueInputUnavailable), 0, 0, "uid:x", Kind::InputUnavailable), "",
         "所选会场麦克风不可用，请重新选择", "The selected venue microphone is unavailable; choose again"},
        // The system's words ("cubeb enumerate: …", "selected device unavailable: <id>") stood
        // in the line in both languages.
        {"a device list that failed", refused("cubeb enumerate: error -1", 0, 0, {}, Kind::ListFailed), "",
         "无法读取音频设备列表，口译未开始；请检查声音设置后重新开始",
         "The audio device list couldn't be read, so interpretation did not start. Check the sound settings, then "
         "start again."},
        {"a device list that failed in the program's words", refused("声音服务不可用，恢复前无法开始翻译", 0, 0, {}, Kind::ListFailed), "",
         "声音服务不可用，恢复前无法开始翻译", "The sound service is unavailable; translation can't start until it returns"},
        {"a speaker whose stream did not open", refused("selected device unavailable: HallC", 3, 0, "HallC", Kind::OpenFailed), "Hall C",
         "会场第3路扬声器（Hall C）无法打开，口译未开始；请检查或另选扬声器后重新开始",
         "Venue speaker 3 (Hall C) could not be opened, so interpretation did not start. Check it or choose another "
         "speaker, then start again."},
        {"an unnamed speaker whose stream did not open", refused("selected device unavailable: HallC", 2, 0, "HallC", Kind::OpenFailed), "",
         "会场第2路扬声器无法打开，口译未开始；请检查或另选扬声器后重新开始",
         "Venue speaker 2 could not be opened, so interpretation did not start. Check it or choose another speaker, "
         "then start again."},
        {"a capture stream that did not open", refused("selected device unavailable: HallMic", 0, 0, "uid:HallMic", Kind::OpenFailed), "Hall Mic",
         "会场采集设备（Hall Mic）无法打开，口译未开始；请检查或另选采集设备后重新开始",
         "The venue capture device (Hall Mic) could not be opened, so interpretation did not start. Check it or "
         "choose another capture device, then start again."},
        {"an unnamed capture stream that did not open", refused("selected device unavailable: x", 0, 0, "uid:x", Kind::OpenFailed), "",
         "会场采集设备无法打开，口译未开始；请检查或另选采集设备后重新开始",
         "The venue capture device could not be opened, so interpretation did not start. Check it or choose another "
         "capture device, then start again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string notice = venue_failure_notice(c.refusal.text, "", {}, c.refusal, c.refused_name);
        EXPECT_EQ(notice, c.chinese);
        EXPECT_EQ(ui::localize_runtime_text_default(notice, true), c.english);
        EXPECT_EQ(ui::localize_runtime_text_default(notice, false), c.chinese);
    }
}

// A service session's failure, by the kind its error carries from where it was raised: a
// connection the transport lost after it was made (behind a venue output's number too) is a
// broken connection; a connection never made or the service's refusal is neither, whatever
// words the service's message holds. A refusal "upstream socket read failed" was titled as a
// broken connection and lost "Check service and key".
TEST(SessionFailureCause, ABrokenConnectionIsToldApartFromOneNeverMade) {
    const struct {
        const char* name;
        EngineError reported;
        SessionFailureCause cause;
    } cases[] = {
        {"a failed read", EngineError::connection_lost("socket read failed"), SessionFailureCause::ConnectionDropped},
        {"an end without close frame", EngineError::connection_lost("翻译服务连接已中断"),
         SessionFailureCause::ConnectionDropped},
        {"an output's failed read", EngineError::connection_lost("venue output 3: socket read failed"),
         SessionFailureCause::ConnectionDropped},
        {"a refusal that says socket read failed", EngineError::provider("upstream socket read failed, retry later"),
         SessionFailureCause::Unreachable},
        {"a refusal that says the connection broke", EngineError::provider("翻译服务连接已中断：余额不足"),
         SessionFailureCause::Unreachable},
        {"an output's refusal that says socket read failed", EngineError::provider("venue output 1: socket read failed"),
         SessionFailureCause::Unreachable},
        {"a connection never made", EngineError::input("connection refused"), SessionFailureCause::Unreachable},
        {"a relay's reason", EngineError::provider("登录或使用授权已失效，请重新登录后重试"),
         SessionFailureCause::Unreachable},
        {"the relay's end for the balance", EngineError::balance_spent("余额不足，翻译已停止，请充值后重试"),
         SessionFailureCause::BalanceSpent},
        {"an output's end for the balance", EngineError::balance_spent("venue output 2: 余额不足，翻译已停止，请充值后重试"),
         SessionFailureCause::BalanceSpent},
        {"a refusal that says the balance's words", EngineError::provider("余额不足，翻译已停止，请充值后重试"),
         SessionFailureCause::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(session_fault_cause(c.reported), c.cause);
    }
    EXPECT_EQ(session_fault_text("socket read failed"), "翻译服务连接已中断");
    EXPECT_EQ(ui::localize_runtime_text_default("我说：" + session_fault_text("socket read failed"), true),
              "Speaking: The connection to the translation service was interrupted");
}

}  // namespace
}  // namespace orvane::venue
