/*
 * Turns the stored venue settings and the latest device catalog into what the venue page shows.
 * Helpers build lists of value and label pairs; render_venue_view keeps these lists in the view
 * state, hands their labels to the window, and then sets each selected row by looking its value up
 * in the list just built. Lists and output rows are compared with what was given before, by labels
 * or by a signature string, so unchanged ones are left alone. Device names gathered by
 * remember_listed_names let a device that has since gone still be shown by name.
 */
#include "bindings/venue/venue_view.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "orvane/api/languages.hpp"
#include "settings/venue_settings.hpp"
#include "venue/rules.hpp"
#include "voices/voice_choices.hpp"

namespace orvane {
namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString view_text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string pick(bool english, std::string_view zh, std::string_view en) { return std::string(english ? en : zh); }

// Gives the first match, or -1 when no row holds the value. The comparison is exact text, so
// callers bring a value into the form the list uses first.
int position_of(const std::vector<VenueChoice>& choices, std::string_view value) {
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const VenueChoice& c) { return c.value == value; });
    return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

// Empty both when there is no id and when the id is not among the devices.
std::string device_name(const std::vector<venue::VenueDeviceChoice>& devices, const std::optional<std::string>& id) {
    if (!id) return {};
    for (const auto& device : devices) {
        if (device.id == *id) return device.name;
    }
    return {};
}

// The shorter input sets the number of rows: three values with two labels give two rows, and the
// third value is dropped.
std::vector<VenueChoice> paired(const std::vector<std::string>& values, const std::vector<std::string>& labels) {
    std::vector<VenueChoice> choices;
    choices.reserve(values.size());
    for (std::size_t i = 0; i < values.size() && i < labels.size(); ++i) choices.push_back({values[i], labels[i]});
    return choices;
}

// What the voice list shows and which row is in force.
std::pair<std::vector<VenueChoice>, int> voice_rows(const VenueSettings& eff, const Settings& settings, bool managed,
                                                    bool english) {
    // A local copy, so clearing the clones below leaves the caller's settings untouched.
    Settings voices = settings_with_venue(settings.venue, settings);
    // The clones must be cleared before the choices are built, since the build works out the rows
    // and the selected index from this record.
    if (managed) {
        voices.selected_qwen_clone.clear();
        voices.selected_doubao_clone.clear();
    }
    if (eff.provider == "doubao" || eff.provider == "qwen") {
        const VoiceChoices built = build_voice_choices(voices, english);
        if (eff.provider == "doubao") return {paired(built.doubao_values, built.doubao_labels), built.doubao_index};
        return {paired(built.qwen_values, built.qwen_labels), built.qwen_index};
    }
    // Services other than doubao and qwen get a single row, so its index is 0 whatever voice is
    // stored.
    return {{VenueChoice{"@default", pick(english, "服务默认音色", "Service default voice")}}, 0};
}

// One control character stands between value and label, another ends each row and a third ends the
// list. The pairs "a", "bc" and "ab", "c" therefore give different text, and an empty list still
// leaves its end mark.
void append_signature(std::string& out, const std::vector<VenueChoice>& choices) {
    for (const VenueChoice& choice : choices) fmt::format_to(std::back_inserter(out), "{}\x1f{}\x1e", choice.value, choice.label);
    out.push_back('\x1d');
}

// Covers everything a row's cells are computed from except speaker readiness, which the caller
// appends. The target list belongs here because a row stores a position in it: if the list
// changes, the position can move while the stored language stays the same.
std::string rows_signature_of(const VenueSettings& venue, const std::vector<std::vector<VenueChoice>>& rows,
                              const std::vector<VenueChoice>& targets) {
    std::string out;
    for (const VenueOutputSettings& output : venue.additional_outputs) {
        fmt::format_to(std::back_inserter(out), "{}\x1f{}\x1e", output.output, output.target_language);
    }
    out.push_back('|');
    for (const auto& row : rows) append_signature(out, row);
    out.push_back('|');
    append_signature(out, targets);
    return out;
}

// Reads the model the window holds now instead of a remembered copy. The count is compared first,
// which keeps the index into `choices` in range below, and a missing model counts as different so
// that a first one is set.
bool shows_labels(const std::shared_ptr<ui::ListModel>& model, const std::vector<VenueChoice>& choices) {
    if (!model || model->count() != static_cast<int>(choices.size())) return false;
    for (int i = 0; i < model->count(); ++i) {
        if (model->cell(i).toString() != view_text(choices[static_cast<std::size_t>(i)].label)) return false;
    }
    return true;
}

}  // namespace

