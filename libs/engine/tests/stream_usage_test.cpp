/*
 * Checks how a StreamUsage gathers the usage events of one provider stream and sends them as a
 * bill over a channel. Events reach apply_usage, which merges token counters, records errors and
 * notes a clean closing; mark_connected and mark_ended set the span that is billed as connected
 * time. finish sends the final bill once, and destroying the object does the same if finish was
 * not called. While connected, the stream also sends interim bills at intervals. A manual clock
 * drives all times, so the tests can state exact milliseconds.
 */
#include "orvane/engine/stream_usage.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The four counters these tests need, in the order used by the short brace lists below: {250, 200,
// {}, {}} is a total of 250 with an input of 200.
struct Counters {
    std::optional<double> total, input, output, input_audio;
};

// `cumulative` selects the merge: true means the report is a snapshot that replaces the last one,
// false means an increment that is added to it.
ProviderEvent report(Counters c, std::string response_id, bool cumulative) {
    UsageReport r;
    r.usage.total_tokens = c.total;
    r.usage.input_tokens = c.input;
    r.usage.output_tokens = c.output;
    r.usage.input_audio_tokens = c.input_audio;
    r.response_id = std::move(response_id);
    r.cumulative = cumulative;
    return ProviderEvent::usage(std::move(r));
}

// Snapshots carry a response id, by which a repeated report is recognised.
ProviderEvent qwen(Counters c, std::string response_id) { return report(c, std::move(response_id), true); }
// Increments come without an id, so two equal ones both count.
ProviderEvent doubao(Counters c) { return report(c, "", false); }

class StreamUsageTest : public ::testing::Test {
protected:
    // Every stream made in a test sends into the same channel and reads the same clock. A test
    // must therefore drain the bills of one stream before it counts those of the next.
    std::unique_ptr<StreamUsage> make(ProviderKind provider = ProviderKind::QwenLiveTranslate,
                                      Direction direction = Direction::Speak) {
        return std::make_unique<StreamUsage>("id-1", bills.sender, direction, provider, clock);
    }

    // The final bills; the interim ones go to `interim`.
    std::vector<StreamBill> take_bills() {
        std::vector<StreamBill> all;
        while (auto bill = bills.receiver.try_receive()) {
            (bill->interim ? interim : all).push_back(std::move(*bill));
        }
        return all;
    }

    // Takes ownership, so the stream is gone when this returns. The drain runs before that
    // destruction, and a second bill sent by it would be left in the channel. When none arrived,
    // an empty bill is returned so that the caller's checks fail instead of reading past the end.
    StreamBill bill_of(std::unique_ptr<StreamUsage> usage) {
        usage->finish();
        auto all = take_bills();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? StreamBill{} : all.front();
    }

    // The start time in milliseconds, which the expected start and end times below build on.
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create(1'700'000'000'000);
    ChannelEnds<StreamBill> bills = make_unbounded_channel<StreamBill>();
    std::vector<StreamBill> interim;
};

TEST_F(StreamUsageTest, MergesReportsAsEachServiceSendsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<ProviderEvent> events;
        std::optional<TokenUsage> tokens;
        std::optional<std::string> error;
    };
    // The expected results. A snapshot of 250 and 200 replaces the earlier 100, while increments
    // are summed by counter: 10 + 5 input and 2 + 7 output. No total is derived from the two, so
    // it stays empty in d15_9.
    TokenUsage q250;
    q250.total_tokens = 250;
    q250.input_tokens = 200;
    TokenUsage q100;
    q100.total_tokens = 100;
    TokenUsage d15_9;
    d15_9.input_tokens = 15;
    d15_9.output_tokens = 9;
    TokenUsage neg_zero;
    neg_zero.total_tokens = -0.0;
    // A report is usable with a total, or with both input and output. One bad counter, whether
    // negative, infinite or NaN, discards the whole report: in the negative case the valid 200 and
    // 10 are not taken either. Negative zero is not below zero and so passes.
    const std::vector<Case> cases = {
        {"qwen snapshots replace each other",
         {qwen({100, {}, {}, {}}, "r1"), qwen({250, 200, {}, {}}, "r2")},
         q250,
         std::nullopt},
        {"the same snapshot twice is applied once",
         {qwen({100, {}, {}, {}}, "r1"), qwen({100, {}, {}, {}}, "r1")},
         q100,
         std::nullopt},
        {"a repeated response id is ignored even with higher totals",
         {qwen({100, {}, {}, {}}, "r1"), qwen({999, {}, {}, {}}, "r1")},
         q100,
         std::nullopt},
        {"a snapshot going backwards keeps the higher one",
         {qwen({100, {}, {}, {}}, "r1"), qwen({80, {}, {}, {}}, "r2")},
         q100,
         "usage_snapshot_regressed"},
        {"doubao increments add up",
         {doubao({{}, 10, 2, {}}), doubao({{}, 5, 7, {}})},
         d15_9,
         std::nullopt},
        {"an increment with input only has no total", {doubao({{}, 5, {}, {}})}, std::nullopt, "usage_unavailable"},
        {"a negative counter changes nothing",
         {qwen({100, {}, {}, {}}, "r1"), qwen({200, 10, -1, {}}, "r2")},
         q100,
         "usage_unavailable"},
        {"every counter absent", {doubao({})}, std::nullopt, "usage_unavailable"},
        {"an infinite counter", {doubao({inf, {}, {}, {}})}, std::nullopt, "usage_unavailable"},
        {"a NaN detail counter", {doubao({5, {}, {}, nan})}, std::nullopt, "usage_unavailable"},
        {"negative zero passes", {doubao({-0.0, {}, {}, {}})}, neg_zero, std::nullopt},
        {"the unavailable notice", {ProviderEvent::usage_unavailable("usage_unavailable")}, std::nullopt,
         "usage_unavailable"},
        {"other notices are ignored", {ProviderEvent::usage_unavailable("goAway")}, std::nullopt, std::nullopt},
        {"a later error replaces an earlier one",
         {doubao({}), ProviderEvent::error("upstream gone")},
         std::nullopt,
         "upstream gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto usage = make();
        for (const auto& event : c.events) usage->apply_usage(event);
        // Without this event finish would set an interruption error, and the cases that expect
        // none would fail.
        usage->apply_usage(ProviderEvent::closed());  // a clean end: any error is the merge's
        const StreamBill bill = bill_of(std::move(usage));
        EXPECT_EQ(bill.tokens, c.tokens);
        EXPECT_EQ(bill.error, c.error);
    }
}

