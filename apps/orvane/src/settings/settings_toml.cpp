// The TOML form of Settings and every record nested in it, written and read.
#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "settings/settings_toml.hpp"
#include "settings/toml_reading.hpp"

namespace orvane {
namespace {

using toml_in::Read;
using toml_in::Record;
using toml_out::Table;
using toml_out::Value;
using toml_out::WriteError;

// ---- writing ------------------------------------------------------------------------------

Table qwen_scope_table(const QwenVoiceScope& scope) {
    // The region is stored by name, so qwen_region_name has to give one of the names
    // read_qwen_region accepts, or the saved file will not load again.
    Table table;
    table.add("region", qwen_region_name(scope.region)).add("workspace_id", scope.workspace_id);
    return table;
}

Table qwen_voice_table(const QwenClonedVoice& voice) {
    Table table;
    table.add("voice_id", voice.voice_id)
        .add("target_model", voice.target_model)
        .add("scope", qwen_scope_table(voice.scope));
    // TOML has no null, so an absent time is written by leaving the key out; read_qwen_voice reads
    // the same key as optional.
    if (voice.created_at) table.add("created_at", *voice.created_at);
    return table;
}

Table saved_qwen_table(const SavedQwenVoice& saved) {
    Table table;
    table.add("name", saved.name).add("voice", qwen_voice_table(saved.voice));
    return table;
}

// Writes a tagged form of two levels: the outer key names the kind and the inner table holds one
// key, itself chosen by the kind, with the id. A Prepaid slot becomes Prepaid = { key = id },
// which doubao_voice_slot_from_toml takes apart in the same order.
Table doubao_slot_table(const DoubaoVoiceSlot& slot) {
    Table body;
    body.add(std::string(doubao_slot_id_key(slot.kind)), slot.id);
    Table table;
    table.add(std::string(doubao_slot_kind_name(slot.kind)), std::move(body));
    return table;
}

// Can fail, unlike the Qwen counterpart, because created_at_ms is an unsigned 64-bit number and a
// TOML integer is a signed one: a value above 9223372036854775807 has no TOML form. model_type is
// read back as 32 bits, and such a number fits the signed type without a check.
Result<Table, WriteError> doubao_voice_table(const DoubaoClonedVoice& voice) {
    Table table;
    table.add("slot", doubao_slot_table(voice.slot))
        .add("speaker_id", voice.speaker_id)
        .add("state", doubao_voice_state_name(voice.state))
        .add("model_type", static_cast<std::int64_t>(voice.model_type));
    if (voice.created_at_ms) table.add("created_at_ms", ORVANE_TRY(toml_out::unsigned_value(*voice.created_at_ms)));
    return table;
}

// Passes on a failure from the nested voice, so a bad time in one clone reaches settings_to_toml
// as an error instead of a shortened record.
Result<Table, WriteError> saved_doubao_table(const SavedDoubaoVoice& saved) {
    Table table;
    table.add("name", saved.name)
        .add("voice", ORVANE_TRY(doubao_voice_table(saved.voice)))
        .add("usage_approved", saved.usage_approved);
    return table;
}

// The three optional fields are left out when empty, so a reader can tell "not reported" from
// zero. Only the creation time needs the range check, as the other two numbers are 32 bits wide
// when read.
Result<Table, WriteError> metadata_table(const DoubaoCreationMetadata& metadata) {
    Table table;
    table.add("speaker_id", metadata.speaker_id).add("state", doubao_voice_state_name(metadata.state));
    if (metadata.model_type) table.add("model_type", static_cast<std::int64_t>(*metadata.model_type));
    if (metadata.available_training_times) {
        table.add("available_training_times", static_cast<std::int64_t>(*metadata.available_training_times));
    }
    if (metadata.created_at_ms) {
        table.add("created_at_ms", ORVANE_TRY(toml_out::unsigned_value(*metadata.created_at_ms)));
    }
    return table;
}

// Writes a table with a single key, Qwen or Doubao, whose body holds that variant's fields.
// read_target opens the body strictly, so a field added here must be added to its key list too.
Table target_table(const CreationTarget& target) {
    Table table;
    if (const auto* qwen = std::get_if<CreationTarget::Qwen>(&target.value)) {
        Table body;
        body.add("scope", qwen_scope_table(qwen->scope)).add("preferred_name", qwen->preferred_name);
        table.add("Qwen", std::move(body));
    } else {
        // Reached for whatever is not Qwen; std::get throws if the variant holds something other
        // than Doubao, so a new alternative needs its own branch here and in read_target.
        Table body;
        body.add("slot", doubao_slot_table(std::get<CreationTarget::Doubao>(target.value).slot));
        table.add("Doubao", std::move(body));
    }
    return table;
}

// Outcomes without data become a bare string, as in outcome = "Pending"; the two with data become
// a table with one key, as in outcome = { QwenReady = { voice = ... } }. The return type is Value
// rather than Table because of this split.
Result<Value, WriteError> outcome_value(const CreationOutcome& outcome) {
    if (std::holds_alternative<CreationOutcome::Pending>(outcome.value)) return Value("Pending");
    if (std::holds_alternative<CreationOutcome::Unknown>(outcome.value)) return Value("Unknown");
    if (std::holds_alternative<CreationOutcome::Rejected>(outcome.value)) return Value("Rejected");
    Table table;
    if (const auto* ready = std::get_if<CreationOutcome::QwenReady>(&outcome.value)) {
        Table body;
        body.add("voice", qwen_voice_table(ready->voice));
        table.add("QwenReady", std::move(body));
    } else {
        Table body;
        // The last alternative left after the four tests above. An error from the metadata's time
        // ends the function before the outer table is filled.
        body.add("metadata", ORVANE_TRY(metadata_table(std::get<CreationOutcome::Doubao>(outcome.value).metadata)));
        table.add("Doubao", std::move(body));
    }
    return Value(std::move(table));
}

// Pending is written like any other outcome, so an attempt under way survives in the file; the
// load in the settings store is what turns it into Unknown.
Result<Table, WriteError> receipt_table(const CreationReceipt& receipt) {
    Table table;
    table.add("attempt_id", receipt.attempt_id)
        .add("started_at_ms", ORVANE_TRY(toml_out::unsigned_value(receipt.started_at_ms)))
        .add("name", receipt.name)
        .add("target", target_table(receipt.target))
        .add("outcome", ORVANE_TRY(outcome_value(receipt.outcome)))
        .add("account_changed", receipt.account_changed);
    return table;
}

// Needs no error path, since it holds texts, flags and a list of text pairs. additional_outputs is
// written even when the list is empty, and regardless of multi_output, so switching that flag off
// does not lose the entries.
Table venue_table(const VenueSettings& venue) {
    toml_out::Array outputs;
    for (const VenueOutputSettings& output : venue.additional_outputs) {
        Table table;
        table.add("output", output.output).add("target_language", output.target_language);
        outputs.items.emplace_back(std::move(table));
    }
    Table table;
    table.add("input", venue.input)
        .add("output", venue.output)
        .add("provider", venue.provider)
        .add("source_language", venue.source_language)
        .add("target_language", venue.target_language)
        .add("multi_output", venue.multi_output)
        .add("additional_outputs", std::move(outputs))
        .add("qwen_voice", venue.qwen_voice)
        .add("qwen_realtime_clone", venue.qwen_realtime_clone)
        .add("selected_qwen_clone", venue.selected_qwen_clone)
        .add("doubao_voice", venue.doubao_voice)
        .add("selected_doubao_clone", venue.selected_doubao_clone);
    return table;
}

Table meeting_languages_table(const QwenMeetingLanguages& languages) {
    Table table;
    table.add("speak_input", languages.speak_input)
        .add("speak_output", languages.speak_output)
        .add("listen_input", languages.listen_input)
        .add("listen_output", languages.listen_output);
    return table;
}

Table windows_audio_table(const WindowsAudioRoutes& routes) {
    Table table;
    table.add("speak_render_id", routes.speak_render_id)
        .add("speak_capture_id", routes.speak_capture_id)
        .add("listen_render_id", routes.listen_render_id)
        .add("listen_capture_id", routes.listen_capture_id);
    return table;
}

// Builds an array in the order of the items, from converters of two kinds. The return type of
// to_table is tested at compile time: a plain Table, as from saved_qwen_table, is added directly,
// while a Result, as from receipt_table, is unwrapped first. The first failing item ends the loop,
// and with it the whole save.
template <class T, class F>
Result<toml_out::Array, WriteError> array_of(const std::vector<T>& items, F&& to_table) {
    toml_out::Array array;
    for (const T& item : items) {
        // if constexpr is needed because the discarded branch would not fit: ORVANE_TRY expects a
        // Result, and a plain Table is not one.
        if constexpr (std::is_same_v<std::invoke_result_t<F, const T&>, Table>) {
            array.items.emplace_back(to_table(item));
        } else {
            array.items.emplace_back(ORVANE_TRY(to_table(item)));
        }
    }
    return array;
}

// Each key must be spelt as in settings_from_toml, because a name that differs on one side is not
// found on load. The keys also stand in the order of the indexes used there, venue at 0 and
// windows_audio_auto at 33, which makes the two lists easy to compare.
Result<Table, WriteError> settings_table(const Settings& s) {
    Table table;
    table.add("venue", venue_table(s.venue)).add("direction", s.direction);
    // The one top-level key that may be missing from a saved file; its absence is how an empty
    // optional is stored.
    if (s.qwen_meeting_languages) {
        table.add("qwen_meeting_languages", meeting_languages_table(*s.qwen_meeting_languages));
    }
    // Written whether or not the values differ from the defaults, so a saved file names its
    // choices outright and a later change of a default does not alter them.
    table.add("provider", s.provider)
        .add("access_mode", s.access_mode)
        .add("translation_node", node_preference_name(s.translation_node))
        .add("access_mode_user_selected", s.access_mode_user_selected)
        .add("qwen_region", s.qwen_region)
        .add("qwen_workspace_id", s.qwen_workspace_id)
        .add("qwen_voice", s.qwen_voice)
        .add("qwen_realtime_clone", s.qwen_realtime_clone)
        .add("doubao_voice", s.doubao_voice)
        .add("qwen_clones", ORVANE_TRY(array_of(s.qwen_clones, saved_qwen_table)))
        .add("doubao_clones", ORVANE_TRY(array_of(s.doubao_clones, saved_doubao_table)))
        .add("voice_creations", ORVANE_TRY(array_of(s.voice_creations, receipt_table)))
        .add("selected_qwen_clone", s.selected_qwen_clone)
        .add("selected_doubao_clone", s.selected_doubao_clone)
        .add("mic_source", s.mic_source)
        .add("listen_source", s.listen_source)
        .add("listen_output", s.listen_output)
        .add("speaker_volume", static_cast<std::int64_t>(s.speaker_volume))
        .add("listen_source_user_selected", s.listen_source_user_selected)
        .add("hifi_recommendation_dismissed", s.hifi_recommendation_dismissed)
        .add("windows_hifi_default_applied", s.windows_hifi_default_applied)
        .add("windows_meeting_speaker_default_applied", s.windows_meeting_speaker_default_applied)
        .add("windows_cables_verified", s.windows_cables_verified)
        .add("speak_monitor_enabled", s.speak_monitor_enabled)
        .add("speak_monitor_volume", static_cast<std::int64_t>(s.speak_monitor_volume))
        .add("ui_language", s.ui_language)
        .add("dark_mode", s.dark_mode)
        .add("onboarding_complete", s.onboarding_complete)
        .add("configuration_coach_complete", s.configuration_coach_complete)
        .add("windows_audio", windows_audio_table(s.windows_audio))
        .add("windows_audio_auto", s.windows_audio_auto);
    return table;
}

// ---- reading ------------------------------------------------------------------------------

Read<QwenRegion> read_qwen_region(const toml::node& node) {
    // unit_variant gives the position of the name in this list, so the order here and the test
    // below belong together: "intl" is 0 and "beijing" is 1.
    const std::size_t index = ORVANE_TRY(toml_in::unit_variant(node, "QwenRegion", {"intl", "beijing"}));
    return index == 0 ? QwenRegion::Intl : QwenRegion::Beijing;
}

// Shows the pattern of the record readers below: open gets the number of fields, each field passes
// its own position, here 0 and 1, and ORVANE_TRY leaves at the first error. Adding a field means
// changing the count as well as adding a line.
Read<QwenVoiceScope> read_qwen_scope(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct QwenVoiceScope", 2));
    QwenVoiceScope scope;
    scope.region = ORVANE_TRY(record.required(0, "region", read_qwen_region));
    scope.workspace_id = ORVANE_TRY(record.required(1, "workspace_id", toml_in::text));
    return scope;
}

// A voice needs its id, model and scope; created_at may be absent, matching the writer, which
// leaves it out when there is none.
Read<QwenClonedVoice> read_qwen_voice(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct QwenClonedVoice", 4));
    QwenClonedVoice voice;
    voice.voice_id = ORVANE_TRY(record.required(0, "voice_id", toml_in::text));
    voice.target_model = ORVANE_TRY(record.required(1, "target_model", toml_in::text));
    voice.scope = ORVANE_TRY(record.required(2, "scope", read_qwen_scope));
    voice.created_at = ORVANE_TRY(record.optional(3, "created_at", toml_in::text));
    return voice;
}

// The name and the voice are both required, so an entry with either missing is an error rather
// than a half-filled clone.
Read<SavedQwenVoice> read_saved_qwen(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct SavedQwenVoice", 2));
    SavedQwenVoice saved;
    saved.name = ORVANE_TRY(record.required(0, "name", toml_in::text));
    saved.voice = ORVANE_TRY(record.required(1, "voice", read_qwen_voice));
    return saved;
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can link to it; the readers of
// voices and of creation metadata below share it.
toml_in::Read<DoubaoVoiceState> doubao_voice_state_from_toml(const toml::node& node) {
    const std::size_t index = ORVANE_TRY(
        toml_in::unit_variant(node, "DoubaoVoiceState", {"NotFound", "Training", "Ready", "Failed", "Active"}));
    // The cast relies on the enum's values following the list above, NotFound as 0 up to Active as
    // 4. Reordering the enum without the list would load the wrong state with no error.
    return static_cast<DoubaoVoiceState>(index);
}

// Both variants carry a text, so the bare-string form is refused; the variant's table is read
// strictly.
toml_in::Read<DoubaoVoiceSlot> doubao_voice_slot_from_toml(const toml::node& node) {
    const toml_in::Tagged tag = ORVANE_TRY(toml_in::tagged(node, "DoubaoVoiceSlot", {"Prepaid", "Postpaid"}));
    // tagged was given two names, so whatever is not Prepaid is Postpaid; a third name in the list
    // would need its own case here.
    const DoubaoVoiceSlot::Kind kind =
        tag.name == "Prepaid" ? DoubaoVoiceSlot::Kind::Prepaid : DoubaoVoiceSlot::Kind::Postpaid;
    // Built before the body is looked at because both the wrong-form error and the strict open use
    // it to say which variant was being read.
    const std::string variant = fmt::format("struct variant DoubaoVoiceSlot::{}", tag.name);
    if (tag.body == nullptr) return fail(toml_in::invalid_type(node, variant));
    // The expected key depends on the kind, and the strict open lists just that one. The writer
    // gets the key from the same function, which keeps both directions in step.
    const std::string_view key = doubao_slot_id_key(kind);
    const toml_in::Record record = ORVANE_TRY(Record::open_strict(*tag.body, variant, {key}));
    DoubaoVoiceSlot slot;
    slot.kind = kind;
    slot.id = ORVANE_TRY(record.required(0, key, toml_in::text));
    return slot;
}

namespace {

// Here model_type is required, while read_metadata takes it as optional; the two records look
// alike but do not accept the same tables.
Read<DoubaoClonedVoice> read_doubao_voice(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct DoubaoClonedVoice", 5));
    DoubaoClonedVoice voice;
    voice.slot = ORVANE_TRY(record.required(0, "slot", doubao_voice_slot_from_toml));
    voice.speaker_id = ORVANE_TRY(record.required(1, "speaker_id", toml_in::text));
    voice.state = ORVANE_TRY(record.required(2, "state", doubao_voice_state_from_toml));
    voice.model_type = ORVANE_TRY(record.required(3, "model_type", toml_in::u32));
    voice.created_at_ms = ORVANE_TRY(record.optional(4, "created_at_ms", toml_in::u64));
    return voice;
}

// usage_approved has no fallback: an entry without it is an error, not an unapproved voice, and
// that error travels up through read_doubao_clones and fails the load of the whole document.
Read<SavedDoubaoVoice> read_saved_doubao(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct SavedDoubaoVoice", 3));
    SavedDoubaoVoice saved;
    saved.name = ORVANE_TRY(record.required(0, "name", toml_in::text));
    saved.voice = ORVANE_TRY(record.required(1, "voice", read_doubao_voice));
    saved.usage_approved = ORVANE_TRY(record.required(2, "usage_approved", toml_in::boolean));
    return saved;
}

// Requires the speaker id and state alone. The three optional numbers stay empty when their keys
// are absent, which mirrors the conditional writes in metadata_table.
Read<DoubaoCreationMetadata> read_metadata(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct DoubaoCreationMetadata", 5));
    DoubaoCreationMetadata metadata;
    metadata.speaker_id = ORVANE_TRY(record.required(0, "speaker_id", toml_in::text));
    metadata.state = ORVANE_TRY(record.required(1, "state", doubao_voice_state_from_toml));
    metadata.model_type = ORVANE_TRY(record.optional(2, "model_type", toml_in::u32));
    metadata.available_training_times = ORVANE_TRY(record.optional(3, "available_training_times", toml_in::u32));
    metadata.created_at_ms = ORVANE_TRY(record.optional(4, "created_at_ms", toml_in::u64));
    return metadata;
}

// Reads the one-key table written by target_table: the key picks the variant, and its body is then
// opened with that variant's own list of fields.
Read<CreationTarget> read_target(const toml::node& node) {
    const toml_in::Tagged tag = ORVANE_TRY(toml_in::tagged(node, "CreationTarget", {"Qwen", "Doubao"}));
    const std::string variant = fmt::format("struct variant CreationTarget::{}", tag.name);
    // Both variants carry fields: a bare variant name is not a target.
    if (tag.body == nullptr) return fail(toml_in::invalid_type(node, variant));
    if (tag.name == "Qwen") {
        const Record record = ORVANE_TRY(Record::open_strict(*tag.body, variant, {"scope", "preferred_name"}));
        CreationTarget::Qwen qwen;
        qwen.scope = ORVANE_TRY(record.required(0, "scope", read_qwen_scope));
        qwen.preferred_name = ORVANE_TRY(record.required(1, "preferred_name", toml_in::text));
        return CreationTarget{std::move(qwen)};
    }
    // With Qwen handled above, the tag can only be Doubao. The slot inside is itself a tagged
    // table, so a stored Doubao target nests as Doubao, slot, kind and id key.
    const Record record = ORVANE_TRY(Record::open_strict(*tag.body, variant, {"slot"}));
    return CreationTarget{CreationTarget::Doubao{ORVANE_TRY(record.required(0, "slot", doubao_voice_slot_from_toml))}};
}

// Accepts two shapes and checks that the shape suits the name. Pending, Unknown and Rejected carry
// no data; QwenReady and Doubao must come with a body.
Read<CreationOutcome> read_outcome(const toml::node& node) {
    const toml_in::Tagged tag =
        ORVANE_TRY(toml_in::tagged(node, "CreationOutcome", {"Pending", "Unknown", "Rejected", "QwenReady", "Doubao"}));
    const std::string variant = fmt::format("CreationOutcome::{}", tag.name);
    const bool has_data = tag.name == "QwenReady" || tag.name == "Doubao";
    if (!has_data) {
        // A bare string has no body and passes. The table form passes too if its body counts as
        // empty, so a data-free outcome is refused only when something was stored under it.
        if (tag.body != nullptr && !toml_in::empty_body(*tag.body)) {
            return fail(toml_in::invalid_type(*tag.body, "unit variant " + variant));
        }
        if (tag.name == "Pending") return CreationOutcome{CreationOutcome::Pending{}};
        if (tag.name == "Unknown") return CreationOutcome{CreationOutcome::Unknown{}};
        // Rejected is the only data-free name left after the two tests above; a new one added to
        // the list would end up here unless it gets its own line.
        return CreationOutcome{CreationOutcome::Rejected{}};
    }
    const std::string struct_variant = "struct variant " + variant;
    // The reverse of the check above: a bare "QwenReady" names a result but lacks the voice, so it
    // is an error rather than a receipt with an empty voice.
    if (tag.body == nullptr) return fail(toml_in::invalid_type(node, struct_variant));
    if (tag.name == "QwenReady") {
        const Record record = ORVANE_TRY(Record::open_strict(*tag.body, struct_variant, {"voice"}));
        return CreationOutcome{CreationOutcome::QwenReady{ORVANE_TRY(record.required(0, "voice", read_qwen_voice))}};
    }
    const Record record = ORVANE_TRY(Record::open_strict(*tag.body, struct_variant, {"metadata"}));
    return CreationOutcome{CreationOutcome::Doubao{ORVANE_TRY(record.required(0, "metadata", read_metadata))}};
}

Read<CreationReceipt> read_receipt(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct CreationReceipt", 6));
    CreationReceipt receipt;
    receipt.attempt_id = ORVANE_TRY(record.required(0, "attempt_id", toml_in::text));
    receipt.started_at_ms = ORVANE_TRY(record.required(1, "started_at_ms", toml_in::u64));
    receipt.name = ORVANE_TRY(record.required(2, "name", toml_in::text));
    receipt.target = ORVANE_TRY(record.required(3, "target", read_target));
    receipt.outcome = ORVANE_TRY(record.required(4, "outcome", read_outcome));
    // The one field with a fallback: a receipt without the key is read as false, while a receipt
    // lacking any of the other five is refused.
    receipt.account_changed = ORVANE_TRY(record.value_or(5, "account_changed", false, toml_in::boolean));
    return receipt;
}

// Both texts are required, although the venue record around it fills its own missing keys; an
// output without a language is not completed from the defaults.
Read<VenueOutputSettings> read_venue_output(const toml::node& node) {
    const Record record = ORVANE_TRY(Record::open(node, "struct VenueOutputSettings", 2));
    VenueOutputSettings output;
    output.output = ORVANE_TRY(record.required(0, "output", toml_in::text));
    output.target_language = ORVANE_TRY(record.required(1, "target_language", toml_in::text));
    return output;
}

// Wraps the list call because value_or takes a reader for the whole value, while toml_in::list
// takes one for a single entry.
Read<std::vector<VenueOutputSettings>> read_venue_outputs(const toml::node& node) {
    return toml_in::list(node, read_venue_output);
}

// Missing keys take their values from d, a default-built record, so a venue table holding just
// input still loads. A key that is present with the wrong type is an error and does not fall back.
Read<VenueSettings> read_venue(const toml::node& node) {
    const Record r = ORVANE_TRY(Record::open(node, "struct VenueSettings", 12));
    const VenueSettings d;
    VenueSettings v;
    v.input = ORVANE_TRY(r.value_or(0, "input", d.input, toml_in::text));
    v.output = ORVANE_TRY(r.value_or(1, "output", d.output, toml_in::text));
    v.provider = ORVANE_TRY(r.value_or(2, "provider", d.provider, toml_in::text));
    v.source_language = ORVANE_TRY(r.value_or(3, "source_language", d.source_language, toml_in::text));
    v.target_language = ORVANE_TRY(r.value_or(4, "target_language", d.target_language, toml_in::text));
    v.multi_output = ORVANE_TRY(r.value_or(5, "multi_output", d.multi_output, toml_in::boolean));
    v.additional_outputs = ORVANE_TRY(r.value_or(6, "additional_outputs", d.additional_outputs, read_venue_outputs));
    v.qwen_voice = ORVANE_TRY(r.value_or(7, "qwen_voice", d.qwen_voice, toml_in::text));
    v.qwen_realtime_clone = ORVANE_TRY(r.value_or(8, "qwen_realtime_clone", d.qwen_realtime_clone, toml_in::boolean));
    v.selected_qwen_clone = ORVANE_TRY(r.value_or(9, "selected_qwen_clone", d.selected_qwen_clone, toml_in::text));
    v.doubao_voice = ORVANE_TRY(r.value_or(10, "doubao_voice", d.doubao_voice, toml_in::text));
    v.selected_doubao_clone =
        ORVANE_TRY(r.value_or(11, "selected_doubao_clone", d.selected_doubao_clone, toml_in::text));
    return v;
}

// Each language falls back by itself, so a table with just speak_input keeps that text and takes
// the other three from the defaults.
Read<QwenMeetingLanguages> read_meeting_languages(const toml::node& node) {
    const Record r = ORVANE_TRY(Record::open(node, "struct QwenMeetingLanguages", 4));
    const QwenMeetingLanguages d;
    QwenMeetingLanguages languages;
    languages.speak_input = ORVANE_TRY(r.value_or(0, "speak_input", d.speak_input, toml_in::text));
    languages.speak_output = ORVANE_TRY(r.value_or(1, "speak_output", d.speak_output, toml_in::text));
    languages.listen_input = ORVANE_TRY(r.value_or(2, "listen_input", d.listen_input, toml_in::text));
    languages.listen_output = ORVANE_TRY(r.value_or(3, "listen_output", d.listen_output, toml_in::text));
    return languages;
}

// A missing id becomes an empty string given here directly, not a member of a default-built record
// as in the two readers above.
Read<WindowsAudioRoutes> read_windows_audio(const toml::node& node) {
    const Record r = ORVANE_TRY(Record::open(node, "struct WindowsAudioRoutes", 4));
    WindowsAudioRoutes routes;
    routes.speak_render_id = ORVANE_TRY(r.value_or(0, "speak_render_id", std::string(), toml_in::text));
    routes.speak_capture_id = ORVANE_TRY(r.value_or(1, "speak_capture_id", std::string(), toml_in::text));
    routes.listen_render_id = ORVANE_TRY(r.value_or(2, "listen_render_id", std::string(), toml_in::text));
    routes.listen_capture_id = ORVANE_TRY(r.value_or(3, "listen_capture_id", std::string(), toml_in::text));
    return routes;
}

Read<NodePreference> read_node_preference(const toml::node& node) {
    const std::size_t index =
        ORVANE_TRY(toml_in::unit_variant(node, "NodePreference", {"auto", "shanghai", "singapore"}));
    // Depends on the enum running Auto, Shanghai, Singapore from 0, like the list above. The names
    // must also match node_preference_name, which writes them.
    return static_cast<NodePreference>(index);
}

// Any integer, limited to 0..100 while reading.
Read<std::uint32_t> read_speaker_volume(const toml::node& node) {
    const std::int64_t value = ORVANE_TRY(toml_in::integer(node));
    // Clamped while still signed and 64 bits wide: -5 becomes 0 and 250 becomes 100. Narrowing
    // first would turn -5 into 4294967291, which would then be limited to 100 instead of 0.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 100));
}

// Gives the optional type that value_or needs to match its fallback. A table that is present, even
// one without keys, yields a filled optional with default languages; an absent key keeps the
// default of Settings.
Read<std::optional<QwenMeetingLanguages>> read_optional_meeting_languages(const toml::node& node) {
    return std::optional<QwenMeetingLanguages>(ORVANE_TRY(read_meeting_languages(node)));
}

// An error in one clone is an error of the list, so a damaged entry is not skipped; the store then
// treats the file as unreadable and keeps it aside with the other voices still in it.
Read<std::vector<SavedQwenVoice>> read_qwen_clones(const toml::node& node) {
    return toml_in::list(node, read_saved_qwen);
}
Read<std::vector<SavedDoubaoVoice>> read_doubao_clones(const toml::node& node) {
    return toml_in::list(node, read_saved_doubao);
}
// Keeps the outcomes as stored, Pending included, since the correction to Unknown belongs to the
// load rules and not to the conversion.
Read<std::vector<CreationReceipt>> read_receipts(const toml::node& node) { return toml_in::list(node, read_receipt); }

}  // namespace

// The writing half of read_node_preference. A new enumerator needs a case here and a name at the
// matching place in that reader's list.
std::string_view node_preference_name(NodePreference preference) {
    switch (preference) {
        case NodePreference::Auto: return "auto";
        case NodePreference::Shanghai: return "shanghai";
        case NodePreference::Singapore: return "singapore";
    }
    // Reached by a value outside the three enumerators, which is written as "auto" so that the
    // saved text can still be read.
    return "auto";
}

// The order is speak source, speak target, listen source, listen target. All four are strings, so
// the compiler would not notice a swap. Each is copied into its own std::string, and the result
// does not depend on the pair living on.
QwenMeetingLanguages QwenMeetingLanguages::from_pair(const LanguagePair& pair) {
    return QwenMeetingLanguages{std::string(pair.speak_source()), std::string(pair.speak_target()),
                                std::string(pair.listen_source()), std::string(pair.listen_target())};
}

// Writes the venue's keys at the top level of the document, while settings_to_toml puts the same
// table under the key venue. The table cannot fail, so an error comes from writing the text.
Result<std::string, WriteError> venue_settings_to_toml(const VenueSettings& venue) {
    return toml_out::write_document(venue_table(venue));
}

// Works in two steps, either of which can fail: building the tree, where a number may be too
// large, and turning it into text. save_settings_to calls it before touching the disk.
Result<std::string, WriteError> settings_to_toml(const Settings& settings) {
    const Table table = ORVANE_TRY(settings_table(settings));
    return toml_out::write_document(table);
}

// Converts without correcting: the rules of apply_load_rules are left to the store, so a direct
// caller gets the values as stored, with defaults for absent keys. The positions run from 0 to 33
// for the 34 fields given to open. The first bad value ends the conversion, and no partly read
// record is returned.
Result<Settings, toml_in::ReadError> settings_from_toml(const toml::table& document) {
    const Record r = ORVANE_TRY(Record::open(document, "struct Settings", 34));
    const Settings d;
    Settings s;
    s.venue = ORVANE_TRY(r.value_or(0, "venue", d.venue, read_venue));
    s.direction = ORVANE_TRY(r.value_or(1, "direction", d.direction, toml_in::text));
    s.qwen_meeting_languages =
        ORVANE_TRY(r.value_or(2, "qwen_meeting_languages", d.qwen_meeting_languages, read_optional_meeting_languages));
    s.provider = ORVANE_TRY(r.value_or(3, "provider", d.provider, toml_in::text));
    s.access_mode = ORVANE_TRY(r.value_or(4, "access_mode", d.access_mode, toml_in::text));
    s.translation_node = ORVANE_TRY(r.value_or(5, "translation_node", d.translation_node, read_node_preference));
    s.access_mode_user_selected =
        ORVANE_TRY(r.value_or(6, "access_mode_user_selected", d.access_mode_user_selected, toml_in::boolean));
    s.qwen_region = ORVANE_TRY(r.value_or(7, "qwen_region", d.qwen_region, toml_in::text));
    s.qwen_workspace_id = ORVANE_TRY(r.value_or(8, "qwen_workspace_id", d.qwen_workspace_id, toml_in::text));
    s.qwen_voice = ORVANE_TRY(r.value_or(9, "qwen_voice", d.qwen_voice, toml_in::text));
    s.qwen_realtime_clone = ORVANE_TRY(r.value_or(10, "qwen_realtime_clone", d.qwen_realtime_clone, toml_in::boolean));
    s.doubao_voice = ORVANE_TRY(r.value_or(11, "doubao_voice", d.doubao_voice, toml_in::text));
    s.qwen_clones = ORVANE_TRY(r.value_or(12, "qwen_clones", d.qwen_clones, read_qwen_clones));
    s.doubao_clones = ORVANE_TRY(r.value_or(13, "doubao_clones", d.doubao_clones, read_doubao_clones));
    s.voice_creations = ORVANE_TRY(r.value_or(14, "voice_creations", d.voice_creations, read_receipts));
    s.selected_qwen_clone = ORVANE_TRY(r.value_or(15, "selected_qwen_clone", d.selected_qwen_clone, toml_in::text));
    s.selected_doubao_clone =
        ORVANE_TRY(r.value_or(16, "selected_doubao_clone", d.selected_doubao_clone, toml_in::text));
    s.mic_source = ORVANE_TRY(r.value_or(17, "mic_source", d.mic_source, toml_in::text));
    s.listen_source = ORVANE_TRY(r.value_or(18, "listen_source", d.listen_source, toml_in::text));
    s.listen_output = ORVANE_TRY(r.value_or(19, "listen_output", d.listen_output, toml_in::text));
    s.speaker_volume = ORVANE_TRY(r.value_or(20, "speaker_volume", d.speaker_volume, read_speaker_volume));
    // The default filled in for an absent key is provisional for this flag, for
    // qwen_realtime_clone and for the two completion flags: the store looks at which keys were
    // present and may replace it.
    s.listen_source_user_selected =
        ORVANE_TRY(r.value_or(21, "listen_source_user_selected", d.listen_source_user_selected, toml_in::boolean));
    s.hifi_recommendation_dismissed =
        ORVANE_TRY(r.value_or(22, "hifi_recommendation_dismissed", d.hifi_recommendation_dismissed, toml_in::boolean));
    s.windows_hifi_default_applied =
        ORVANE_TRY(r.value_or(23, "windows_hifi_default_applied", d.windows_hifi_default_applied, toml_in::boolean));
    s.windows_meeting_speaker_default_applied = ORVANE_TRY(r.value_or(
        24, "windows_meeting_speaker_default_applied", d.windows_meeting_speaker_default_applied, toml_in::boolean));
    s.windows_cables_verified =
        ORVANE_TRY(r.value_or(25, "windows_cables_verified", d.windows_cables_verified, toml_in::text));
    s.speak_monitor_enabled =
        ORVANE_TRY(r.value_or(26, "speak_monitor_enabled", d.speak_monitor_enabled, toml_in::boolean));
    // Not limited to 100 here, unlike speaker_volume, which its reader clamps: a stored 180 leaves
    // this function as 180 and is lowered by the store's load rules.
    s.speak_monitor_volume = ORVANE_TRY(r.value_or(27, "speak_monitor_volume", d.speak_monitor_volume, toml_in::u8));
    s.ui_language = ORVANE_TRY(r.value_or(28, "ui_language", d.ui_language, toml_in::text));
    s.dark_mode = ORVANE_TRY(r.value_or(29, "dark_mode", d.dark_mode, toml_in::boolean));
    s.onboarding_complete = ORVANE_TRY(r.value_or(30, "onboarding_complete", d.onboarding_complete, toml_in::boolean));
    s.configuration_coach_complete =
        ORVANE_TRY(r.value_or(31, "configuration_coach_complete", d.configuration_coach_complete, toml_in::boolean));
    s.windows_audio = ORVANE_TRY(r.value_or(32, "windows_audio", d.windows_audio, read_windows_audio));
    s.windows_audio_auto = ORVANE_TRY(r.value_or(33, "windows_audio_auto", d.windows_audio_auto, toml_in::boolean));
    return s;
}

// Joins parsing and conversion, which share one error type, so the caller sees a syntax error and
// a bad value in the same way. The store makes the two calls itself because it also needs the
// document's keys.
Result<Settings, toml_in::ReadError> settings_from_toml_text(std::string_view text) {
    const toml::table document = ORVANE_TRY(parse_toml(text));
    return settings_from_toml(document);
}

Result<toml::table, toml_in::ReadError> parse_toml(std::string_view text) {
    // The parser reports bad syntax by throwing; the catch turns that into a ReadError with the
    // position, so callers handle one kind of failure. Other exceptions, such as running out of
    // memory, still pass through.
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        const toml::source_position begin = error.source().begin;
        return fail(toml_in::ReadError{
            fmt::format("TOML syntax error at line {}, column {}: {}", begin.line, begin.column, error.description())});
    }
}

}  // namespace orvane
