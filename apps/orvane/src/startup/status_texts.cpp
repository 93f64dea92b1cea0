/*
 * Turns account, device and driver data into the texts, flags and lists that the main window
 * shows, and opens the top-up page in the browser. Some functions only compute a string and return
 * it, while others write window properties, often building on the former: the header takes its
 * button text from the start-button function, and the driver display takes its wording from the
 * label and detail functions. The window is also an input, since provider indexes, ready flags,
 * the language and the shown account id are read back from it, so the order of writes matters. The
 * pending link is the one value guarded by a lock here, and the browser's outcome comes back to
 * the window through the UI loop.
 */
#include "startup/status_texts.hpp"

#include <algorithm>
#include <array>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include "account/price_texts.hpp"
#include "orvane/cables/cable_detection.hpp"
#include "orvane/core/display_text.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "startup/device_labels.hpp"

namespace orvane {
namespace {

// The Chinese text comes before the English one; both are const char*, so swapped arguments would
// still compile and show the wrong language.
const char* pick_status(bool english, const char* zh, const char* en) { return english ? en : zh; }

// The result has two levels: a null pointer means the index names no service, while a pointer to
// an empty optional means the service is known but has no key. The pointer refers into `keys` and
// is valid only as long as that object.
const std::optional<std::string>* key_at(const ProviderKeys& keys, int provider_index) {
    switch (provider_index) {
        case 0: return &keys.doubao;
        case 1: return &keys.gemini;
        case 2: return &keys.openai;
        case 3: return &keys.qwen;
        default: return nullptr;
    }
}

// The name must match exactly, including case: "google" is found, "Google" is not.
bool user_has_method(const User& user, std::string_view name) {
    return std::find(user.login_methods.begin(), user.login_methods.end(), name) != user.login_methods.end();
}

// Gives one label per microphone in the order of the choices, so microphone_index points at the
// same entry in the shown list.
std::vector<std::string> microphone_labels(const AudioDeviceChoices& choices, bool english) {
    std::vector<std::string> labels;
    labels.reserve(choices.microphones.size());
    for (const CaptureSourceSelector& choice : choices.microphones) {
        labels.push_back(localize_device_label(workers::capture_source_label(choice), english));
    }
    return labels;
}

}  // namespace

bool provider_key_present(const ProviderKeys& keys, int provider_index) {
    const auto* key = key_at(keys, provider_index);
    // An index outside 0 to 3 counts as a missing key instead of an error. Only the presence of a
    // value is tested, not its content.
    return key != nullptr && key->has_value();
}

std::string signed_in_start_button_text(const Profile& account, bool personal_key_mode, int provider_index,
                                        const ProviderKeys& keys) {
    // Indexes 1 and 2 are turned away before the key mode is looked at, so a personal key for
    // either of them does not change the button.
    if (provider_index == 1 || provider_index == 2) return kServiceNotOpenText;
    // With a personal key neither price nor balance matters, so this branch must return before the
    // price lookup, which could otherwise report the service as not open.
    if (personal_key_mode) {
        return provider_key_present(keys, provider_index) ? kStartTranslationText : kConfigurePersonalKeyText;
    }
    const auto price = usable_model_price(account, provider_index);
    if (!price) return kServiceNotOpenText;
    // The funds are compared with the cost of a whole reservation window, not with zero. A missing
    // price or a cost that cannot be computed both read as a service that is not open, so the
    // comparison below has a real amount.
    const auto cost = reservation_cost(account.reserve_window_ms, price->micro_per_minute_per_stream);
    if (!cost) return kServiceNotOpenText;
    // Funds equal to the cost are enough: with a cost of 500, funds of 499 ask for a top-up and
    // funds of 500 allow a start.
    return usable_session_funds(account) < *cost ? kTopUpToStartText : kStartTranslationText;
}

void show_model_price_label(ui::MainWindow& window, const Profile* account,
                            std::optional<ModelPriceTexts>* shown) {
    ModelPriceTexts texts = format_model_price_label(
        ModelPriceInputs{.meeting_provider_index = window.get_provider_index(),
                         .venue_provider_index = window.get_venue_provider_index(),
                         .microphone_ready = window.get_microphone_ready(),
                         .listen_source_ready = window.get_listen_source_ready(),
                         .active_mode = window.get_active_mode(),
                         .english = window.get_english_ui()},
        account);
    // An empty optional never equals a value, so the first call through `shown` writes. The
    // comparison is with the texts last stored there, not with what the window holds, so values
    // written by another route are not noticed.
    if (shown != nullptr) {
        if (*shown == texts) return;
        *shown = texts;
    }
    window.set_meeting_minutes_left_text(texts.meeting_minutes_left);
    window.set_venue_minutes_left_text(texts.venue_minutes_left);
    window.set_balance_insufficient(texts.balance_insufficient);
    window.set_price_value_text(texts.price_value);
    window.set_price_label_text(texts.price_label);
    window.set_price_note_text(texts.price_note);
}

void update_account_header(ui::MainWindow& window, const std::optional<Profile>& account,
                           bool personal_key_mode, int provider_index, const ProviderKeys& keys) {
    window.set_managed_access(!personal_key_mode);
    // Must run before the signed-out branch, which replaces the price value, label, note and
    // insufficient-balance flag written here. The two minutes-left texts are not replaced there,
    // so signed out they keep what the null account gives.
    show_model_price_label(window, account ? &*account : nullptr);

    // Each account-related property is reset by hand, so nothing of the previous account stays on
    // show. A new property filled in the signed-in part below needs its own reset here.
    if (!account) {
        window.set_signed_in(false);
        window.set_account_name("未登录");
        window.set_sign_in_methods_text("");
        window.set_account_id("");
        window.set_balance_breakdown_text("");
        window.set_price_value_text("");
        window.set_price_note_text("");
        window.set_recharge_url("");
        window.set_managed_session_text("");
        window.set_google_linked(false);
        window.set_phone_linked(false);
        window.set_balance_insufficient(false);
        window.set_personal_key_configured(false);
        window.set_sign_in_step(0);
        window.set_balance_text("余额待查询");
        window.set_balance_amount_text("余额待查询");
        window.set_price_label_text("价格待查询");
        window.set_start_button_text(kSignInToStartText);
        window.set_account_rows(ui::ListModel::make());
        window.set_account_detail_rows(ui::ListModel::make());
        return;
    }

    const User& user = account->user;
    window.set_signed_in(true);
    window.set_account_name(user.display_name);
    window.set_sign_in_methods_text(format_sign_in_methods(user));
    window.set_google_linked(user_has_method(user, "google"));
    window.set_phone_linked(user_has_method(user, "sms"));
    // A link made for another account must not be offered to this one. The key is shown as
    // the service sent it, cleaned as every outside text is (the name, e-mail address and phone
    // number were cleaned as the profile was read).
    const std::string shown_id = display_clean(user.id);
    // Compares with the id left by the previous call, so it must run before set_account_id. With
    // "a1" shown, a refresh of "a1" keeps the link and a change to "a2" clears it. Both sides are
    // cleaned text; comparing with the raw id could clear the link at each refresh.
    if (window.get_account_id() != shown_id) window.set_recharge_url("");
    window.set_account_id(shown_id);

    const Wallet& wallet = account->wallet;
    // The headline amount is the available one; the balance, reserved and debt amounts appear only
    // in the breakdown line.
    const std::string available = format_micro_amount(wallet.available_micro, wallet.currency);
    window.set_balance_text(fmt::format("可用余额 {}", available));
    window.set_balance_amount_text(available);
    window.set_balance_breakdown_text(fmt::format("余额 {} · 已预留 {} · 待冲抵 {}",
                                                  format_micro_amount(wallet.balance_micro, wallet.currency),
                                                  format_micro_amount(wallet.reserved_micro, wallet.currency),
                                                  format_micro_amount(wallet.debt_micro, wallet.currency)));
    // Stays false in managed mode even when a key for the provider is stored, because the flag
    // describes the access in use.
    window.set_personal_key_configured(personal_key_mode && provider_key_present(keys, provider_index));
    window.set_start_button_text(signed_in_start_button_text(*account, personal_key_mode, provider_index, keys));
}

void open_recharge_page(const ui::WeakWindow& window, const std::shared_ptr<ui::UiLoop>& loop, PendingLink& link,
                        PendingLinkEntry entry, int purpose, const OpenInBrowser& open) {
    // parse_uri wants a full address with a scheme, so a relative one is refused. On refusal the
    // function returns before the kept link is replaced and before the browser is asked.
    auto parsed = boost::urls::parse_uri(entry.url);
    if (!parsed) {
        if (const auto shown = window.upgrade()) shown->set_account_status_text("充值网页地址无效");
        return;
    }
    // The parsed result is only a view into entry.url. This copy owns its characters, so it can be
    // edited and entry.url can be overwritten afterwards.
    boost::urls::url url(*parsed);
    // Any fragment that came with the link is dropped first, so only purpose 1 ends with one. The
    // query is kept: "/x?t=1#old" becomes "/account/recharge?t=1#venue" for purpose 1 and
    // "/account/recharge?t=1" otherwise.
    url.remove_fragment();
    url.set_path("/account/recharge");
    if (purpose == 1) url.set_fragment("venue");
    // Only the address changes; the key and expiry stay, so lookup_fresh_entry still matches the
    // rewritten entry for the same key and the same period.
    entry.url = std::string(url.buffer());

    // The rewritten link is kept before the browser answers, so "open again" and the fallback
    // link use the page that was actually asked for.
    *lock_recovering(link, "pending link") = entry;

    // The callback owns a copy of the address and shares the loop, since it may run after this
    // function has returned. It touches no window itself but posts the outcome, which keeps window
    // access on the UI thread.
    open(entry.url, [window, loop, url = entry.url](Status<std::string> outcome) {
        loop->post([window, url, outcome = std::move(outcome)] {
            // The window may have gone while the browser was starting; the outcome is then
            // dropped.
            const auto shown = window.upgrade();
            if (!shown) return;
            if (outcome) {
                // A successful opening removes a fallback link left by an earlier failure.
                shown->set_recharge_url("");
            } else {
                shown->set_recharge_url(url);
                shown->set_account_status_text(fmt::format("{}；可复制链接或重试打开", outcome.error()));
            }
        });
    });
}

std::optional<PendingLinkEntry> lookup_fresh_entry(PendingLink& link, std::string_view key, std::int64_t now_ms) {
    auto guard = link.lock();
    // A poisoned lock counts as no link here, whereas open_recharge_page recovers the lock because
    // it overwrites the whole entry.
    if (!guard) return std::nullopt;
    // This refers to the guarded entry itself, so it may be used only while `guard` lives; the
    // return below copies the entry out before the lock is released.
    const std::optional<PendingLinkEntry>& entry = **guard;
    if (!entry || entry->key != key) return std::nullopt;
    // An expiry of zero or less means the link does not expire. The expiry moment itself is
    // already too late: with an expiry of 1000, the link is returned at 999 and refused at 1000. A
    // stale entry is left in place.
    if (entry->expires_at_ms > 0 && now_ms >= entry->expires_at_ms) return std::nullopt;
    return entry;
}

std::string queued_audio_status_text(bool virtual_mic_ready, std::optional<std::uint64_t> queued_ms, bool english) {
    // A missing virtual microphone outranks any queue length, so an old figure is not shown for a
    // disconnected device.
    if (!virtual_mic_ready) return pick_status(english, "翻译待播音频：未连接", "Translation audio queued: disconnected");
    if (!queued_ms) return pick_status(english, "翻译待播音频：切换中", "Translation audio queued: switching");
    // Divides as floating point so the fraction survives: 1234 ms gives 1.234 and shows as "1.23
    // s", where an integer division would give 1.
    const double seconds = static_cast<double>(*queued_ms) / 1000.0;
    return english ? fmt::format("Translation audio queued: {:.2f} s", seconds)
                   : fmt::format("翻译待播音频：{:.2f} 秒", seconds);
}

void show_audio_devices_in_ui(ui::MainWindow& window, const AudioDeviceChoices& choices) {
    // The labels become plain strings in the language read here, so a later language switch needs
    // another call to reword them.
    const bool english = window.get_english_ui();
    window.set_microphones(ui::ListModel::of_texts(microphone_labels(choices, english)));
    std::vector<std::string> sources;
    sources.reserve(choices.listen_sources.size());
    for (const AudioSource& source : choices.listen_sources) {
        sources.push_back(listen_source_label(source, english, choices.meeting_bus_listed));
    }
    window.set_listen_sources(ui::ListModel::of_texts(sources));
    std::vector<std::string> outputs;
    outputs.reserve(choices.translation_outputs.size());
    for (const OutputDeviceChoice& output : choices.translation_outputs) {
        outputs.push_back(localize_device_label(output.label, english));
    }
    window.set_translation_outputs(ui::ListModel::of_texts(outputs));
    // The indexes follow the three new lists, so that each one refers to a row of the list now
    // shown rather than of the one it replaced.
    window.set_microphone_index(static_cast<int>(choices.microphone_index));
    window.set_listen_source_index(static_cast<int>(choices.listen_source_index));
    window.set_translation_output_index(static_cast<int>(choices.translation_output_index));
    window.set_microphone_ready(choices.microphone_ready);
    window.set_listen_source_ready(choices.listen_source_ready);
    window.set_translation_output_ready(choices.translation_output_ready);
}

std::string driver_state_label(bool english, const CableDriverStatus& state) {
    switch (state.kind) {
        case CableDriverStatus::Kind::NotInstalled: return pick_status(english, "未安装", "Not installed");
        case CableDriverStatus::Kind::NotReady: return pick_status(english, "待就绪", "Not ready");
        case CableDriverStatus::Kind::RestartRequired: return pick_status(english, "待重启", "Restart required");
        case CableDriverStatus::Kind::NeedsAttention: return pick_status(english, "异常", "Needs attention");
        case CableDriverStatus::Kind::Ready: return pick_status(english, "已就绪", "Ready");
    }
    // Reached only for a value outside the named kinds; the label is then empty.
    return {};
}

std::string driver_state_detail(bool english, const CableDriverStatus& state) {
    switch (state.kind) {
        case CableDriverStatus::Kind::NotInstalled: return pick_status(english, "未安装", "Not installed");
        case CableDriverStatus::Kind::NotReady:
            return pick_status(english, "驱动已注册，端点尚未就绪。请重新检测或重启 Windows；仍可使用系统采集。",
                        "Registered, endpoints not ready. Detect again or restart Windows; system capture remains "
                        "available.");
        case CableDriverStatus::Kind::RestartRequired:
            return pick_status(english, "已安装，Windows 提示需要重启后才能使用此驱动。请保存工作并重启电脑。",
                        "Installed. Windows requires a restart before this driver can be used.");
        case CableDriverStatus::Kind::NeedsAttention:
            // The driver's message is appended as it stands in both languages; only the words
            // before it are translated.
            return fmt::format("{}: {}", pick_status(english, "需要检查", "Needs attention"), state.message);
        case CableDriverStatus::Kind::Ready: return pick_status(english, "已安装 · 端点就绪", "Installed · endpoints ready");
    }
    return {};
}

namespace {

std::string hifi_cable_detail(bool english, bool verified, const CableDriverStatus& cable) {
    // A passed verification replaces the state's own wording, whatever kind the cable reports.
    if (!verified) return driver_state_detail(english, cable);
    return pick_status(english, "已安装 · 线路信号与隔离检测通过", "Installed · cable signal and isolation check passed");
}

}  // namespace

ui::BilingualText detection_failed_text(const std::string& fault) {
    // The Chinese form carries the fault text unchanged; only the English form is passed through
    // the runtime translations.
    return {fmt::format("检测失败: {}", fault),
            fmt::format("Detection failed: {}", ui::localize_runtime_text_default(fault, true))};
}

ui::BilingualText detection_complete_text(const Settings& settings, const AudioDriverDetection& detection) {
    // Decided once outside the lambda, so both language forms describe the same result.
    const bool verified = hifi_cable_check_matches(settings, detection);
    return ui::BilingualText::composed([&](bool english) {
        return fmt::format("{} · {}", pick_status(english, "检测完成", "Detection complete"),
                           hifi_cable_detail(english, verified, detection.hifi_cable));
    });
}

bool hifi_cable_check_matches(const Settings& settings, const AudioDriverDetection& detection) {
    const std::string fingerprint = driver_identity_fingerprint(detection);
    // An empty fingerprint identifies no driver and must not match a stored value that is empty
    // too. The routes are compared as a whole, so changing any one of them ends the match even
    // when the cables are the same.
    return !fingerprint.empty() && fingerprint == settings.windows_cables_verified &&
           settings.windows_audio == detection.routes;
}

void update_driver_status(ui::MainWindow& window, const Settings& settings, const AudioDriverDetection& detection) {
    using ui::BilingualText;
    using ui::Prop;
    const CableDriverStatus& devices = detection.vb_cable;
    // The words follow a later language switch (the window keeps both forms).
    window.set_text_in_language(Prop::virtual_devices_status_text,
                                BilingualText::composed([&](bool english) { return driver_state_label(english, devices); }));
    // The detail is left empty for Ready and NotInstalled; for NotInstalled it would only repeat
    // the label. The Hi-Fi Cable's detail below has no such filter.
    const bool detailed = devices.kind == CableDriverStatus::Kind::NotReady ||
                          devices.kind == CableDriverStatus::Kind::RestartRequired ||
                          devices.kind == CableDriverStatus::Kind::NeedsAttention;
    window.set_text_in_language(Prop::virtual_devices_status_detail, BilingualText::composed([&](bool english) {
                                    return detailed ? driver_state_detail(english, devices) : std::string();
                                }));

    const bool verified = hifi_cable_check_matches(settings, detection);
    const CableDriverStatus& cable = detection.hifi_cable;
    window.set_text_in_language(Prop::hifi_cable_status_detail, BilingualText::composed([&](bool english) {
                                    return hifi_cable_detail(english, verified, cable);
                                }));
    window.set_virtual_devices_not_installed(devices.kind == CableDriverStatus::Kind::NotInstalled);
    const bool cable_ready = cable.kind == CableDriverStatus::Kind::Ready;
    window.set_hifi_cable_ready(cable_ready);
    window.set_text_in_language(Prop::hifi_cable_status_text,
                                BilingualText::composed([&](bool english) { return driver_state_label(english, cable); }));
    // A passed test no longer counts once the cable stops being ready. While a test is running its
    // result is left alone. This function only ever clears the flag; it does not set it.
    if (!cable_ready && !window.get_hifi_cable_test_running()) window.set_hifi_cable_test_passed(false);
    window.set_hifi_cable_missing(cable.kind == CableDriverStatus::Kind::NotInstalled);
    window.set_hifi_cable_check_passed(verified);
    // show_speaker_route_label reads this flag back from the window, so after a change of listen
    // source this function must run before the route labels are refreshed.
    window.set_listen_via_meeting_bus(settings.listen_source == "meeting-bus");
    window.set_windows_audio_auto_setup(settings.windows_audio_auto);
}

Status<std::string> use_hifi_cable_routes(Settings& settings, const DetectDrivers& detect,
                                          const CheckWindowsRoutes& check, const SaveSettings& save) {
    auto detection = detect();
    if (!detection) return fail(detection.error());
    // Up to this point a failure leaves the settings untouched; from the assignments below on, it
    // does not, so a caller that needs the old routes must keep a copy.
    if (detection->hifi_cable.kind != CableDriverStatus::Kind::Ready) {
        return fail(std::string("Hi-Fi Cable is not ready. Detect again and follow the setup guide."));
    }
    // Only the two listen ends are taken from the detection; the speak route in the settings stays
    // as it was.
    settings.windows_audio.listen_render_id = detection->routes.listen_render_id;
    settings.windows_audio.listen_capture_id = detection->routes.listen_capture_id;
    settings.windows_hifi_default_applied = true;
    settings.windows_meeting_speaker_default_applied = true;
    // The check needs the new routes in place, so it runs after the assignments, and it runs
    // before the save so that routes it rejects are not saved here.
    if (auto problem = check(settings, *detection)) return fail(std::move(*problem));
    if (auto saved = save(settings); !saved) return fail(saved.error().display());
    return {};
}

// The row order must stay the same as the numbering in key_at, so that row 3 and provider index 3
// both mean qwen.
std::shared_ptr<ui::ListModel> configured_key_flags(const ProviderKeys& keys) {
    return ui::ListModel::of_bools(
        {keys.doubao.has_value(), keys.gemini.has_value(), keys.openai.has_value(), keys.qwen.has_value()});
}

std::string endpoint_label(std::string_view id, const std::vector<AudioEndpoint>& endpoints, bool english) {
    // An unset route is answered before the search, so it is not reported as a disconnected
    // device.
    if (id.empty()) return pick_status(english, "未配置", "Not configured");
    for (const AudioEndpoint& endpoint : endpoints) {
        // With duplicate ids the first listed endpoint wins. Its label is returned as listed,
        // whatever the language.
        if (endpoint.id == id) return endpoint.label;
    }
    // The id is shown so the missing device can still be told apart: an unlisted "x7" gives
    // "Device disconnected · x7". With an empty list, every id that is set ends here.
    return fmt::format("{}{}", pick_status(english, "设备未连接 · ", "Device disconnected · "), id);
}

std::vector<AudioEndpoint> route_label_endpoints() {
    std::vector<AudioEndpoint> endpoints;
    auto listed = collect_audio_endpoints();
    // A failed listing gives an empty list and no error, so the route labels then show configured
    // devices as disconnected.
    if (!listed) return endpoints;
    endpoints.reserve(listed->size());
    for (AudioDeviceInfo& endpoint : *listed) {
        endpoints.push_back(AudioEndpoint{std::move(endpoint.id), std::move(endpoint.name)});
    }
    return endpoints;
}

void show_speaker_route_label(ui::MainWindow& window, const WindowsAudioRoutes& routes, bool english) {
    // Lists the endpoints anew on each call; a caller that already has a list can pass it to the
    // other overload and avoid that.
    show_speaker_route_label(window, routes, english, route_label_endpoints());
}

void show_speaker_route_label(ui::MainWindow& window, const WindowsAudioRoutes& routes, bool english,
                              const std::vector<AudioEndpoint>& endpoints) {
    window.set_meeting_microphone_label(endpoint_label(routes.speak_capture_id, endpoints, english));
    // Both conditions are needed: with the meeting bus selected but no listen route set, the
    // headphones text appears rather than "Not configured".
    if (!routes.listen_render_id.empty() && window.get_listen_via_meeting_bus()) {
        window.set_meeting_speaker_label(endpoint_label(routes.listen_render_id, endpoints, english));
    } else {
        window.set_meeting_speaker_label(
            pick_status(english, "你的耳机 · 在 Orvane 中采集会议应用", "Your headphones · capture meeting app in Orvane"));
    }
}

int qwen_preset_voice_index(std::string_view voice) {
    static constexpr std::array<std::string_view, 6> kVoices = {"Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey"};
    // Starts at 1 because position 0 is also the fallback: "Tina" and an unknown name both give 0,
    // and a caller cannot tell them apart. "Ethan" gives 3, while "ethan" gives 0 since case
    // counts.
    for (std::size_t i = 1; i < kVoices.size(); ++i) {
        if (voice == kVoices[i]) return static_cast<int>(i);
    }
    return 0;
}

}  // namespace orvane