// Keeps the order of `choices`, so a row number in the model is also the position of its value
// there.
std::shared_ptr<ui::ListModel> choice_label_model(const std::vector<VenueChoice>& choices) {
    std::vector<std::string> labels;
    labels.reserve(choices.size());
    for (const VenueChoice& choice : choices) labels.push_back(choice.label);
    return ui::ListModel::of_texts(labels);
}

namespace {

// Gives the window the list of `choices`' labels through `give` unless `shown`, the labels
// given last, holds them already.
template <typename Give>
void give_labels(std::optional<std::vector<std::string>>& shown, const std::vector<VenueChoice>& choices, Give give) {
    std::vector<std::string> labels;
    labels.reserve(choices.size());
    for (const VenueChoice& choice : choices) labels.push_back(choice.label);
    // An empty optional equals no vector, not even an empty one, so the first rendering always
    // gives a list. Only labels count here; a value that changes under the same label reaches the
    // view's choices without a new model.
    if (shown == labels) return;
    give(choice_label_model(choices));
    shown = std::move(labels);
}

}  // namespace

void remember_listed_names(VenueDeviceNames& names, const venue::VenueCatalogSnapshot& catalog) {
    // Entries of devices missing from this catalog are kept on purpose: they are what names a
    // disconnected device later.
    for (const auto& device : catalog.capture_devices) names.capture.insert_or_assign(device.id, device.name);
    for (const auto& device : catalog.output_devices) names.output.insert_or_assign(device.id, device.name);
}

std::vector<VenueChoice> venue_device_choices(const std::vector<venue::VenueDeviceChoice>& devices,
                                              const std::optional<std::string>& default_id,
                                              const std::string& selection, bool english,
                                              const VenueListedNames& listed,
                                              const std::vector<venue::VenueDeviceChoice>& withheld) {
    // Stays absent when there is no default id or the default is not among the devices; the first
    // row then reads "Unavailable".
    std::optional<std::string> default_name;
    if (default_id && !devices.empty()) {
        for (const auto& device : devices) {
            if (device.id == *default_id) default_name = device.name;
        }
    }
    std::vector<VenueChoice> choices;
    // Room for the "default" row and for at most one extra row describing an unlisted selection.
    choices.reserve(devices.size() + 2);
    choices.push_back({"default", fmt::format("{} · {}", pick(english, "系统默认（开始时选定）", "System default (selected at Start)"),
                                              default_name ? *default_name : pick(english, "未找到设备", "Unavailable"))});
    // The prefix keeps device ids apart from the fixed value "default": a device whose id is
    // "default" becomes "uid:default".
    for (const auto& device : devices) choices.push_back({"uid:" + device.id, device.name});
    // From here on the selection has no row yet. Each path below adds one with the selection as
    // its value, so position_of finds a row for any selection.
    if (selection == "default" || position_of(choices, selection) >= 0) return choices;
    if (selection.empty()) {
        choices.push_back({"", pick(english, "请选择设备", "Select a device")});
    } else {
        // Only the shown text loses its "uid:" prefix; the row's value stays the full selection.
        // For "uid:abc" the lookups below use "abc". A selection without the prefix skips them and
        // is shown as it is.
        std::string_view shown = selection;
        if (shown.starts_with("uid:")) {
            shown.remove_prefix(4);
            // There, but no choice: never used, and never told as disconnected.
            const auto present = std::find_if(withheld.begin(), withheld.end(),
                                              [&](const venue::VenueDeviceChoice& device) { return device.id == shown; });
            if (present != withheld.end()) {
                choices.push_back({selection, fmt::format("{} · {}", pick(english, "不可用", "Unavailable"), present->name)});
                return choices;
            }
            // A device listed earlier in this run is named as it was listed; only one never
            // listed is named by its id.
            if (const auto last = listed.find(shown); last != listed.end()) shown = last->second;
        }
        choices.push_back({selection, fmt::format("{} · {}", pick(english, "设备未连接", "Device disconnected"), shown)});
    }
    return choices;
}

