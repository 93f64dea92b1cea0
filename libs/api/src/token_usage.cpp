/*
 * Merges, totals, writes and reads the eight optional counters of a token usage record. One table
 * pairs each JSON key with a member pointer, and the merge, both writers, the lookup by name and
 * the reader loop over it, so they agree on keys and order. An absent counter is not a zero:
 * merging leaves it absent until some record brings a number, and the writers put null for it.
 * Reading goes from bytes to a parsed document to its root node, and the first error ends it.
 */
#include "orvane/api/token_usage.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace orvane {
namespace {

using Counter = std::optional<double> TokenUsage::*;

struct CounterKey {
    std::string_view key;
    Counter counter;
};

// The JSON key order; the order also fixes the order accumulate and total walk the counters.
constexpr std::array<CounterKey, 8> kCounters = {{
    {"total_tokens", &TokenUsage::total_tokens},
    {"input_tokens", &TokenUsage::input_tokens},
    {"output_tokens", &TokenUsage::output_tokens},
    {"input_audio_tokens", &TokenUsage::input_audio_tokens},
    {"input_text_tokens", &TokenUsage::input_text_tokens},
    {"input_image_tokens", &TokenUsage::input_image_tokens},
    {"output_audio_tokens", &TokenUsage::output_audio_tokens},
    {"output_text_tokens", &TokenUsage::output_text_tokens},
}};

// The parts total() adds up when the record has neither a total nor both input and output counts.
constexpr std::array<Counter, 5> kDetailCounters = {
    &TokenUsage::input_audio_tokens, &TokenUsage::input_text_tokens, &TokenUsage::input_image_tokens,
    &TokenUsage::output_audio_tokens, &TokenUsage::output_text_tokens,
};

// Large enough for any record a session archive or a service writes.
constexpr std::size_t kMaxTokenUsageBytes = 64 * 1024;

void append_counter_value(std::string& out, const std::optional<double>& value) {
    // JSON has no NaN or infinity, so a counter that is not finite is written as null, just like
    // an absent one.
    if (value && std::isfinite(*value)) {
        out += json::format_f64(*value);
    } else {
        out += "null";
    }
}

}  // namespace

void TokenUsage::accumulate(const TokenUsage& other) {
    for (const CounterKey& entry : kCounters) {
        const std::optional<double>& added = other.*entry.counter;
        // Skipping an absent addend keeps a counter absent when neither side has it, instead of
        // turning it into 0. With 5 added, an absent counter becomes 5 and a 3 becomes 8.
        if (!added) continue;
        std::optional<double>& mine = this->*entry.counter;
        mine = *added + mine.value_or(0.0);
    }
}

// A total sent with the record wins, even if the parts add up to something else. Without one,
// input 10 and output 4 give 14; with neither of these, audio 4 and text 3 give 7. A record with
// no counters gives no value rather than 0.
std::optional<double> TokenUsage::total() const {
    if (total_tokens) return total_tokens;
    if (input_tokens && output_tokens) return *input_tokens + *output_tokens;
    std::optional<double> sum;
    for (const Counter counter : kDetailCounters) {
        if (const std::optional<double>& value = this->*counter) sum = sum.value_or(0.0) + *value;
    }
    return sum;
}

// The opening brace is not indented, so it can follow a key on the caller's line; indent_level
// applies to the closing brace. Level 1 puts members at four spaces and the closing brace at two,
// with no line break after it.
void write_token_usage_json(std::string& out, const TokenUsage& usage, std::size_t indent_level) {
    const std::string member_indent((indent_level + 1) * 2, ' ');
    out += "{\n";
    for (std::size_t i = 0; i < kCounters.size(); ++i) {
        out += member_indent;
        out += '"';
        out += kCounters[i].key;
        out += "\": ";
        append_counter_value(out, usage.*kCounters[i].counter);
        out += i + 1 < kCounters.size() ? ",\n" : "\n";
    }
    out.append(indent_level * 2, ' ');
    out += '}';
}

std::string token_usage_json_compact(const TokenUsage& usage) {
    std::string out = "{";
    for (std::size_t i = 0; i < kCounters.size(); ++i) {
        if (i > 0) out += ',';
        out += '"';
        out += kCounters[i].key;
        out += "\":";
        append_counter_value(out, usage.*kCounters[i].counter);
    }
    out += '}';
    return out;
}

// The match is exact, case included. The pointer leads into this object, so it lives no longer
// than the object does, and the counter it leads to may be empty; nullptr means only that the name
// is unknown.
std::optional<double>* TokenUsage::counter_named(std::string_view name) noexcept {
    for (const CounterKey& entry : kCounters) {
        if (entry.key == name) return &(this->*entry.counter);
    }
    return nullptr;
}

Result<TokenUsage, json::Error> read_token_usage(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct TokenUsage"));
    TokenUsage usage;
    for (const CounterKey& entry : kCounters) {
        usage.*entry.counter = ORVANE_TRY(object.optional_number(entry.key));
    }
    return usage;
}

Result<TokenUsage, json::Error> read_token_usage_json(std::string_view bytes) {
    // Keys other than the eight are skipped whatever they hold, also when they repeat.
    const json::Document document = ORVANE_TRY(json::parse(
        bytes, {.max_bytes = kMaxTokenUsageBytes, .duplicate_keys = json::DuplicateKeys::FailOnRead}));
    return read_token_usage(document.root());
}

}  // namespace orvane