TEST_F(StreamUsageTest, AnUnusableReportStillRecordsItsResponseId) {
    auto usage = make();
    // The id is noted even though the counters are refused, so the valid report that follows under
    // the same id is treated as a repeat and leaves the tokens empty.
    usage->apply_usage(qwen({-5, {}, {}, {}}, "r1"));
    usage->apply_usage(qwen({100, {}, {}, {}}, "r1"));
    EXPECT_EQ(usage->tokens(), std::nullopt);
    EXPECT_EQ(usage->error(), "usage_unavailable");
}

TEST_F(StreamUsageTest, TheClosingFinalizesAndLeavesNoError) {
    auto usage = make();
    usage->mark_connected();
    usage->apply_usage(ProviderEvent::audio({}));
    usage->apply_usage(ProviderEvent::closed());
    const StreamBill bill = bill_of(std::move(usage));
    EXPECT_TRUE(bill.finalized);
    EXPECT_EQ(bill.error, std::nullopt);
}

TEST_F(StreamUsageTest, AnOpenAiStreamThatRan30SecondsIsBilledWithoutTokens) {
    auto usage = make(ProviderKind::OpenAiTranslate, Direction::Listen);
    // The two seconds before the connect move the end time but not the connected time: 32 s pass
    // in all and 30 s are billed.
    clock->advance(2s);
    usage->mark_connected();
    clock->advance(30s);
    const StreamBill bill = bill_of(std::move(usage));
    EXPECT_EQ(bill.id, "id-1");
    EXPECT_EQ(bill.direction, "listen");
    EXPECT_EQ(bill.model, "gpt-realtime-translate");
    EXPECT_EQ(bill.tokens, std::nullopt);
    EXPECT_EQ(bill.connected_ms, 30000u);
    EXPECT_EQ(bill.started_at_ms, 1'700'000'000'000u);
    EXPECT_EQ(bill.ended_at_ms, 1'700'000'032'000u);
    // No closed event arrived, so the bill is not final and carries the interruption error.
    EXPECT_FALSE(bill.finalized);
    EXPECT_EQ(bill.error, "session_interrupted");
}

TEST_F(StreamUsageTest, AReconnectStampReplacesTheEarlierOne) {
    auto usage = make();
    usage->mark_connected();
    clock->advance(10s);
    // The connected time counts from the latest stamp, so the first 10 s are not in the 3000 ms.
    usage->mark_connected();
    clock->advance(3s);
    EXPECT_EQ(bill_of(std::move(usage)).connected_ms, 3000u);
}

TEST_F(StreamUsageTest, ErrorTextsAreRedacted) {
    auto usage = make();
    // Covers both ways an error gets in, by event and by set_error. Only the secret part is
    // replaced: the key's value ends at the ampersand and the bearer token at the space, so the
    // rest of the message stays useful.
    usage->apply_usage(ProviderEvent::error("denied for wss://x/?key=abc123&model=m"));
    EXPECT_EQ(usage->error(), "denied for wss://x/?key=<redacted>&model=m");
    usage->set_error("Authorization: Bearer tok-1 expired");
    EXPECT_EQ(bill_of(std::move(usage)).error, "Authorization: Bearer <redacted> expired");
}

