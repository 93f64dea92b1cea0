#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "orvane/api/engine_error.hpp"
#include "orvane/api/pcm_framing.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/redact.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

TEST(ProviderKind, DisplayNamesAndIndexesFollowTheServiceOrder) {
    const std::string_view names[] = {"DoubaoAst", "GeminiLiveTranslate", "OpenAiTranslate", "QwenLiveTranslate"};
    for (std::size_t i = 0; i < kAllProviderKinds.size(); ++i) {
        EXPECT_EQ(provider_display_name(kAllProviderKinds[i]), names[i]);
        EXPECT_EQ(provider_index(kAllProviderKinds[i]), i);
        EXPECT_EQ(provider_from_index(i), kAllProviderKinds[i]);
    }
    EXPECT_EQ(provider_from_index(4), std::nullopt);
}

TEST(EngineError, DisplaysEachVariant) {
    struct Case {
        EngineError error;
        std::string_view text;
    };
    const Case cases[] = {
        {EngineError::sample_rate(48000, 16000), "sample rate 48000 != 16000"},
        {EngineError::audio("expected 320 frames x 1 channels, got 100 samples"),
         "expected 320 frames x 1 channels, got 100 samples"},
        {EngineError::missing_api_key(ProviderKind::GeminiLiveTranslate), "missing api key for GeminiLiveTranslate"},
        {EngineError::missing_api_key(ProviderKind::DoubaoAst), "missing api key for DoubaoAst"},
        {EngineError::provider("翻译服务连接已中断"), "翻译服务连接已中断"},
        {EngineError::input("provider audio input backlog exceeded"), "provider audio input backlog exceeded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.display(), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(EngineError, VariantsWithTheSameTextStayDistinct) {
    EXPECT_NE(EngineError::provider("x"), EngineError::input("x"));
    EXPECT_NE(EngineError::audio("x"), EngineError::provider("x"));
    EXPECT_EQ(EngineError::provider("x"), EngineError(EngineError::Provider{"x"}));
    EXPECT_EQ(EngineError::sample_rate(1, 2).value().index(), 0u);
    EXPECT_EQ(EngineError::input("x").value().index(), 4u);
    const EngineError rate = EngineError::sample_rate(24000, 16000);
    ASSERT_NE(rate.get_if<EngineError::SampleRate>(), nullptr);
    EXPECT_EQ(rate.get_if<EngineError::SampleRate>()->got, 24000u);
    EXPECT_EQ(rate.get_if<EngineError::Provider>(), nullptr);
}

// Breaks in the expected texts read as spaces: the result is also cleaned for display, and a
// second pass changes nothing.
TEST(RedactSecrets, ReplacesEveryValueAfterAMarker) {
    struct Case {
        std::string_view name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"no marker", "connection reset by peer", "connection reset by peer"},
        {"empty text", "", ""},
        {"bearer at the very end", "header Authorization: Bearer ", "header Authorization: Bearer <redacted>"},
        {"bearer header line", "Authorization: Bearer abc.def-ghi\r\nHost: x",
         "Authorization: Bearer <redacted> Host: x"},
        {"lower-case header", "authorization: Bearer tok123 rest", "authorization: Bearer <redacted> rest"},
        // Markers are found in any ASCII letter case, so a key written in capitals does not leak.
        {"header in capitals", "AUTHORIZATION: BEARER tok123 rest", "AUTHORIZATION: BEARER <redacted> rest"},
        {"api key header in capitals", "X-API-KEY: sk-123\nnext", "X-API-KEY: <redacted> next"},
        {"mixed-case query key", "?KEY=abc&Key=def", "?KEY=<redacted>&Key=<redacted>"},
        {"api key header then query key", "x-api-key: first, url ?key=second&alt=json",
         "x-api-key: <redacted> url ?key=<redacted>&alt=json"},
        {"canonical api key header", "X-Api-Key: s3cr3t", "X-Api-Key: <redacted>"},
        {"parameter ending in key", "url?api_key=abc&x=1", "url?api_key=<redacted>&x=1"},
        {"quoted in a JSON body", R"({"error":"bad key=AIzaXYZ"})", R"({"error":"bad key=<redacted>"})"},
        {"ended by an apostrophe", "'key=abc' was rejected", "'key=<redacted>' was rejected"},
        {"empty value", "key=&b=1", "key=<redacted>&b=1"},
        {"ended by a no-break space", "key=abc\u00A0tail", "key=<redacted>\u00A0tail"},
        {"ended by an ideographic space", "key=abc\u3000尾部", "key=<redacted>\u3000尾部"},
        {"ended by a line separator", "key=abc\u2028tail", "key=<redacted> tail"},
        {"ended by next line", "key=abc\u0085tail", "key=<redacted> tail"},
        {"ended by an en quad", "key=abc\u2000tail", "key=<redacted>\u2000tail"},
        {"ended by a narrow no-break space", "key=abc\u202Ftail", "key=<redacted>\u202Ftail"},
        {"ended by a tab", "key=abc\tx", "key=<redacted> x"},
        {"non-space characters stay in the value", "key=密钥\u200Bzw tail", "key=<redacted> tail"},
        {"marker inside a skipped value", "key=abckey=def more", "key=<redacted> more"},
        {"bearer value holding key=", "Authorization: Bearer key=zzz done", "Authorization: Bearer <redacted> done"},
        {"earliest marker first", "x key=1 Authorization: Bearer 2 X-Api-Key: 3",
         "x key=<redacted> Authorization: Bearer <redacted> X-Api-Key: <redacted>"},
        {"value running to the end", "key=abcdef", "key=<redacted>"},
        {"invalid UTF-8 inside a value", "key=ab\xFF\xC3 tail", "key=<redacted> tail"},
        {"partial marker", "Authorization: Bear x", "Authorization: Bear x"},
        // The result is a text to show: breaks read as spaces, controls and direction overrides go.
        {"controls and an override around a value", "\x1B[1mkey=abc\x01" "def\u202E tail\a",
         "[1mkey=<redacted> tail"},
        // A marker written with characters the cleaning removes (a DEL, a tab, a direction
        // override) or a display draws as nothing (a zero-width space, a soft hyphen, a word
        // joiner) inside it is a marker on screen: its value was shown once the text was cleaned.
        {"a DEL inside key=", "bad ke\x7Fy=abc tail", "bad key=<redacted> tail"},
        {"a direction override inside X-Api-Key", "X-Api\u202E-Key: abc tail", "X-Api-Key: <redacted> tail"},
        {"a tab for the space of the bearer header", "Authorization:\tBearer tok now", "Authorization: Bearer <redacted> now"},
        {"a CR LF for it", "Authorization:\r\nBearer tok now", "Authorization: Bearer <redacted> now"},
        {"a zero-width space inside key=", "bad k\u200Bey=abc tail", "bad k\u200Bey=<redacted> tail"},
        {"a soft hyphen inside key=", "bad key\u00AD=abc tail", "bad key\u00AD=<redacted> tail"},
        {"a word joiner inside the header", "X-Api-Key:\u2060 abc tail", "X-Api-Key:\u2060 <redacted> tail"},
        {"a DEL inside the value", "key=ab\x7F cd", "key=<redacted> cd"},
        // Before its first character an invisible one is no part of the marker.
        {"a zero-width space before it", "\u200Bkey=abc", "\u200Bkey=<redacted>"},
        {"a visible character inside it", "ke-y=abc", "ke-y=abc"},
        // A value in quotes runs to its closing quote, white space and all; the quotes stay.
        {"a value in double quotes", R"(bad key="sk-q 7Q9wE3rT" tail)", R"(bad key="<redacted>" tail)"},
        {"a value in apostrophes", "bad key='sk-q&7Q9' tail", "bad key='<redacted>' tail"},
        {"quotes escaped in a JSON body", R"({"error":"bad key=\"sk-q 7Q9\" tail"})",
         R"({"error":"bad key=\"<redacted>\" tail"})"},
        {"an empty quoted value", R"(key="" tail)", R"(key="<redacted>" tail)"},
        {"a quote after an invisible character", "key=\u200B\"sk-q 7Q9\" tail", "key=\u200B\"<redacted>\" tail"},
        {"a quoted bearer value", R"(Authorization: Bearer "tok 123" next)", R"(Authorization: Bearer "<redacted>" next)"},
        {"no closing quote", R"(key="sk-q 7Q9)", R"(key="<redacted> 7Q9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redact_secrets(c.input), c.expected);
        EXPECT_EQ(redact_secrets(c.expected), c.expected) << "a second pass changed it";
    }
}

