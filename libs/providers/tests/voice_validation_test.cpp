#include <string>

#include <gtest/gtest.h>

#include "orvane/providers/voice_records.hpp"
#include "orvane/providers/voice_validation.hpp"

namespace orvane {
namespace {

// The error text of a failed check, or "ok".
template <class Status>
std::string outcome(const Status& status) {
    return status ? std::string("ok") : status.error().display();
}

QwenClonedVoice good_qwen_voice() {
    return QwenClonedVoice{.voice_id = "qwen-tts-vc-abc.123_x",
                           .target_model = std::string(kQwenCloneTargetModel),
                           .scope = {QwenRegion::Beijing, ""},
                           .created_at = std::nullopt};
}

TEST(QwenWorkspaceRule, AcceptsEmptyAndWellFormedIdsOnly) {
    struct Case {
        std::string id;
        bool ok;
    };
    const Case cases[] = {
        {"", true},      {"abc", true},   {"a-b-9", true}, {std::string(63, 'a'), true},
        {"-abc", false}, {"abc-", false}, {"Abc", false},  {std::string(64, 'a'), false},
        {"ab.c", false}, {"ab_c", false}, {" abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(outcome(validate_qwen_workspace_id(c.id)), c.ok ? "ok" : "invalid qwen voice workspace");
    }
}

TEST(QwenClonedVoiceCheck, ReportsTheFirstFailingRuleInOrder) {
    struct Case {
        const char* name;
        void (*edit)(QwenClonedVoice& voice, QwenVoiceScope& current);
        const char* expected;
    };
    const Case cases[] = {
        {"good", [](QwenClonedVoice&, QwenVoiceScope&) {}, "ok"},
        {"own workspace bad", [](QwenClonedVoice& v, QwenVoiceScope&) { v.scope.workspace_id = "-x"; },
         "invalid qwen voice workspace"},
        {"current workspace bad", [](QwenClonedVoice&, QwenVoiceScope& s) { s.workspace_id = "X"; },
         "invalid qwen voice workspace"},
        {"preset name", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = "Tina"; },
         "invalid qwen cloned voice id"},
        {"default", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = "default"; },
         "invalid qwen cloned voice id"},
        {"257 bytes", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = std::string(257, 'v'); },
         "invalid qwen cloned voice id"},
        {"256 bytes", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = std::string(256, 'v'); }, "ok"},
        {"empty id", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = ""; }, "invalid qwen cloned voice id"},
        {"lower-case preset passes", [](QwenClonedVoice& v, QwenVoiceScope&) { v.voice_id = "tina"; }, "ok"},
        {"other model", [](QwenClonedVoice& v, QwenVoiceScope&) { v.target_model = "qwen-omni"; },
         "qwen cloned voice model does not match"},
        {"other region", [](QwenClonedVoice&, QwenVoiceScope& s) { s.region = QwenRegion::Intl; },
         "qwen cloned voice workspace or region does not match"},
        {"model checked before scope",
         [](QwenClonedVoice& v, QwenVoiceScope& s) {
             v.target_model = "other";
             s.region = QwenRegion::Intl;
         },
         "qwen cloned voice model does not match"},
        {"other workspace", [](QwenClonedVoice&, QwenVoiceScope& s) { s.workspace_id = "ws1"; },
         "qwen cloned voice workspace or region does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QwenClonedVoice voice = good_qwen_voice();
        QwenVoiceScope current{QwenRegion::Beijing, ""};
        c.edit(voice, current);
        EXPECT_EQ(outcome(voice.validate_for_scope(current)), c.expected);
    }
}

