// Texts and numbers the window's C++ logic shares with its headless store and with Main.qml.
// Main.qml spells the same literals; the conformance tests compare both windows over them.
#pragma once

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orvane::ui {

// Status words the application writes in Chinese whatever the interface language; the window
// compares them byte for byte.
inline constexpr std::string_view kConnectingStatus = "正在连接";
inline constexpr std::string_view kFailedStatus = "连接失败";
inline constexpr std::string_view kConfigErrorStatus = "配置错误";

inline constexpr const char* kHeadphoneRouteChinese = "你的耳机 · 在 Orvane 中采集会议应用";
inline constexpr const char* kHeadphoneRouteEnglish = "Your headphones · capture meeting app in Orvane";

inline constexpr std::string_view kCheckAudioChinese = "请检查音频设备";
inline constexpr std::string_view kCheckAudioEnglish = "Check audio devices";
// The start shortcut while the sound server is away (the runtime localizer gives the English form).
inline constexpr std::string_view kSoundServerAwayStartChinese = "声音服务不可用，恢复前无法开始翻译";

// Modes, tabs and indexes are numbers in the UI; they count as equal within this distance.
inline constexpr double kNumberTolerance = 0.000001;
inline bool near_number(double value, double target) { return std::abs(value - target) < kNumberTolerance; }

// Rows of the window's one-line lists (voices, languages, menus), and the room kept below the
// last visible row of a scrolling list.
inline constexpr double kListRowHeight = 40;
inline constexpr double kListBottomInset = 14;
// The venue language list shows this much before it scrolls.
inline constexpr double kVenueLanguageListHeight = 460;

// The voice list's viewport in a window `window_height` high.
inline double voice_list_viewport(double window_height) {
    return std::min(window_height - 40, 420.0) - kListBottomInset;
}

// The scroll offset (0 or negative) that shows the row starting at `top` of height `row` in a
// viewport of height `visible`; unchanged when the row is already in view.
inline double offset_showing(double top, double row, double scroll, double visible) {
    if (top < -scroll) return -top;
    if (top + row > visible - scroll) return std::min(visible - top - row, 0.0);
    return scroll;
}

}  // namespace orvane::ui