// A known key is taken out wherever a reader still reads it: split by what the cleaning turns
// into a visible mark or a space (a line break, an invalid byte), by a replacement mark or an
// invisible character, and where two keys overlap; nothing of either is left beside it.
TEST(RedactSecrets, TakesOutEveryKeyAReaderReadsWhateverSplitsIt) {
    const std::string key = "sk-doubao-7Q9wE3rT5yU1";
    struct Case {
        std::string_view name;
        std::vector<std::string> keys;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"split by a CR LF", {key}, "invalid api key sk-doubao-7Q9wE3rT\r\n5yU1", "invalid api key <redacted>"},
        {"split by a line feed and an indent", {key}, "k sk-doubao-7Q9wE3rT\n    5yU1 end", "k <redacted> end"},
        {"split by an invalid byte", {key}, "invalid api key sk-doubao-7Q9\xFFwE3rT5yU1", "invalid api key <redacted>"},
        {"split by a cut-off sequence", {key}, "k sk-doubao-7Q9\xE2\x80wE3rT5yU1.", "k <redacted>."},
        {"split by a replacement mark", {key}, "k sk-doubao-7Q9\uFFFDwE3rT5yU1", "k <redacted>"},
        {"split by a zero-width space and a CR LF", {key}, "k sk-doubao\u200B-7Q9\r\nwE3rT5yU1", "k <redacted>"},
        {"split after every character", {key}, "k s\rk\n-\xFF" "d\u00ADo\uFFFDu b\u2060ao-7Q9wE3rT5yU1", "k <redacted>"},
        {"two overlapping keys", {"sk-one-12", "12345678"}, "refused sk-one-12345678 twice", "refused <redacted> twice"},
        {"overlapping the other way", {"12345678", "sk-one-12"}, "refused sk-one-12345678", "refused <redacted>"},
        {"one inside the other", {"sk-one-12345678", "one-1"}, "refused sk-one-12345678.", "refused <redacted>."},
        {"a key overlapping itself", {"abab-abab"}, "k abab-abab-abab k", "k <redacted> k"},
        {"apart, each its own", {"sk-one-12", "12345678"}, "sk-one-12 and 12345678", "<redacted> and <redacted>"},
        {"a key in quotes after key=", {key}, "key=\"" + key + "\"", "key=\"<redacted>\""},
        {"split inside the quotes", {key}, "key='sk-doubao-7Q9wE3rT\r\n5yU1'", "key='<redacted>'"},
        // A key whose own white space a service left out is still the key.
        {"an app id and a key joined by a space", {"app-7Hq2Lx9K Zr4/Tq+Wm8Vn3"}, "bad app-7Hq2Lx9KZr4/Tq+Wm8Vn3", "bad <redacted>"},
        // The first characters alone are no key: the text keeps them.
        {"a prefix only", {key}, "keys look like sk-doubao-7Q9", "keys look like sk-doubao-7Q9"},
        {"a visible character inside", {key}, "k sk-doubao-7Q9-wE3rT5yU1", "k sk-doubao-7Q9-wE3rT5yU1"},
        {"only white space to read", {" \r\n\u200B"}, "a b", "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = redact_secrets(c.input, c.keys);
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(redact_secrets(shown, c.keys), shown) << "a second pass changed it";
    }
}

