// The sound server's module arguments as the format layer reads and writes them again: the
// argument text of a loaded module (a cable's null sink or remap source, or any module another
// program loaded), which the server hands out as written. The input is that text; its length
// picks the value set quoted.
//
// What reloading a module with another format relies on: the text splits into arguments made of
// its own bytes, in order, with only white space between them and nothing left over; the
// arguments read back the same after being joined; on a text the server accepts (every quote
// closed, no backslash left at the end of a value) the arguments the layer does not touch reach
// the reloaded module as they were, in order, whatever was set or removed around them; and a
// value set quoted comes back as itself, however many quotes, backslashes and spaces it holds.
#include "fuzz_support.hpp"
#include "pulse_modules.hpp"

namespace {

using namespace orvane;
using platform::ModuleArgument;

// Argument texts the server hands out are short; longer inputs teach nothing more.
constexpr std::size_t kLongestText = 16384;

bool same(const std::vector<ModuleArgument>& a, const std::vector<ModuleArgument>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].raw_value != b[i].raw_value) return false;
    }
    return true;
}

// The white space of the "C" locale, which separates arguments.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t skip_space(std::string_view text, std::size_t at) {
    while (at < text.size() && is_space(text[at])) ++at;
    return at;
}

// Whether the arguments are the text's own bytes: each key where the white space before it
// ends, its value right after its "=", each ended by white space or the end of the text, and
// nothing but white space after the last.
bool made_of_the_text(std::string_view text, const std::vector<ModuleArgument>& arguments) {
    std::size_t at = 0;
    for (const ModuleArgument& argument : arguments) {
        at = skip_space(text, at);
        if (at >= text.size() || text.substr(at, argument.key.size()) != argument.key) return false;
        at += argument.key.size();
        if (at < text.size() && text[at] == '=') {
            ++at;
            if (text.substr(at, argument.raw_value.size()) != argument.raw_value) return false;
            at += argument.raw_value.size();
        } else if (!argument.raw_value.empty()) {
            return false;
        }
        if (at < text.size() && !is_space(text[at])) return false;
    }
    return skip_space(text, at) == text.size();
}

// Whether a raw value ends closed: no quote left open, no backslash waiting for a character.
bool closed(std::string_view raw) {
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\') {
            if (i + 1 == raw.size()) return false;
            ++i;
        } else if (quote == 0 && (c == '\'' || c == '"')) {
            quote = c;
        } else if (c == quote) {
            quote = 0;
        }
    }
    return quote == 0;
}

std::string quote_value(std::string_view value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kLongestText) return 0;
    const std::string_view text = fuzz::as_text(data, size);
    const std::vector<ModuleArgument> arguments = platform::parse_module_arguments(text);
    fuzz::check(made_of_the_text(text, arguments), "the arguments are the text's own bytes, in order");
    bool accepted = true;
    for (const ModuleArgument& argument : arguments) {
        for (const char c : argument.key) {
            fuzz::check(c != '=' && !is_space(c), "a key holds neither = nor white space");
        }
        accepted = accepted && closed(argument.raw_value);
    }
    const std::string joined = platform::join_module_arguments(arguments);
    fuzz::check(same(platform::parse_module_arguments(joined), arguments), "arguments read back the same when joined");

    // What the format layer does to a null sink's arguments, then a quoted value of any bytes.
    std::vector<ModuleArgument> changed = arguments;
    platform::set_module_argument(changed, "format", "s16le");
    platform::set_module_argument(changed, "rate", "44100");
    platform::remove_module_argument(changed, "channel_map");
    const std::string value(text.substr(0, size % 64));
    platform::set_module_argument(changed, "sink_properties", quote_value(value));
    const std::vector<ModuleArgument> reloaded =
        platform::parse_module_arguments(platform::join_module_arguments(changed));
    if (!accepted) return 0;
    fuzz::check(!platform::module_argument(reloaded, "channel_map"), "a removed argument is gone");
    fuzz::check(same(reloaded, changed), "the reloaded module gets the arguments as they were set");
    fuzz::check(platform::module_argument(reloaded, "format") == "s16le" &&
                    platform::module_argument(reloaded, "rate") == "44100",
                "the set values are read back");
    fuzz::check(platform::module_argument(reloaded, "sink_properties") == value, "a quoted value comes back as itself");
    for (const ModuleArgument& argument : arguments) {
        if (argument.key == "format" || argument.key == "rate" || argument.key == "channel_map" ||
            argument.key == "sink_properties") {
            continue;
        }
        fuzz::check(platform::module_argument(reloaded, argument.key) == platform::module_argument(arguments, argument.key),
                    "an argument the layer does not touch keeps its value");
    }
    return 0;
}
