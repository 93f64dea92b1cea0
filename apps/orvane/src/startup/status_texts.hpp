// The window's account header, device lists, driver status, queued-audio line, route labels and
// key flags, computed from the account, the device choices and the driver detection; and the
// opening of the top-up page with its fallback link.
//
// Thread contract: UI thread only. Bilingual texts follow the window's english_ui flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/api/account_records.hpp"
#include "account/price_texts.hpp"
#include "account/browser.hpp"
#include "account/pending_link.hpp"
#include "bindings/shared_settings.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/ui_loop.hpp"
#include "startup/device_state.hpp"

namespace orvane {

inline constexpr char kStartTranslationText[] = "▶   开始双向翻译";
inline constexpr char kTopUpToStartText[] = "充值后开始翻译";
inline constexpr char kServiceNotOpenText[] = "服务暂未开放";
inline constexpr char kSignInToStartText[] = "登录后开始翻译";
inline constexpr char kConfigurePersonalKeyText[] = "配置个人密钥以开始";

// The start button's text while signed in.
std::string signed_in_start_button_text(const Profile& account, bool personal_key_mode, int provider_index,
                                        const ProviderKeys& keys);

// Whether the key of the service at `provider_index` (0 doubao, 1 gemini, 2 openai, 3 qwen)
// is present.
bool provider_key_present(const ProviderKeys& keys, int provider_index);

// Writes the price, minutes-left and insufficient-balance texts from the window's current
// choices. With `shown`, the texts last written through it: nothing is written while they
// are unchanged (the header timer's quiet tick).
void show_model_price_label(ui::MainWindow& window, const Profile* account,
                            std::optional<ModelPriceTexts>* shown = nullptr);

// The header: managed_access, the price texts, then the signed-out values or the account's
// name, sign-in methods, id, balances, personal_key_configured and the start button.
void update_account_header(ui::MainWindow& window, const std::optional<Profile>& account,
                           bool personal_key_mode, int provider_index, const ProviderKeys& keys);

// Opens the top-up page under the origin of `entry.url` ("/account/recharge", fragment "venue"
// for purpose 1) and keeps the rewritten entry in `link`. A bad address shows "充值网页地址无效";
// when the browser fails, the link stays in recharge_url to copy and the status line says so.
// The browser's outcome is applied on the UI thread through `loop`.
void open_recharge_page(const ui::WeakWindow& window, const std::shared_ptr<ui::UiLoop>& loop, PendingLink& link,
                        PendingLinkEntry entry, int purpose, const OpenInBrowser& open);

// The kept link when it was made for `key` and has not expired at `now_ms` (Unix ms); none
// when the lock was left poisoned.
std::optional<PendingLinkEntry> lookup_fresh_entry(PendingLink& link, std::string_view key, std::int64_t now_ms);

// "翻译待播音频：…" / "Translation audio queued: …": disconnected, switching (no output attached)
// or the seconds with two decimals.
std::string queued_audio_status_text(bool virtual_mic_ready, std::optional<std::uint64_t> queued_ms, bool english);

// The three lists as new models in the window's language (microphones and speakers through
// localize_device_label, sources through listen_source_label), then their indexes and the
// three ready flags.
void show_audio_devices_in_ui(ui::MainWindow& window, const AudioDeviceChoices& choices);

// The status label ("未安装", "待就绪", ...) and detail line of a driver state.
std::string driver_state_label(bool english, const CableDriverStatus& state);
std::string driver_state_detail(bool english, const CableDriverStatus& state);

// The cables were verified with this detection (its identity fingerprint is the stored one) and
// the stored routes are the detected ones.
bool hifi_cable_check_matches(const Settings& settings, const AudioDriverDetection& detection);

// The virtual-device and Hi-Fi Cable texts and flags, listen_via_meeting_bus and
// windows_audio_auto_setup. The texts are worded in the interface language and follow a later
// switch of it.
void update_driver_status(ui::MainWindow& window, const Settings& settings, const AudioDriverDetection& detection);

// The outcome line of a device re-detection the user asked for, in both languages: "检测完成 ·
// " and the Hi-Fi Cable's detail line as update_driver_status words it, or "检测失败: " and the
// failure's text (its English form through the runtime texts).
ui::BilingualText detection_complete_text(const Settings& settings, const AudioDriverDetection& detection);
ui::BilingualText detection_failed_text(const std::string& fault);

using DetectDrivers = std::function<Result<AudioDriverDetection, std::string>()>;
// The configured Windows routes checked against a detection (and installed as the program's
// routes when they hold); the problem text when they do not.
using CheckWindowsRoutes = std::function<std::optional<std::string>(const Settings&, const AudioDriverDetection&)>;

// Points the listen route at the detected Hi-Fi Cable and saves; the error text otherwise.
// The changes stay in `settings` also when a later step fails.
Status<std::string> use_hifi_cable_routes(Settings& settings, const DetectDrivers& detect,
                                          const CheckWindowsRoutes& check, const SaveSettings& save);

// doubao, gemini, openai, qwen: whether each key is present (shown as service_rows).
std::shared_ptr<ui::ListModel> configured_key_flags(const ProviderKeys& keys);

// The label of an endpoint id: "未配置" / "Not configured" for an empty id, the first listed
// endpoint's label, else "设备未连接 · <id>" / "Device disconnected · <id>".
std::string endpoint_label(std::string_view id, const std::vector<AudioEndpoint>& endpoints, bool english);

// Every capture end (monitors aside) and every render end the sound server lists, the cable
// ends included, as id and label; empty when they cannot be listed.
std::vector<AudioEndpoint> route_label_endpoints();

// meeting_microphone_label from the speak capture route; meeting_speaker_label from the listen
// render route while the meeting bus is the source, else the headphones text. The routes are
// looked up in route_label_endpoints().
void show_speaker_route_label(ui::MainWindow& window, const WindowsAudioRoutes& routes, bool english);
// The same over a given endpoint list.
void show_speaker_route_label(ui::MainWindow& window, const WindowsAudioRoutes& routes, bool english,
                              const std::vector<AudioEndpoint>& endpoints);

// Position of a Qwen preset voice: Serena 1, Cindy 2, Ethan 3, Raymond 4, Harvey 5, else 0.
int qwen_preset_voice_index(std::string_view voice);

}  // namespace orvane