// A refusal of a megabyte that quotes the key some thirty thousand times, between the tags a
// service's page wraps it in, with "<redacted>"s of an earlier pass among them: every key goes,
// every tag and earlier "<redacted>" stays, and a key that runs into a "<redacted>" is left as
// it is. The text is read a bounded number of times, not once per key found (tools/fuzz reads
// the same refusal through a service session's start with a time limit).
TEST(RedactSecrets, TakesOutEveryKeyOfAMegabyteRefusal) {
    const std::string key = "sk-fuzz-frames-0123456789";
    std::string input = R"({"error":{"message":")";
    std::string expected = input;
    for (std::size_t i = 0; input.size() < 1024 * 1024; ++i) {
        if (i % 1000 == 999) {
            input += "<b><redacted></b>";
            expected += "<b><redacted></b>";
        } else {
            input += "<b>" + key + "</b>";
            expected += "<b><redacted></b>";
        }
    }
    // The key's first characters running into a "<redacted>": no key to read there.
    input += " sk-fuzz-frames-<redacted>\"}}";
    expected += " sk-fuzz-frames-<redacted>\"}}";
    const std::vector<std::string> keys{key};
    const std::string shown = redact_secrets(input, keys);
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected) << "the first difference at " << std::distance(shown.begin(),
        std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end()).first);
    EXPECT_TRUE(redact_secrets(shown, keys) == shown) << "a second pass changed it";
}