std::vector<std::vector<VenueChoice>> venue_speaker_hint(const VenueSettings& venue,
                                                         const venue::VenueCatalogSnapshot& catalog, bool english,
                                                         const VenueListedNames& listed) {
    const std::vector<VenueOutputSettings> outputs = venue_outputs(venue);
    std::vector<std::vector<VenueChoice>> rows;
    rows.reserve(venue.additional_outputs.size());
    for (std::size_t k = 0; k < venue.additional_outputs.size(); ++k) {
        const std::string& own = venue.additional_outputs[k].output;
        std::vector<std::string> used;
        for (std::size_t place = 0; place < outputs.size(); ++place) {
            // `outputs` starts with the first output, so further output k stands at place k + 1.
            // For k = 0, place 1 is the row itself and is skipped, while place 0 and those from 2
            // on count as the others.
            if (place == k + 1) continue;
            // Resolved ids are compared, not stored values, so "default" and the "uid:" value of
            // the default device count as the same speaker. An output that resolves to no device
            // occupies none.
            if (auto id = venue::resolve_catalog_device(catalog.output_devices, catalog.default_output_id,
                                                        outputs[place].output)) {
                used.push_back(std::move(*id));
            }
        }
        // A value that resolves to no device is never counted as used, so such rows stay in the
        // list.
        const auto is_used = [&](const std::string& value) {
            const auto id = venue::resolve_catalog_device(catalog.output_devices, catalog.default_output_id, value);
            return id && std::find(used.begin(), used.end(), *id) != used.end();
        };
        std::vector<VenueChoice> choices =
            venue_device_choices(catalog.output_devices, catalog.default_output_id, own, english, listed,
                                 catalog.withheld_devices);
        // The row's own value is kept even when another output uses the same speaker; otherwise
        // the row would have no entry for its stored choice.
        std::erase_if(choices, [&](const VenueChoice& choice) { return choice.value != own && is_used(choice.value); });
        // Also true when the catalog lists no output devices at all, since all_of holds for an
        // empty range.
        const bool none_free = std::all_of(catalog.output_devices.begin(), catalog.output_devices.end(),
                                           [&](const venue::VenueDeviceChoice& d) {
                                               return std::find(used.begin(), used.end(), d.id) != used.end();
                                           });
        // An empty own selection means venue_device_choices added a row with an empty value. Only
        // its label is replaced, so the lookup by value still selects it.
        if (own.empty() && none_free) {
            for (VenueChoice& choice : choices) {
                if (choice.value.empty()) {
                    choice.label = pick(english, "请连接另一台扬声器", "Connect another speaker");
                    break;
                }
            }
        }
        rows.push_back(std::move(choices));
    }
    return rows;
}

