// The strict JSON reader under both repeated-key rules and a small depth allowance; every
// accessor on every node of what it accepts; what it accepts, written out by nlohmann and read
// again, is the same value; read without error descriptions, a text fails exactly when, and as,
// it does with them.
#include "fuzz_support.hpp"
#include "orvane/core/json_reader.hpp"

namespace {

using namespace orvane;

void visit(const json::Node& node, int depth) {
    (void)node.describe();
    (void)node.text();
    (void)node.boolean();
    (void)node.number();
    (void)node.i64();
    (void)node.u64();
    (void)node.u32();
    if (depth > 200) return;
    if (auto size = node.array_size()) {
        for (std::size_t i = 0; i < *size; ++i) visit(node.element(i), depth + 1);
    }
    if (auto object = node.object()) {
        (void)object->find("type");
        (void)object->required_text("id");
        (void)object->optional_u64("n");
        (void)object->for_each_member([&](std::string_view, json::Node member) -> Status<json::Error> {
            visit(member, depth + 1);
            return {};
        });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    for (const json::DuplicateKeys keys : {json::DuplicateKeys::Reject, json::DuplicateKeys::FailOnRead}) {
        auto document = json::parse(text, {.duplicate_keys = keys});
        if (text.size() > json::kDefaultMaxBytes) fuzz::check(!document, "a text over the size cap is refused");
        const auto plain = json::parse(text, {.duplicate_keys = keys, .describe_errors = false});
        fuzz::check(plain.has_value() == document.has_value(), "a text parses with or without error descriptions");
        if (!plain) {
            fuzz::check(plain.error().kind == document.error().kind, "a failure is of one kind with or without descriptions");
        } else {
            fuzz::check(plain->value() == document->value(), "a text reads as one value with or without descriptions");
        }
        if (!document) {
            fuzz::check(!document.error().message.empty(), "a refusal says why");
            continue;
        }
        visit(document->root(), 0);
        const std::string written = document->value().dump();
        auto again = json::parse(written, {.max_bytes = written.size(), .duplicate_keys = keys});
        fuzz::check(again.has_value(), "what was read, written out, reads again");
        fuzz::check(again->value() == document->value(), "what was read, written out, reads as the same value");
    }
    (void)json::parse(text, {.depth_allowance = 3});
    return 0;
}
