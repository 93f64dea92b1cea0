/*
 * Runs each row of a table of language pairs, directions and services through
 * direction_language_codes, then turns the result into a start request and compares both with the
 * codes in the row. A single pair is read forwards for speaking and backwards for listening.
 */
#include "engine/direction_languages.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(DirectionLanguageCodes, FollowTheTableForEveryKindDirectionAndService) {
    const auto other = resolve_language_pair("ja", "ko");
    // Two separate pairs are not reversed: speaking goes from zh to pt and listening from de to
    // zh, each with its own source and target.
    const auto separate = resolve_language_pairs("zh", "pt", "de", "zh");
    ASSERT_TRUE(other && separate);
    struct Case {
        const char* name;
        LanguagePair pair;
        Direction direction;
        ProviderKind service;
        const char* target;
        const char* source;
    };
    const auto gemini = ProviderKind::GeminiLiveTranslate;
    // Gemini gets its own spelling of some targets, zh-Hans for zh and pt-BR for pt, while the
    // other services in the table get the plain code. The rows that differ only in the service pin
    // this down.
    const std::vector<Case> cases = {
        {"zh-en speak", LanguagePair::zh_to_en(), Direction::Speak, ProviderKind::DoubaoAst, "en", "zh"},
        {"zh-en listen, gemini", LanguagePair::zh_to_en(), Direction::Listen, gemini, "zh-Hans", "en"},
        {"zh-en listen, doubao", LanguagePair::zh_to_en(), Direction::Listen, ProviderKind::DoubaoAst, "zh", "en"},
        {"zh-en listen, openai", LanguagePair::zh_to_en(), Direction::Listen, ProviderKind::OpenAiTranslate, "zh",
         "en"},
        {"zh-en listen, qwen", LanguagePair::zh_to_en(), Direction::Listen, ProviderKind::QwenLiveTranslate, "zh",
         "en"},
        {"en-zh speak, gemini", LanguagePair::en_to_zh(), Direction::Speak, gemini, "zh-Hans", "en"},
        // The source is never normalised.
        {"en-zh listen, gemini", LanguagePair::en_to_zh(), Direction::Listen, gemini, "en", "zh"},
        {"other speak", *other, Direction::Speak, ProviderKind::QwenLiveTranslate, "ko", "ja"},
        // Read backwards for the direction that hears the other side.
        {"other listen", *other, Direction::Listen, ProviderKind::QwenLiveTranslate, "ja", "ko"},
        {"two pairs speak, gemini", *separate, Direction::Speak, gemini, "pt-BR", "zh"},
        {"two pairs listen, gemini", *separate, Direction::Listen, gemini, "zh-Hans", "de"},
        {"two pairs speak, openai", *separate, Direction::Speak, ProviderKind::OpenAiTranslate, "pt", "zh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DirectionLanguages codes = direction_language_codes(c.service, c.direction, c.pair);
        EXPECT_EQ(codes, (DirectionLanguages{c.target, c.source, false, c.service}));
        EXPECT_EQ(codes.start_request(), (StartRequest{c.target, std::string(c.source), false}));
    }
}

}  // namespace
}  // namespace orvane
