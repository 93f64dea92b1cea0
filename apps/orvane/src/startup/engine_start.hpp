// What start-up hands the engine thread: the window steps over the main window and the services
// of a program without the managed service.
#pragma once

#include <memory>
#include <optional>
#include <variant>

#include "engine/engine_loop.hpp"
#include "account/account_client.hpp"
#include "engine/engine_ui.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/capture/capture_sender.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/providers/session.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "windows_audio_setup/audio_preparation.hpp"

namespace orvane::startup {

// The engine's session steps as the main window's properties. UI thread only.
class MainWindowEngineSteps final : public EngineWindow {
public:
    MainWindowEngineSteps(ui::MainWindow& window, std::shared_ptr<SharedArchive> archive)
        : window_(window), archive_(std::move(archive)) {}

    void show_session_start_failure(const std::string& text) override;
    void show_connection_failure(const std::string& text, ui::SessionFailureCause cause) override;
    void show_access_refusal(const std::string& text) override;
    void mark_session_started() override;
    void show_service_stall(bool stalled) override;
    void show_microphone_level(const std::string& text, float level) override;
    void apply_live_captions(const LiveCaptions& captions) override;
    void refresh_history_view() override;
    void show_archive_save_state(bool was_failing) override;

private:
    ui::MainWindow& window_;
    std::shared_ptr<SharedArchive> archive_;
};

// Posts the engine's steps to `loop`; each runs with the window while it still exists.
std::shared_ptr<EngineUi> make_window_engine_ui(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window,
                                                std::shared_ptr<SharedArchive> archive);

// The engine's services: personal-key sessions over `network` (none: the TLS set-up failed, and
// every start reports why), the account client's token, and with an account client the managed
// routes (relay sessions on the session's node, every direction behind an admission gate).
// Without an account client (no valid service address) every start is refused with the
// engine's "not configured" text.
EngineServices personal_key_engine_services(Result<SessionNetwork, std::string> network,
                                            std::optional<AccountClient> account);

// The services the program hands the engine: personal_key_engine_services over the network of the
// environment's TLS set-up (a failed set-up writes "ORVANE_ENGINE tls setup failed: <error>" on
// standard error, and every personal-key start then reports it).
EngineServices program_engine_services(std::optional<AccountClient> account);

// Waits at most `limit` for the engine's completion message; without one in time, or when the
// engine dropped its side, writes "ORVANE_ARCHIVE shutdown usage confirmation timed out" on
// standard error. True when the message came.
bool await_engine_completion(const ChannelReceiver<std::monostate>& completion, std::chrono::milliseconds limit);

// The start button's managed admission and prefetch for `account`: each click takes the grant
// of the signed-in account and warms its profile and node on a prefetch worker. Without an
// account client both stay empty, so a click clears the admission.
void install_managed_start(AudioPreparationDeps& deps, const std::optional<AccountClient>& account);

}  // namespace orvane::startup