std::vector<std::uint8_t> rising_bytes(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

TEST(PcmFrameChunker, CutsAFrameOnceTheLastByteArrives) {
    PcmFrameChunker chunker(3200);
    const auto bytes = rising_bytes(3200);
    EXPECT_TRUE(chunker.push(std::span(bytes).first(3199)).empty());
    EXPECT_EQ(chunker.buffered_bytes(), 3199u);
    const auto frames = chunker.push(std::span(bytes).subspan(3199));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], bytes);
    EXPECT_EQ(chunker.buffered_bytes(), 0u);
}

TEST(PcmFrameChunker, KeepsTheRemainderWaiting) {
    PcmFrameChunker chunker(3200);
    const auto frames = chunker.push(rising_bytes(10000));
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) EXPECT_EQ(frame.size(), 3200u);
    EXPECT_EQ(chunker.buffered_bytes(), 400u);
    EXPECT_TRUE(chunker.push({}).empty());
    EXPECT_EQ(chunker.buffered_bytes(), 400u);
}

// A rising byte sequence pushed in uneven pieces must come out whole, in order, nothing repeated.
TEST(PcmFrameChunker, UnevenPushesKeepEveryByteInOrder) {
    const std::size_t piece_sizes[] = {1, 639, 640, 7, 3200, 6401, 0, 3, 9599, 13};
    for (const std::size_t frame_size : {kDoubaoFrameBytes, kGeminiFrameBytes, kOpenAiFrameBytes, std::size_t{7}}) {
        SCOPED_TRACE(frame_size);
        PcmFrameChunker chunker(frame_size);
        std::vector<std::uint8_t> pushed;
        std::vector<std::uint8_t> received;
        std::uint8_t next = 0;
        for (const std::size_t size : piece_sizes) {
            auto piece = rising_bytes(size, next);
            next = static_cast<std::uint8_t>(next + size);
            pushed.insert(pushed.end(), piece.begin(), piece.end());
            for (const auto& frame : chunker.push(piece)) {
                ASSERT_EQ(frame.size(), frame_size);
                received.insert(received.end(), frame.begin(), frame.end());
            }
            ASSERT_LT(chunker.buffered_bytes(), frame_size);
        }
        ASSERT_EQ(received.size() + chunker.buffered_bytes(), pushed.size());
        EXPECT_TRUE(std::equal(received.begin(), received.end(), pushed.begin()));
    }
}

TEST(PcmFrameChunker, SilenceFrameLeavesWaitingBytesInPlace) {
    PcmFrameChunker chunker(9600);
    const auto bytes = rising_bytes(9600, 1);
    EXPECT_TRUE(chunker.push(std::span(bytes).first(5000)).empty());
    const PcmFrame silence = chunker.silence_frame();
    EXPECT_EQ(silence, PcmFrame(9600, 0));
    EXPECT_EQ(chunker.buffered_bytes(), 5000u);
    const auto frames = chunker.push(std::span(bytes).subspan(5000));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], bytes);
}

TEST(PcmFrameChunker, ResetDropsWaitingBytesAndTakesTheNewSize) {
    PcmFrameChunker chunker(3200);
    chunker.push(rising_bytes(100));
    chunker.reset(9600);
    EXPECT_EQ(chunker.frame_size(), 9600u);
    EXPECT_EQ(chunker.buffered_bytes(), 0u);
    const auto frames = chunker.push(rising_bytes(9600, 9));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], rising_bytes(9600, 9));
}

TEST(PcmFrameChunker, ZeroFrameSizeIsAnInternalError) {
    EXPECT_THROW(PcmFrameChunker(0), Panic);
    PcmFrameChunker chunker(2);
    EXPECT_THROW(chunker.reset(0), Panic);
}

}  // namespace
}  // namespace orvane
