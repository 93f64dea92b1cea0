// The saved cloned voices' records end to end, one row per case: the workspace rule, the Qwen and
// Doubao usability checks, the Doubao slot names, the service error's display text and the
// settings file's form of the Doubao entries. (Rule-by-rule sweeps live with each check.)
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/voice_records.hpp"
#include "orvane/providers/voice_validation.hpp"
#include "settings/settings.hpp"

namespace orvane {
namespace {

// The error text of a failed check, or "ok".
template <class Status>
std::string outcome(const Status& status) {
    return status ? std::string("ok") : status.error().display();
}

QwenClonedVoice beijing_voice(std::string voice_id, std::string model = std::string(kQwenCloneTargetModel)) {
    return QwenClonedVoice{.voice_id = std::move(voice_id),
                           .target_model = std::move(model),
                           .scope = {QwenRegion::Beijing, ""},
                           .created_at = std::nullopt};
}

std::string qwen_check(const QwenClonedVoice& voice, QwenVoiceScope current) {
    return outcome(voice.validate_for_scope(current));
}

DoubaoClonedVoice doubao_voice(DoubaoVoiceSlot slot, std::string speaker, DoubaoVoiceState state, unsigned model_type) {
    return DoubaoClonedVoice{.slot = std::move(slot),
                             .speaker_id = std::move(speaker),
                             .state = state,
                             .model_type = model_type,
                             .created_at_ms = std::nullopt};
}

std::string doubao_check(const DoubaoClonedVoice& voice) { return outcome(voice.validate_for_translation()); }

// Reads a settings file holding one Doubao entry with the given voice table lines; "ok" plus
// whether created_at_ms was read, or the reader's error.
std::string read_doubao_entry(const std::string& entry) {
    const auto settings = settings_from_toml_text("[[doubao_clones]]\nname = \"n\"\n" + entry);
    if (!settings) return settings.error().display();
    return settings->doubao_clones.at(0).voice.created_at_ms ? "ok, created_at_ms read" : "ok, no created_at_ms";
}

constexpr char kVoiceTable[] =
    "[doubao_clones.voice]\nspeaker_id = \"S_abc\"\nstate = \"Ready\"\nmodel_type = 5\n";

TEST(ClonedVoiceRecords, EachCaseGivesItsOutcome) {
    struct Case {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
        // A settings reader's error: it also names the position, so `expected` is a part of it.
        bool reader_error = false;
    };
    const std::string workspace_error = "invalid qwen voice workspace";
    const std::string id_error = "invalid qwen cloned voice id";
    const std::string slot_error = "invalid doubao clone slot id";
    const std::string not_ready = "doubao clone is not ready for translation";
    const QwenVoiceScope beijing{QwenRegion::Beijing, ""};
    const QwenVoiceScope intl{QwenRegion::Intl, ""};
    const auto workspace = [](std::string id) { return [id] { return outcome(validate_qwen_workspace_id(id)); }; };
    const auto postpaid = [](std::string id) { return [id] { return outcome(DoubaoVoiceSlot::postpaid(id).validate()); }; };
    const auto prepaid = [](std::string id) { return [id] { return outcome(DoubaoVoiceSlot::prepaid(id).validate()); }; };
    const Case cases[] = {
        {"empty workspace", workspace(""), "ok"},
        {"workspace -abc", workspace("-abc"), workspace_error},
        {"workspace abc-", workspace("abc-"), workspace_error},
        {"workspace Abc", workspace("Abc"), workspace_error},
        {"64-byte workspace", workspace(std::string(64, 'a')), workspace_error},
        {"63-byte workspace", workspace(std::string(63, 'a')), "ok"},
        {"qwen voice Tina", [&] { return qwen_check(beijing_voice("Tina"), beijing); }, id_error},
        {"qwen voice default", [&] { return qwen_check(beijing_voice("default"), beijing); }, id_error},
        {"qwen voice of 257 bytes", [&] { return qwen_check(beijing_voice(std::string(257, 'v')), beijing); }, id_error},
        {"qwen voice tina", [&] { return qwen_check(beijing_voice("tina"), beijing); }, "ok"},
        {"beijing voice against intl", [&] { return qwen_check(beijing_voice("v1"), intl); },
         "qwen cloned voice workspace or region does not match"},
        {"beijing voice of another model against intl", [&] { return qwen_check(beijing_voice("v1", "qwen-omni"), intl); },
         "qwen cloned voice model does not match"},
        {"postpaid myvoice01", postpaid("myvoice01"), "ok"},
        {"postpaid my_voice_01", postpaid("my_voice_01"), slot_error},
        {"postpaid zh_voice_01", postpaid("zh_voice_01"), slot_error},
        {"postpaid ZH_voice_01", postpaid("ZH_voice_01"), "ok"},
        {"postpaid S_abcdefg", postpaid("S_abcdefg"), slot_error},
        {"postpaid myvoice_bigtts", postpaid("myvoice_bigtts"), slot_error},
        {"postpaid voice.one1", postpaid("voice.one1"), slot_error},
        {"postpaid abc1234", postpaid("abc1234"), slot_error},
        {"prepaid S_abc.1-2", prepaid("S_abc.1-2"), "ok"},
        {"prepaid custom_speaker_id", prepaid("custom_speaker_id"), slot_error},
        {"doubao training",
         [] { return doubao_check(doubao_voice(DoubaoVoiceSlot::prepaid("S_a"), "S_a", DoubaoVoiceState::Training, 5)); },
         not_ready},
        {"doubao ready of model type 4",
         [] { return doubao_check(doubao_voice(DoubaoVoiceSlot::prepaid("S_a"), "S_a", DoubaoVoiceState::Ready, 4)); },
         not_ready},
        {"prepaid speaker differs from its slot",
         [] { return doubao_check(doubao_voice(DoubaoVoiceSlot::prepaid("S_a"), "S_b", DoubaoVoiceState::Ready, 5)); },
         "doubao cloned speaker does not match its slot"},
        {"postpaid with any valid speaker",
         [] {
             return doubao_check(doubao_voice(DoubaoVoiceSlot::postpaid("myvoice01"), "S_other.9", DoubaoVoiceState::Active, 5));
         },
         "ok"},
        {"rejected 400 InvalidParameter",
         [] {
             return VoiceEnrollmentError{VoiceEnrollmentError::Rejected{
                                             .status = 400, .code = "InvalidParameter", .result_unknown = false}}
                 .display();
         },
         "voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)"},
        {"settings entry without usage_approved",
         [] {
             // Appended in place: g++ 12 takes `std::string(kVoiceTable) + "..."` here for an overflow.
             std::string entry = kVoiceTable;
             entry += "slot = { Prepaid = { speaker_id = \"S_abc\" } }\n";
             return read_doubao_entry(entry);
         },
         "missing field `usage_approved`", true},
        {"settings slot of two keys",
         [] {
             return read_doubao_entry("usage_approved = false\n" + std::string(kVoiceTable) +
                                      "slot = { Prepaid = { speaker_id = \"S_abc\" }, Postpaid = { custom_speaker_id = "
                                      "\"myvoice01\" } }\n");
         },
         "one key", true},
        {"settings entry without created_at_ms",
         [] {
             return read_doubao_entry("usage_approved = false\n" + std::string(kVoiceTable) +
                                      "slot = { Prepaid = { speaker_id = \"S_abc\" } }\n");
         },
         "ok, no created_at_ms"},
        {"settings entry with created_at_ms",
         [] {
             return read_doubao_entry("usage_approved = false\n" + std::string(kVoiceTable) +
                                      "created_at_ms = 1700000000000\nslot = { Prepaid = { speaker_id = \"S_abc\" } }\n");
         },
         "ok, created_at_ms read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string got = c.run();
        if (c.reader_error) {
            EXPECT_NE(got.find(c.expected), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

}  // namespace
}  // namespace orvane