TEST(DoubaoSlotCheck, AppliesThePrepaidAndPostpaidNameRules) {
    struct Case {
        DoubaoVoiceSlot slot;
        bool ok;
    };
    const Case cases[] = {
        {DoubaoVoiceSlot::postpaid("myvoice01"), true},
        {DoubaoVoiceSlot::postpaid("my_voice_01"), false},  // two lower-case letters and '_'
        {DoubaoVoiceSlot::postpaid("zh_voice_01"), false},
        {DoubaoVoiceSlot::postpaid("ZH_voice_01"), true},  // upper-case prefix passes rule 4
        {DoubaoVoiceSlot::postpaid("S_abcdefg"), false},   // "s_" after lower-casing
        {DoubaoVoiceSlot::postpaid("BVabcdefg"), false},   // "bv" after lower-casing
        {DoubaoVoiceSlot::postpaid("myvoice_bigtts"), false},
        {DoubaoVoiceSlot::postpaid("myvoice_BigTTS_CC"), false},
        {DoubaoVoiceSlot::postpaid("voice.one1"), false},  // no dot
        {DoubaoVoiceSlot::postpaid("abc1234"), false},     // 7 bytes
        {DoubaoVoiceSlot::postpaid("abcd1234"), true},     // 8 bytes
        {DoubaoVoiceSlot::postpaid("1bcdefgh"), false},    // must begin with a letter
        {DoubaoVoiceSlot::postpaid("abcdefg-"), false},    // must end with a letter or digit
        {DoubaoVoiceSlot::postpaid(std::string(256, 'a')), true},
        {DoubaoVoiceSlot::postpaid(std::string(257, 'a')), false},
        {DoubaoVoiceSlot::prepaid("S_abc.1-2"), true},
        {DoubaoVoiceSlot::prepaid("custom_speaker_id"), false},
        {DoubaoVoiceSlot::prepaid("zh_female_vv_uranus_bigtts"), false},
        {DoubaoVoiceSlot::prepaid(""), false},
        {DoubaoVoiceSlot::prepaid("a b"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(doubao_slot_kind_name(c.slot.kind)) + " " + c.slot.id);
        EXPECT_EQ(outcome(c.slot.validate()), c.ok ? "ok" : "invalid doubao clone slot id");
    }
}

TEST(DoubaoClonedVoiceCheck, ReportsTheFirstFailingRuleInOrder) {
    const DoubaoClonedVoice ready{.slot = DoubaoVoiceSlot::prepaid("S_abc1"),
                                  .speaker_id = "S_abc1",
                                  .state = DoubaoVoiceState::Ready,
                                  .model_type = 5,
                                  .created_at_ms = std::nullopt};
    struct Case {
        const char* name;
        void (*edit)(DoubaoClonedVoice& voice);
        const char* expected;
    };
    const Case cases[] = {
        {"ready prepaid", [](DoubaoClonedVoice&) {}, "ok"},
        {"active", [](DoubaoClonedVoice& v) { v.state = DoubaoVoiceState::Active; }, "ok"},
        {"bad slot first",
         [](DoubaoClonedVoice& v) {
             v.slot = DoubaoVoiceSlot::prepaid("custom_speaker_id");
             v.state = DoubaoVoiceState::Training;
         },
         "invalid doubao clone slot id"},
        {"training", [](DoubaoClonedVoice& v) { v.state = DoubaoVoiceState::Training; },
         "doubao clone is not ready for translation"},
        {"model type 4", [](DoubaoClonedVoice& v) { v.model_type = 4; }, "doubao clone is not ready for translation"},
        {"reserved speaker", [](DoubaoClonedVoice& v) { v.speaker_id = "zh_male_jingqiangkanye_emo_mars_bigtts"; },
         "invalid doubao cloned speaker id"},
        {"speaker differs from prepaid slot", [](DoubaoClonedVoice& v) { v.speaker_id = "S_other"; },
         "doubao cloned speaker does not match its slot"},
        {"postpaid is not compared",
         [](DoubaoClonedVoice& v) {
             v.slot = DoubaoVoiceSlot::postpaid("myvoice01");
             v.speaker_id = "S_anything.9";
         },
         "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoubaoClonedVoice voice = ready;
        c.edit(voice);
        EXPECT_EQ(outcome(voice.validate_for_translation()), c.expected);
    }
}

TEST(QwenPresetVoices, AreMatchedWholeAndCaseSensitive) {
    for (const char* name : {"Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey"}) {
        EXPECT_TRUE(is_qwen_preset_voice(name)) << name;
    }
    for (const char* name : {"tina", "Tina ", "default", "", "TinaX"}) {
        EXPECT_FALSE(is_qwen_preset_voice(name)) << name;
    }
}

TEST(QwenRegionNames, FollowTheSettingRule) {
    EXPECT_EQ(qwen_region_from_setting("intl"), QwenRegion::Intl);
    EXPECT_EQ(qwen_region_from_setting("Intl"), QwenRegion::Beijing);
    EXPECT_EQ(qwen_region_from_setting(""), QwenRegion::Beijing);
    EXPECT_EQ(qwen_region_service_name(QwenRegion::Intl), "ap-southeast-1");
    EXPECT_EQ(qwen_region_service_name(QwenRegion::Beijing), "cn-beijing");
}

TEST(VoiceEnrollmentErrorText, MatchesEachForm) {
    struct Case {
        VoiceEnrollmentError error;
        const char* display;
        bool result_unknown;
    };
    const Case cases[] = {
        {VoiceEnrollmentError::invalid("invalid qwen voice workspace"), "invalid qwen voice workspace", false},
        {{VoiceEnrollmentError::MissingApiKey{}}, "voice enrollment api key is missing", false},
        {{VoiceEnrollmentError::Request{.timeout = true, .result_unknown = true}},
         "voice enrollment request failed (timeout=true, result_unknown=true)",
         true},
        {{VoiceEnrollmentError::Rejected{.status = 400, .code = "InvalidParameter", .result_unknown = false}},
         "voice enrollment rejected (HTTP 400, code=Some(\"InvalidParameter\"), result_unknown=false)",
         false},
        {{VoiceEnrollmentError::Rejected{.status = 503, .code = std::nullopt, .result_unknown = true}},
         "voice enrollment rejected (HTTP 503, code=None, result_unknown=true)",
         true},
        {{VoiceEnrollmentError::Rejected{.status = 400, .code = "a\"b\\c\n", .result_unknown = false}},
         "voice enrollment rejected (HTTP 400, code=Some(\"a\\\"b\\\\c\\n\"), result_unknown=false)",
         false},
        {{VoiceEnrollmentError::InvalidResponse{.result_unknown = false}},
         "invalid voice enrollment response (result_unknown=false)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.error.display(), c.display);
        EXPECT_EQ(c.error.result_unknown(), c.result_unknown);
    }
}

}  // namespace
}  // namespace orvane