TEST_F(StreamUsageTest, FinishTwiceOrFinishThenDropSendsOneBill) {
    {
        auto usage = make();
        usage->finish();
        // The second call and the destruction at the end of this block must both stay silent,
        // which is why the bills are counted after it.
        usage->finish();
    }
    EXPECT_EQ(take_bills().size(), 1u);
    { auto dropped = make(); }
    EXPECT_EQ(take_bills().size(), 1u) << "dropping finishes";
}

TEST_F(StreamUsageTest, TheClockStopsAtMarkEndedAndTheClosingStillCounts) {
    auto usage = make();
    usage->mark_connected();
    clock->advance(4s);
    usage->mark_ended();
    clock->advance(3s);
    // Arrives 3 s after the end mark. It still makes the bill final, but the connected time stays
    // at 4000 ms.
    usage->apply_usage(ProviderEvent::closed());
    usage->mark_ended();  // only the first call counts
    const StreamBill bill = bill_of(std::move(usage));
    EXPECT_EQ(bill.ended_at_ms, 1'700'000'004'000u);
    EXPECT_EQ(bill.connected_ms, 4000u);
    EXPECT_TRUE(bill.finalized);
    EXPECT_EQ(bill.error, std::nullopt);
}

// A killed program used to leave its running streams without any usage in the record.
TEST_F(StreamUsageTest, AConnectedStreamSendsInterimBillsAtMostEveryFiveSeconds) {
    auto usage = make(ProviderKind::DoubaoAst);
    // Sends nothing yet, but its 5 tokens are kept and appear in the later total.
    usage->apply_usage(doubao({5, {}, {}, {}}));
    (void)take_bills();
    EXPECT_TRUE(interim.empty()) << "nothing before the connect";
    clock->advance(1s);
    // The connect itself sends the first interim bill at once, with a connected time of 0, and the
    // five seconds count from here.
    usage->mark_connected();
    (void)take_bills();
    ASSERT_EQ(interim.size(), 1u);
    EXPECT_EQ(interim[0].connected_ms, 0u);
    clock->advance(4s);
    // Too early for a bill, yet the counters are merged: 5 + 10 = 15 shows up in the next one.
    usage->apply_usage(doubao({10, {}, {}, {}}));
    (void)take_bills();
    EXPECT_EQ(interim.size(), 1u) << "4 s after the last: none";
    clock->advance(1s);
    // An error event can trigger the interim bill just as a usage report can, and the bill already
    // contains that error.
    usage->apply_usage(ProviderEvent::error("socket reset"));
    (void)take_bills();
    ASSERT_EQ(interim.size(), 2u);
    // Refers into `interim`, so it must not be used after a later drain, which may grow the vector
    // and move its elements.
    const StreamBill& latest = interim[1];
    EXPECT_EQ(latest.id, "id-1");
    EXPECT_EQ(latest.connected_ms, 5000u);
    // The end time of an interim bill is the moment it was sent, here 1 + 4 + 1 seconds after the
    // start.
    EXPECT_EQ(latest.ended_at_ms, 1'700'000'006'000u);
    ASSERT_TRUE(latest.tokens.has_value());
    EXPECT_EQ(latest.tokens->total_tokens, 15.0);
    EXPECT_FALSE(latest.finalized);
    EXPECT_EQ(latest.error, "socket reset");

    usage->mark_ended();
    clock->advance(10s);
    // Ten seconds have passed, so the interval alone would allow a bill; the end mark is what
    // holds it back.
    usage->apply_usage(doubao({1, {}, {}, {}}));
    const StreamBill final_bill = bill_of(std::move(usage));
    EXPECT_EQ(interim.size(), 2u) << "none after the end";
    EXPECT_FALSE(final_bill.interim);
    EXPECT_EQ(final_bill.connected_ms, 5000u);
}

TEST_F(StreamUsageTest, ABillWhoseReceiverIsGoneIsDroppedQuietly) {
    auto usage = make();
    { auto gone = std::move(bills.receiver); }
    usage->finish();
    // The stream counts as billed even though nobody received the bill, so finish is not left
    // waiting for a retry.
    EXPECT_TRUE(usage->is_billed());
}

TEST(StreamModelName, NamesEveryService) {
    // These names are stored in the bill's `model` field, so a changed name also changes what new
    // records contain.
    EXPECT_EQ(stream_model_name(ProviderKind::DoubaoAst), "Doubao AST 2.0");
    EXPECT_EQ(stream_model_name(ProviderKind::GeminiLiveTranslate), "gemini-3.5-live-translate-preview");
    EXPECT_EQ(stream_model_name(ProviderKind::OpenAiTranslate), "gpt-realtime-translate");
    EXPECT_EQ(stream_model_name(ProviderKind::QwenLiveTranslate), "qwen3.8-livetranslate-flash-realtime");
}

}  // namespace
}  // namespace orvane