void render_venue_view(ui::MainWindow& window, VenueViewState& view, const Settings& settings, bool managed) {
    const bool english = window.get_english_ui();
    const VenueSettings& stored = settings.venue;
    // Selected devices are looked up with the stored values, while language candidates, voices and
    // the validity checks work from the effective settings.
    const VenueSettings eff = venue::effective_venue_settings(stored);
    const venue::VenueCatalogSnapshot& catalog = view.catalog;

    view.input_choices = venue_device_choices(catalog.capture_devices, catalog.default_capture_id, stored.input, english,
                                              view.listed_names.capture, catalog.withheld_devices);
    view.output_choices = venue_device_choices(catalog.output_devices, catalog.default_output_id, stored.output, english,
                                               view.listed_names.output, catalog.withheld_devices);
    // The view outlives a rendering, so lists filled by push_back are emptied first or their rows
    // would pile up.
    view.service_choices.clear();
    for (const char* service : {"doubao", "gemini", "openai", "qwen"}) view.service_choices.push_back({service, service});
    view.source_choices.clear();
    for (auto& [code, label] : venue_source_choices(eff, english)) view.source_choices.push_back({code, label});
    view.target_choices.clear();
    for (const std::string_view code : venue_target_candidates(eff)) {
        view.target_choices.push_back({std::string(code), venue_language_label(code, english)});
    }
    auto [voices, voice_index] = voice_rows(eff, settings, managed, english);
    view.voice_choices = std::move(voices);

    // A pick list's rows are given again only when their labels changed: a new list rebuilds the
    // rows of a pick list open over it, and a screen reader hears its highlighted row again.
    give_labels(view.shown_input_labels, view.input_choices,
                [&](auto model) { window.set_venue_inputs(std::move(model)); });
    give_labels(view.shown_output_labels, view.output_choices,
                [&](auto model) { window.set_venue_output_devices(std::move(model)); });
    give_labels(view.shown_source_labels, view.source_choices,
                [&](auto model) { window.set_venue_source_languages(std::move(model)); });
    // Compared with the window's own model, unlike the lists above, which are compared with the
    // labels remembered in the view.
    if (!shows_labels(window.get_venue_target_languages(), view.target_choices)) {
        window.set_venue_target_languages(choice_label_model(view.target_choices));
    }
    window.set_venue_multi_output(stored.multi_output);

    view.row_choices = venue_speaker_hint(stored, catalog, english, view.listed_names.output);
    // Whether each further output's own speaker exists now: the row's mark tells it (output 1's
    // is the summary's speaker row).
    std::vector<bool> speakers_ready;
    // One flag per further output, in stored order, so index k means the same output here, in
    // `row_choices` and in the settings.
    for (const VenueOutputSettings& output : stored.additional_outputs) {
        speakers_ready.push_back(
            venue::resolve_catalog_device(catalog.output_devices, catalog.default_output_id, output.output).has_value());
    }
    std::string rows_signature = rows_signature_of(stored, view.row_choices, view.target_choices);
    // Two rows of which only the first has its speaker add "10". A change in readiness alone thus
    // replaces the rows too.
    for (const bool ready : speakers_ready) rows_signature.push_back(ready ? '1' : '0');
    if (rows_signature != view.rows_signature) {
        auto rows = ui::ListModel::make({QStringLiteral("speakers"), QStringLiteral("speaker_index"),
                                         QStringLiteral("target_index"), QStringLiteral("speaker_ready")});
        std::vector<ui::ListModel::Row> cells;
        // Keeps k within both lists that are indexed below.
        const std::size_t count = std::min(stored.additional_outputs.size(), view.row_choices.size());
        for (std::size_t k = 0; k < count; ++k) {
            QStringList speakers;
            for (const VenueChoice& choice : view.row_choices[k]) speakers.push_back(view_text(choice.label));
            const VenueOutputSettings& output = stored.additional_outputs[k];
            // Cells follow the order of the role names given to make. The bool conversion is
            // needed because indexing a vector<bool> yields a proxy object, not a bool.
            cells.push_back({speakers, position_of(view.row_choices[k], output.output),
                             position_of(view.target_choices, output.target_language), bool(speakers_ready[k])});
        }
        rows->set_rows(std::move(cells));
        window.set_venue_output_rows(std::move(rows));
        view.rows_signature = std::move(rows_signature);
    }
    give_labels(view.shown_voice_labels, view.voice_choices,
                [&](auto model) { window.set_venue_voices(std::move(model)); });

    // Indexes are set after the lists, so each one refers to the rows the window now has.
    window.set_venue_input_index(position_of(view.input_choices, stored.input));
    window.set_venue_output_index(position_of(view.output_choices, stored.output));
    // The key dialog opened from the venue page names this service.
    const ProviderKind kind = venue::venue_session_kind(stored);
    window.set_venue_provider_index(static_cast<int>(provider_index(kind)));
    // Only doubao's row follows the stored source language; for the other services the first row
    // is selected.
    window.set_venue_source_language_index(eff.provider == "doubao" ? position_of(view.source_choices, stored.source_language)
                                                                     : 0);
    // The code is normalized for the session's service first, because the lookup matches exact
    // text; a code outside the candidates gives -1.
    window.set_venue_target_language_index(
        position_of(view.target_choices, normalize_language_code(kind, eff.target_language)));
    window.set_venue_voice_index(voice_index);

    // The resolved id serves both the availability flag and the name, so an input that cannot be
    // resolved is shown as unavailable with an empty name.
    const auto input = venue::resolve_catalog_device(catalog.capture_devices, catalog.default_capture_id, stored.input);
    window.set_venue_input_available(input.has_value());
    window.set_venue_outputs_valid(venue::venue_output_speakers(eff, catalog, english).has_value());
    // Concerns the first output alone; the further outputs carry their readiness in their own
    // rows.
    const auto first_speaker =
        venue::resolve_catalog_device(catalog.output_devices, catalog.default_output_id, stored.output);
    window.set_venue_output_ready(first_speaker.has_value());
    window.set_venue_input_name(device_name(catalog.capture_devices, input));
    window.set_venue_output_name(device_name(catalog.output_devices, first_speaker));
    window.set_venue_language_valid(normalize_venue_settings(eff).has_value());
    // Stays false with multiple outputs on, whatever the languages are.
    window.set_venue_selection_resolved(!stored.multi_output && venue::reversed_venue_languages(settings).has_value());
}

}  // namespace orvane
