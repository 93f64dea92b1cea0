// The runtime text localizer: renders a text that the application wrote into the UI (notices,
// status lines, errors) in the interface language, also when it is a template with inserted
// values or is joined from pieces. Pure; safe on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/ui/session_failure_cause.hpp"

namespace orvane::ui {

// One catalogue entry. Templates use "{}" (numbered automatically) and "{N}" / "{+N}"
// placeholders; everything else is literal. A brace group that is not a placeholder, or a "{"
// without "}", ends the parse: the rest of the template is literal text.
struct CatalogueEntry {
    std::string_view chinese;
    std::string_view english;
    bool localize_values;  // inserted values are themselves localized
};

// The program's catalogue, in catalogue order.
std::span<const CatalogueEntry> runtime_text_catalogue();

// The frames the program writes in one form for both interface languages around a message
// ("venue output {}: {}"), in the catalogue's template syntax: the frame stays as it is and what
// it holds is localized.
std::span<const std::string_view> runtime_text_frames();

class RuntimeTextCatalogue {
public:
    explicit RuntimeTextCatalogue(std::span<const CatalogueEntry> entries,
                                  std::span<const std::string_view> frames = {});
    ~RuntimeTextCatalogue();
    RuntimeTextCatalogue(RuntimeTextCatalogue&&) noexcept;
    RuntimeTextCatalogue& operator=(RuntimeTextCatalogue&&) noexcept;

    // `english` true renders into English (matching the Chinese templates), false into Chinese.
    // A text that no template of the other language takes but that one of the requested
    // language's takes (a handler composed it in that language around a message) keeps its
    // template, and the values of an entry whose flag is set are localized; so are the values of
    // a frame. `depth` counts nested calls; at 5 or more the text comes back unchanged.
    std::string localize(std::string_view text, bool english, int depth) const;
    std::size_t size() const;

private:
    struct Compiled;
    // The first of `entries` (in their order) that takes the text: by its template of the other
    // language when `from_other_language`, else by that of the requested one (entries that
    // localize their values only).
    std::optional<std::string> render_by(const std::vector<Compiled>& entries, std::string_view text, bool english,
                                         bool from_other_language, int depth) const;
    std::vector<Compiled> entries_;  // longest Chinese literal text first, then catalogue order
    std::vector<Compiled> frames_;   // longest literal text first, then table order
};

// The shared compiled form of runtime_text_catalogue(), built on first use.
const RuntimeTextCatalogue& runtime_texts();

// The notices of a session that stopped because one of its devices went away or its connection
// broke after it was made, in Chinese as the application composes them (fmt's "{0}" fields; the
// catalogue holds their English forms).
// A venue speaker that went away: its 1-based number and its name; the number alone when the
// name is not known.
inline constexpr std::string_view kVenueSpeakerLostNotice =
    "会场第{0}路扬声器（{1}）已断开，口译已停止；请接回或另选扬声器后重新开始";
inline constexpr std::string_view kVenueSpeakerNumberLostNotice =
    "会场第{0}路扬声器已断开，口译已停止；请接回或另选扬声器后重新开始";
// The venue capture device that went away: its name, or none.
inline constexpr std::string_view kVenueCaptureLostNotice =
    "会场采集设备（{0}）已断开，口译已停止；请接回或另选采集设备后重新开始";
inline constexpr std::string_view kVenueCaptureUnnamedLostNotice =
    "会场采集设备已断开，口译已停止；请接回或另选采集设备后重新开始";
// The venue session's devices went away with the sound server itself (the devices are fine).
inline constexpr std::string_view kVenueSoundServerLostNotice =
    "声音服务不可用，口译已停止；请在声音服务恢复后重新开始";
// A speaker that went away, or the speakers that stopped playing, before the translated speech
// had played out.
inline constexpr std::string_view kVenueSpeakerLostWhileDrainingNotice =
    "会场扬声器在译声播完前断开，口译已停止；请检查扬声器后重新开始";
inline constexpr std::string_view kVenueSpeakersStuckNotice =
    "会场扬声器未能播完译声，口译已停止；请检查扬声器后重新开始";
// A start the device check refused: a speaker that is not there (its 1-based number and its
// name, or the number alone), two outputs on one speaker (the earlier output's number, the
// later one's, the speaker's name), the capture device that is not there (its name).
inline constexpr std::string_view kVenueSpeakerRefusedNotice =
    "会场第{0}路扬声器（{1}）不可用，口译未开始；请接回或另选扬声器后重新开始";
inline constexpr std::string_view kVenueSpeakerNumberRefusedNotice =
    "会场第{0}路扬声器不可用，口译未开始；请接回或另选扬声器后重新开始";
inline constexpr std::string_view kVenueSpeakerSharedNotice =
    "会场第{0}路与第{1}路是同一台扬声器（{2}），口译未开始；请为每路选择不同的扬声器后重新开始";
inline constexpr std::string_view kVenueCaptureRefusedNotice =
    "会场采集设备（{0}）不可用，口译未开始；请接回或另选采集设备后重新开始";
// Two outputs on one speaker whose name is not known: the two numbers alone.
inline constexpr std::string_view kVenueSpeakerSharedNumberNotice =
    "会场第{0}路与第{1}路是同一台扬声器，口译未开始；请为每路选择不同的扬声器后重新开始";
// A stream that did not open on a device the check had found: a speaker (its number and name,
// or the number alone) or the capture device (its name, or none).
inline constexpr std::string_view kVenueSpeakerOpenFailedNotice =
    "会场第{0}路扬声器（{1}）无法打开，口译未开始；请检查或另选扬声器后重新开始";
inline constexpr std::string_view kVenueSpeakerNumberOpenFailedNotice =
    "会场第{0}路扬声器无法打开，口译未开始；请检查或另选扬声器后重新开始";
inline constexpr std::string_view kVenueCaptureOpenFailedNotice =
    "会场采集设备（{0}）无法打开，口译未开始；请检查或另选采集设备后重新开始";
inline constexpr std::string_view kVenueCaptureUnnamedOpenFailedNotice =
    "会场采集设备无法打开，口译未开始；请检查或另选采集设备后重新开始";
// The device lists could not be read for the check.
inline constexpr std::string_view kVenueDeviceListFailedNotice =
    "无法读取音频设备列表，口译未开始；请检查声音设置后重新开始";
// One venue output's own failure: its 1-based number, then the failure's text.
inline constexpr std::string_view kVenueOutputFailedNotice = "会场第{0}路：{1}";
// A connection to the translation service that ended after it was made: without a close frame
// (or with a failed read), and closed by the service with a code.
inline constexpr std::string_view kConnectionDroppedNotice = "翻译服务连接已中断";
inline constexpr std::string_view kConnectionClosedNotice = "翻译服务连接已关闭（代码 {0}）";

// runtime_texts().localize(text, english, depth); outside callers pass depth 0.
std::string localize_runtime_text(std::string_view text, bool english, int depth);
std::string localize_runtime_text_default(std::string_view text, bool english);

}  // namespace orvane::ui
