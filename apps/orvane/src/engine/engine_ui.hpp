// How the engine loop reaches the main window: it never touches the window itself, it posts
// small steps to the UI event loop. Every step about a session carries the direction's counter
// and the session's number and is dropped on the way when they no longer match.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/audio/session_sequence.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/ui/session_failure_cause.hpp"

namespace orvane {

// The engine's own status texts; Chinese only, shown as they are whatever the interface
// language.
inline constexpr std::string_view kAccessCheckFailedText = "访问校验失败";
inline constexpr std::string_view kServiceNotConfiguredText = "Orvane 服务端尚未配置";
inline constexpr std::string_view kConnectionFailedText = "连接失败";
inline constexpr std::string_view kSessionStartedText = "会话已开始";
inline constexpr std::string_view kWaitingForMicrophoneText = "等待麦克风输入";
// A service that was sent speech and has answered nothing for a while.
inline constexpr std::string_view kServiceStalledText = "翻译服务暂无响应，正在等待";
inline constexpr std::string_view kServiceStalledTextEnglish = "The translation service is not responding; waiting";

// The caption lists of the running meeting session, always complete (the window replaces its
// lists, nothing is merged).
struct LiveCaptions {
    std::vector<CaptionRow> rows;
    // "HH:MM" of the first row with a time label; empty when no row has one.
    std::string started_at;

    friend bool operator==(const LiveCaptions&, const LiveCaptions&) = default;
};

// The session status steps of the main window. UI thread only; the bindings implement them
// with the window's properties.
class EngineWindow {
public:
    virtual ~EngineWindow() = default;

    // A start that could not begin: raises the stop-translation callback, clears
    // `translating`, sets the status to kAccessCheckFailedText and the notice to `text`.
    virtual void show_session_start_failure(const std::string& text) = 0;
    // A running direction failed: sets the meeting's failure cause to `cause`, the status to
    // kConnectionFailedText and the notice to `text`, then clears `translating`, and refreshes
    // the history page.
    virtual void show_connection_failure(const std::string& text, ui::SessionFailureCause cause) = 0;
    // A started direction's admission refused it (the account check, not the service): clears
    // `translating`, sets the status to kAccessCheckFailedText and the notice to `text`, and
    // refreshes the history page.
    virtual void show_access_refusal(const std::string& text) = 0;
    // The service session is connected: only while `translating` is shown, sets
    // `session_started` and the status kSessionStartedText.
    virtual void mark_session_started() = 0;
    // `stalled`: some direction's service was sent speech and answers nothing. Only while
    // `translating` is shown, a stall puts kServiceStalledText in the notice line (the runtime
    // text table gives its English form) and the stall text in the status line
    // (kServiceStalledText, or kServiceStalledTextEnglish in the English interface). Its end
    // (false) takes the notice down if the notice line still shows it, also after the session
    // ended, and puts kSessionStartedText back in the status line if it still shows the stall.
    virtual void show_service_stall(bool stalled) = 0;
    // Only while `translating` is shown: the microphone level text, then the level (0..1).
    virtual void show_microphone_level(const std::string& text, float level) = 0;
    virtual void apply_live_captions(const LiveCaptions& captions) = 0;
    // The archive changed: the history page reads it again.
    virtual void refresh_history_view() = 0;
    // Whether the session records are written changed (a save failed, or works again): the
    // notice lines say so. `was_failing`: the records were not being written before.
    virtual void show_archive_save_state(bool was_failing) = 0;
};

// The poster to the UI event loop together with the weak window handle.
class EngineUi {
public:
    using Step = std::function<void(EngineWindow&)>;

    virtual ~EngineUi() = default;

    // Queues `step` for the UI event loop, which runs it with the window while the window is
    // still there. Dropped when no event loop runs. Any thread; never waits.
    virtual void post(Step step) = 0;
};

// A start that failed before its direction ran: shows `text` through
// EngineWindow::show_session_start_failure, but only while `counter` still holds `sequence`
// (the start is still the direction's newest command). Any thread.
void report_session_start_failure(EngineUi& ui, SequenceCounter counter, std::uint64_t sequence, std::string text);

}  // namespace orvane
