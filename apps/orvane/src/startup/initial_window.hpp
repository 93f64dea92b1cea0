// The values start-up pushes into the main window before the event loop runs, in groups at
// their start-up steps. Later steps (handlers, timers) own the values from then on.
//
// Thread contract: UI thread, during start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/providers/provider_keys.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "settings/credentials_notices.hpp"
#include "settings/io_error.hpp"
#include "settings/settings.hpp"
#include "startup/device_state.hpp"

namespace orvane {

inline constexpr char kIdleStatusText[] = "空闲";
inline constexpr char kNoAccountClientText[] = "Orvane 服务地址无效，请检查 ORVANE_SERVER_URL";
// Whether `notice` is one of the start-up's notices about the user's files: the settings file
// reset to the defaults, or the unreadable key store (credentials_unreadable_notice). They name
// a file the user has to act on, so only a new start takes them down.
bool is_startup_file_notice(std::string_view notice);

// The interface is English exactly when ui_language is "en".
bool english_interface(const Settings& settings);

// Provider index of the meeting: 3 for "qwen", 0 for everything else.
int startup_provider_index(const Settings& settings);
// 0 empty (the realtime clone), 1 and 2 the two fixed voices, -1 anything else.
int startup_doubao_voice_index(const Settings& settings);
// 0 for "zh-en", 1 for every other text.
int startup_direction_index(const Settings& settings);
// auto 0, shanghai 1, singapore 2.
int startup_translation_node_index(const Settings& settings);

// Group A: platform flags, font, settings path, meeting-bus flag, route labels, missing virtual
// devices, theme, English flag (and the toolkit's English texts), onboarding.
void push_first_window_values(ui::MainWindow& window, const Settings& settings, bool virtual_mic_ready,
                              const std::filesystem::path& settings_file, const std::vector<AudioEndpoint>& endpoints);

// Group B: fixed texts, service, voices, direction, workspace, the names of all inputs and
// of the translated-speech output.
void push_service_values(ui::MainWindow& window, const Settings& settings, const ui::StartupTexts& texts,
                         const std::vector<std::string>& input_labels, std::string_view output_label);

// Group C: the device lists and the queued-audio line.
void push_device_values(ui::MainWindow& window, const AudioDeviceChoices& choices,
                        std::optional<std::uint64_t> queued_ms);

// Group D: the chosen microphone's name, any_direction_ready with its notice, then the route
// problem notice, or the notice that the cable settings could not be saved (their routes hold
// for this run all the same).
void push_readiness_values(ui::MainWindow& window, const AudioDeviceChoices& choices,
                           const std::optional<std::string>& route_problem,
                           const std::optional<IoError>& routes_save_failure = std::nullopt);

void push_speaker_volume(ui::MainWindow& window, const Settings& settings);
void push_translation_node(ui::MainWindow& window, const Settings& settings);

// The keys' values: the Qwen workspace from the keys when the window has none, service_rows,
// whether the selected service's key exists (with its text), sign_in_required, whether an
// account client exists, whether a saved sign-in is being restored, and what blocks a venue
// start.
void push_key_values(ui::MainWindow& window, const Settings& settings, const ProviderKeys& keys,
                     bool account_client, bool sign_in_restoring, std::string_view venue_setup_hint);

// The last value before the event loop: status "空闲"; then load_sign_in_methods while a
// sign-in is still required.
void finish_startup_values(ui::MainWindow& window);

}  // namespace orvane
