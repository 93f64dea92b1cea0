/*
 * Compares what the runs of a window showed with the fixed-text rows, with the scenario's own data
 * and with other runs, and returns the mismatches as findings. Scenario::runs expands a scenario
 * into runs, states and dynamic_texts give what one run should and may show, and read_run_files
 * fills a RunOutput from its files. The rule functions then work on that output independently,
 * sharing compared_text for rich text and rect_of for places. Coverage instead gathers over many
 * runs, so its results mean something only after the last add.
 */
#include "walk_rules.hpp"

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "orvane/core/utf8.hpp"
#include "orvane/ui/runtime_text.hpp"

namespace orvane::ui::walk {
namespace {

// Whole numbers are written without a fraction, so a JSON 12.0 becomes "12", while 0.5 keeps its
// JSON form. The finite and size tests come before the cast, because converting a double outside
// the range of long long is undefined.
std::string number_text(const Json& value) {
    const double number = value.get<double>();
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<long long>(number));
    }
    return value.dump();
}

// Every text and number inside a scenario value: strings, numbers, list entries, object cells.
void collect_texts(const Json& value, std::set<std::string>& out) {
    if (value.is_string()) {
        out.insert(value.get<std::string>());
    } else if (value.is_number()) {
        out.insert(number_text(value));
    } else if (value.is_array() || value.is_object()) {
        // Iterating over a JSON object gives its values, so the keys are not collected. Booleans
        // and nulls match no branch and add nothing.
        for (const auto& item : value) collect_texts(item, out);
    }
}

bool blank(const std::string& text) { return utf8::trim(text).empty(); }

std::string trimmed(const std::string& text) { return std::string(utf8::trim(text)); }

// Line breaks and tabs are written as escapes, so a finding stays on one line and shows them the
// way the tables write them.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The strings a run shows: its texts (and their plain forms), its title and its accessible names.
std::vector<std::string> shown_strings(const RunOutput& run) {
    std::vector<std::string> out;
    if (!run.title.empty()) out.push_back(run.title);
    for (const auto& entry : run.texts) {
        const std::string text = entry.value("text", "");
        out.push_back(text);
        const auto compared = compared_text(text);
        // Rich text is added in both forms, so a row may match either the markup or the plain
        // text.
        if (compared.rich) out.push_back(compared.text);
    }
    for (const auto& node : run.a11y) {
        const std::string name = node.value("name", "");
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

// Entries of `a` that `b` lacks (as a multiset of their JSON forms), in `a`'s order.
std::vector<Json> lacking(const Json& a, const Json& b) {
    // Counts matter here: for the entries x, x, y against a single x, the result is x, y. A plain
    // set would hide the second x.
    std::multiset<std::string> rest;
    for (const auto& entry : b) rest.insert(entry.dump());
    std::vector<Json> out;
    for (const auto& entry : a) {
        const auto found = rest.find(entry.dump());
        if (found == rest.end()) {
            out.push_back(entry);
        } else {
            // Erasing through the iterator takes out one copy; erasing by value would drop all the
            // equal ones.
            rest.erase(found);
        }
    }
    return out;
}

// The shown texts as rule 3 compares them: rich text by its plain text, since its markup may
// carry the theme's colours.
Json plain_texts(const Json& texts) {
    Json out = texts;
    for (auto& entry : out) {
        // Only the text is replaced, so the other fields of an entry, such as its rectangle, still
        // take part in the comparison.
        if (entry.contains("text") && entry["text"].is_string()) entry["text"] = compared_text(entry["text"]).text;
    }
    return out;
}

// What rule 3 compares of an accessible node: role, name and rectangle.
Json node_face(const Json& node) {
    // Copies just the compared fields. A missing one gets a default, so a node without a name
    // equals one whose name is empty.
    return Json{{"role", node.value("role", "")}, {"name", node.value("name", "")}, {"x", node.value("x", 0.0)},
                {"y", node.value("y", 0.0)},     {"w", node.value("w", 0.0)},       {"h", node.value("h", 0.0)}};
}

Json node_faces(const Json& tree) {
    Json out = Json::array();
    for (const auto& node : tree) out.push_back(node_face(node));
    return out;
}

// The findings of two lists that should be equal: what only one of them holds.
// Entries are texts.json entries or accessible nodes: a node's role goes before the detail.
void list_differences(const std::string& scenario, const std::string& run, const std::string& what, const Json& first,
                      const Json& second, const std::string& first_name, const std::string& second_name,
                      std::vector<Finding>& out) {
    // JSON arrays are equal only in the same order, so a reordered list passes this line and is
    // caught at the end of the function.
    if (first == second) return;
    const auto only_first = lacking(first, second);
    const auto only_second = lacking(second, first);
    auto add = [&](const Json& entry, const std::string& side) {
        // The presence of "role" tells an accessible node, whose text is its name, from an entry
        // of texts.json.
        const std::string text = entry.contains("role") ? entry.value("name", "") : entry.value("text", "");
        const std::string role = entry.contains("role") ? entry.value("role", "") + ", " : "";
        out.push_back({scenario, run, what, text, rect_of(entry), role + "only in " + side});
    };
    for (const auto& entry : only_first) add(entry, first_name);
    for (const auto& entry : only_second) add(entry, second_name);
    // The lists differ, yet neither has an entry the other lacks, so just the order can be
    // different.
    if (only_first.empty() && only_second.empty()) {
        out.push_back({scenario, run, what, "", "", "the same entries in another order in " + first_name + " and " + second_name});
    }
}

// Two runs that should show one window title: each title that differs, with the run it shows in.
void title_difference(const std::string& scenario, const std::string& run, const std::string& what, const RunOutput& first,
                      const RunOutput& second, const std::string& first_name, const std::string& second_name,
                      std::vector<Finding>& out) {
    if (first.title == second.title) return;
    out.push_back({scenario, run, what, first.title, "", "only in " + first_name});
    out.push_back({scenario, run, what, second.title, "", "only in " + second_name});
}

Json read_json(const std::filesystem::path& path, Json fallback) {
    const std::string text = read_whole_file(path);
    // With exceptions turned off, text that does not parse gives a discarded value. A missing or
    // empty file thus ends as the fallback, and the rules see an empty list instead of an error.
    Json parsed = Json::parse(text, nullptr, false);
    return parsed.is_discarded() ? fallback : parsed;
}

}  // namespace

void read_run_files(const std::filesystem::path& out, RunOutput& run) {
    // The raw bytes are kept beside the parsed form because index_language_differences compares
    // the files byte for byte.
    run.texts_file = read_whole_file(out / "texts.json");
    run.texts = read_json(out / "texts.json", Json::array());
    run.a11y = read_json(out / "a11y.json", Json::array());
    run.loaders = read_json(out / "loaders.json", Json::array());
    run.shapes = read_json(out / "shapes.json", Json::array());
    const Json window = read_json(out / "window.json", Json::object());
    // A missing title, or one that is not a string, leaves run.title as it was.
    if (const auto title = window.find("title"); title != window.end() && title->is_string()) run.title = *title;
}

// Gives the value as it is put into a state name: a string without its quotes and a whole number
// without a fraction. name() uses the JSON form instead, so there a string keeps its quotes.
std::string RunSpec::each_word() const {
    if (!each) return {};
    const Json& value = each->second;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return number_text(value);
    return value.dump();
}

// For example "zh light step=2" for the value 2 under the key "step".
std::string RunSpec::name() const {
    std::string out = lang + " " + theme;
    if (each) out += " " + each->first + "=" + each->second.dump();
    return out;
}

std::vector<RunSpec> Scenario::runs() const {
    std::vector<std::optional<std::pair<std::string, Json>>> values;
    const auto each = json.find("each");
    // Only an object with exactly one key that holds an array varies the runs. Any other form of
    // "each" counts as having no values.
    if (each != json.end() && each->is_object() && each->size() == 1 && each->begin()->is_array()) {
        for (const auto& value : each->begin().value()) values.emplace_back(std::make_pair(each->begin().key(), value));
    }
    // One empty entry keeps the loop below running for a scenario without values, so it still gets
    // its basic runs.
    if (values.empty()) values.emplace_back(std::nullopt);
    std::vector<RunSpec> out;
    for (const auto& value : values) {
        // Each value gives five runs: zh and en in light and dark, and "2" in light only. Three
        // values therefore make fifteen runs, and a scenario without values makes five.
        for (const char* lang : {"zh", "en"}) {
            for (const char* theme : {"light", "dark"}) out.push_back(RunSpec{lang, theme, value});
        }
        out.push_back(RunSpec{"2", "light", value});
    }
    return out;
}

std::vector<std::string> Scenario::states(const RunSpec& run) const {
    std::vector<std::string> out;
    const auto states = json.find("states");
    if (states == json.end() || !states->is_array()) return out;
    for (const auto& state : *states) {
        if (!state.is_string()) continue;
        std::string name = state.get<std::string>();
        // Replaces all the "{each}" marks, six characters each, with the run's value. "guide step
        // {each}" becomes "guide step 2", which must equal a row's state word for word to select
        // that row in missing_texts.
        for (size_t at = name.find("{each}"); at != std::string::npos; at = name.find("{each}")) {
            name.replace(at, 6, run.each_word());
        }
        out.push_back(std::move(name));
    }
    return out;
}

// Collects the texts that come from the scenario's data and not from the tables, so that
// unknown_texts can accept them.
std::set<std::string> Scenario::dynamic_texts(const RunSpec& run) const {
    std::set<std::string> values;
    for (const char* key : {"dynamic", "main", "props", "replies"}) {
        if (const auto found = json.find(key); found != json.end()) collect_texts(*found, values);
    }
    if (run.each) collect_texts(run.each->second, values);
    if (const auto actions = json.find("actions"); actions != json.end() && actions->is_array()) {
        for (const auto& action : *actions) {
            // An action is an object with one key, which names its kind. Other forms are passed
            // over, and begin() below relies on the object not being empty.
            if (!action.is_object() || action.size() != 1) continue;
            const std::string kind = action.begin().key();
            const Json& value = action.begin().value();
            if (kind == "set" || kind == "props" || kind == "type") {
                collect_texts(value, values);
            } else if ((kind == "call" || kind == "set_value") && value.is_array()) {
                // The function's or slider's name is not shown.
                for (size_t i = 1; i < value.size(); ++i) collect_texts(value[i], values);
            }
        }
    }
    // The localized forms go into a copy. Adding them to the set being walked could bring them
    // into the loop and localize them a second time. The original forms stay, so a run may show
    // either.
    std::set<std::string> out = values;
    for (const auto& value : values) out.insert(localize_runtime_text(value, run.english(), 0));
    return out;
}

// The empty parts are left out with their separators, so a finding without a place or detail reads
// as the scenario, the run in brackets, the kind and the text.
std::string Finding::display() const {
    std::string out = scenario + " [" + run + "] " + what;
    if (!text.empty()) out += " " + quoted(text);
    if (!rect.empty()) out += " at " + rect;
    if (!detail.empty()) out += " (" + detail + ")";
    return out;
}

// Stores pointers to the caller's rows, so those rows must stay alive and must not move while this
// object is in use. Texts without holes go into a set for direct lookup; patterns are cut into
// pieces once here.
KnownTexts::KnownTexts(const std::vector<FixedTextRow>& rows, bool english) : english_(english) {
    for (const auto& row : rows) {
        rows_.push_back(&row);
        const std::string& text = row.text(english);
        if (row.source == Source::pattern) {
            patterns_.emplace_back(TextPattern(text), &row);
        } else {
            exact_.insert(text);
        }
    }
}

bool KnownTexts::known(const std::string& text) const {
    // The set lookup comes first, since trying the patterns takes a pass over all of them.
    if (exact_.contains(text)) return true;
    return std::any_of(patterns_.begin(), patterns_.end(), [&](const auto& pattern) { return pattern.first.matches(text); });
}

std::string KnownTexts::hint(const std::string& text) const {
    // Offers a likely cause for an unknown text, from the closest kind to the loosest, and takes
    // the first row that fits. An empty result means there is no hint.
    if (const std::string bare = trimmed(text); bare != text && known(bare)) return "a known text with spaces around it";
    // A piece of a row, or a row with a little more: at least half of the longer text, so that
    // a short word found in a long sentence is not offered.
    for (const auto* row : rows_) {
        const std::string& own = row->text(english_);
        // Sizes are in bytes. "Skip for" has 8 and "Skip for now" has 12, so 16 is not below 12
        // and the row is offered; a text of 5 bytes would be skipped.
        if (row->source == Source::pattern || own == text || text.size() * 2 < own.size()) continue;
        if (own.find(text) != std::string::npos) return "a piece of " + quoted(own) + " at " + row->where();
    }
    for (const auto* row : rows_) {
        const std::string& own = row->text(english_);
        // The empty test is needed because an empty string is found inside any text and would give
        // a meaningless hint.
        if (row->source == Source::pattern || own.empty() || own.size() * 2 < text.size()) continue;
        if (text.find(own) != std::string::npos) return "holds " + quoted(own) + " of " + row->where() + " and more";
    }
    return {};
}

// Returns a text unchanged when it has neither a tag nor an entity, and otherwise its plain form
// with the rich mark set. A "<" counts as a tag only when a letter, or a slash and a letter,
// follows, so "1 < 2" stays as it is.
ComparedText compared_text(const std::string& shown) {
    static const std::regex tag(R"(<(/?[A-Za-z][A-Za-z0-9]*)(\s[^<>]*)?/?>)");
    static const std::regex line_break(R"(<br\s*/?>)", std::regex::icase);
    static const std::regex entity(R"(&(#[0-9]{1,7}|#x[0-9A-Fa-f]{1,6}|[A-Za-z]+);)");
    if (!std::regex_search(shown, tag) && !std::regex_search(shown, entity)) return {shown, false};
    // Line breaks are handled before the other tags. The general tag pattern matches them too and
    // would join the two lines without a break.
    std::string text = std::regex_replace(shown, line_break, "\n");
    text = std::regex_replace(text, tag, "");
    std::string out;
    std::smatch match;
    auto from = text.cbegin();
    // Entities are decoded after the tags are gone and in a single pass. An escaped "&lt;b&gt;"
    // therefore survives as the text "<b>", and "&amp;lt;" becomes "&lt;" and is not decoded
    // again.
    while (std::regex_search(from, text.cend(), match, entity)) {
        out.append(from, match[0].first);
        const std::string name = match[1].str();
        if (name == "amp") {
            out += '&';
        } else if (name == "lt") {
            out += '<';
        } else if (name == "gt") {
            out += '>';
        } else if (name == "quot") {
            out += '"';
        } else if (name == "apos") {
            out += '\'';
        } else if (name == "nbsp") {
            utf8::append(out, 0xA0);
        } else if (name.starts_with("#")) {
            const bool hex = name.starts_with("#x");
            // The pattern allows at most seven decimal or six hexadecimal digits, so the value
            // fits and stoul cannot overflow. "&#x41;" is read in base 16 and gives "A".
            const unsigned long code = std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
            // Surrogates and values above 0x10FFFF are not characters, so the replacement
            // character stands in for them.
            const bool scalar = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
            utf8::append(out, scalar ? static_cast<char32_t>(code) : U'\uFFFD');
        } else {
            // An entity with a name not listed here is kept as written.
            out += match[0].str();
        }
        from = match[0].second;
    }
    // Adds what follows the last entity, or the whole text when there were only tags.
    out.append(from, text.cend());
    return {out, true};
}

std::string rect_of(const Json& entry) {
    // An entry without a place, such as the empty object passed for a window title, gives an empty
    // string. One that has "x" must also have "y", "w" and "h", because reading a missing key of a
    // const JSON object is not allowed.
    if (!entry.contains("x")) return {};
    auto number = [&](const char* key) {
        const Json& value = entry[key];
        return value.is_number() ? number_text(value) : value.dump();
    };
    // Written as position and then size, for example "10,20 300x40".
    return number("x") + "," + number("y") + " " + number("w") + "x" + number("h");
}

// A text passes when a row or the scenario's data knows it, either as shown or in its plain form.
// Rich text gets the second try only after the first fails.
std::vector<Finding> unknown_texts(const std::string& scenario, const RunOutput& run, const KnownTexts& known,
                                   const std::set<std::string>& dynamic) {
    std::vector<Finding> out;
    // One line per unknown text and run: its first place, and how many more it has (a button's
    // label is also its accessible name).
    std::map<std::string, std::pair<size_t, size_t>> reported;  // text -> (finding, more places)
    auto is_known = [&](const std::string& text) { return known.known(text) || dynamic.contains(text); };
    auto check = [&](const std::string& text, const Json& entry, const std::string& kind) {
        // A text of spaces shows nothing.
        if (blank(text)) return;
        if (is_known(text)) return;
        // A text already reported only raises its count, so the rule gives one finding per text.
        if (const auto seen = reported.find(text); seen != reported.end()) {
            ++seen->second.second;
            return;
        }
        const auto compared = compared_text(text);
        if (compared.rich && is_known(compared.text)) return;
        std::string detail = kind;
        if (compared.rich) detail += ", rich text read as " + quoted(compared.text);
        if (const std::string hint = known.hint(compared.text); !hint.empty()) detail += ", " + hint;
        // The index is taken before the finding is appended, so it points to the entry added on
        // the next line.
        reported[text] = {out.size(), 0};
        out.push_back({scenario, run.spec.name(), "unknown text", text, rect_of(entry), detail});
    };
    // The order decides which place is reported first: shown texts, then the title, then
    // accessible names.
    for (const auto& entry : run.texts) check(entry.value("text", ""), entry, "shown text");
    check(run.title, Json::object(), "window title");
    for (const auto& node : run.a11y) check(node.value("name", ""), node, "accessible name of a " + node.value("role", "node"));
    for (const auto& [text, place] : reported) {
        // The counts are complete only now, so the number is added to findings that already exist.
        // A text seen three times gets ", and 2 more places".
        if (place.second > 0) out[place.first].detail += ", and " + std::to_string(place.second) + " more places";
    }
    return out;
}

// Reports a shortened text only when it belongs to a row, so text from outside the tables may be
// shortened. The rows are compared whatever their state, and all the ones that match are named.
std::vector<Finding> truncated_texts(const std::string& scenario, const RunOutput& run,
                                     const std::vector<FixedTextRow>& rows) {
    std::vector<Finding> out;
    const bool english = run.spec.english();
    for (const auto& entry : run.texts) {
        if (!entry.value("truncated", false)) continue;
        const std::string text = entry.value("text", "");
        const std::string plain = compared_text(text).text;
        std::vector<const FixedTextRow*> owners;
        for (const auto& row : rows) {
            const std::string& own = row.text(english);
            const bool matches = row.source == Source::pattern ? TextPattern(own).matches(plain) : own == plain;
            if (matches) owners.push_back(&row);
        }
        if (owners.empty()) continue;
        std::string where;
        for (const auto* row : owners) where += (where.empty() ? "" : ", ") + row->where();
        out.push_back({scenario, run.spec.name(), "truncated text", text, rect_of(entry), "row " + where});
    }
    return out;
}

// An entry with an empty "cut" was not cut. The value "clip" means the shape lies outside the clip
// of the item in "by"; any other value is reported as lying under that item.
std::vector<Finding> cut_shapes(const std::string& scenario, const RunOutput& run) {
    std::vector<Finding> out;
    for (const auto& entry : run.shapes) {
        const std::string cut = entry.value("cut", "");
        if (cut.empty()) continue;
        const std::string by = entry.value("by", "");
        const std::string detail = cut == "clip" ? "outside the clip of " + by : "under " + by;
        out.push_back({scenario, run.spec.name(), "cut " + entry.value("shape", std::string("shape")),
                       entry.value("item", ""), rect_of(entry), detail});
    }
    return out;
}

// A row is met when its text in the run's language equals one whole shown string, or its pattern
// matches one. The strings include the title and the accessible names, so a text that is only a
// name counts too.
bool row_met(const FixedTextRow& row, const RunOutput& run) {
    const auto shown = shown_strings(run);
    const std::string& text = row.text(run.spec.english());
    if (row.source == Source::pattern) {
        const TextPattern pattern(text);
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return pattern.matches(s); });
    }
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

std::vector<Finding> missing_texts(const std::string& scenario, const RunOutput& run,
                                   const std::vector<FixedTextRow>& rows, const std::vector<std::string>& states) {
    std::vector<Finding> out;
    for (const auto& row : rows) {
        // A row is expected only when it is marked as shown and its state is one that the run
        // claims to reach.
        if (!row.shown || std::find(states.begin(), states.end(), row.state) == states.end()) continue;
        if (row_met(row, run)) continue;
        out.push_back({scenario, run.spec.name(), "missing text", row.text(run.spec.english()), "",
                       row.where() + ", state \"" + row.state + "\""});
    }
    return out;
}

std::vector<Finding> theme_differences(const std::string& scenario, const RunOutput& light, const RunOutput& dark) {
    std::vector<Finding> out;
    // The run is named without a single theme, because the finding is about the pair: "zh step=0
    // light/dark".
    const std::string run = light.spec.lang + (light.spec.each ? " " + light.spec.each->first + "=" + light.spec.each->second.dump() : "") +
                            " light/dark";
    list_differences(scenario, run, "theme difference in texts", plain_texts(light.texts), plain_texts(dark.texts), "light",
                     "dark", out);
    // Nodes are cut down to their faces first, so a difference in any other field is not reported.
    list_differences(scenario, run, "theme difference in accessible nodes", node_faces(light.a11y), node_faces(dark.a11y),
                     "light", "dark", out);
    title_difference(scenario, run, "theme difference in window title", light, dark, "light", "dark", out);
    return out;
}

std::vector<Finding> unnamed_controls(const std::string& scenario, const RunOutput& run) {
    std::vector<Finding> out;
    for (const auto& node : run.a11y) {
        const std::string role = node.value("role", "");
        // Only these three roles must have a name. Nodes of other roles are passed over.
        if (role != "button" && role != "combo box" && role != "radio button") continue;
        if (!node.value("name", "").empty()) continue;
        out.push_back({scenario, run.spec.name(), "unnamed " + role, "", rect_of(node), ""});
    }
    return out;
}

// Stops at the first character in one of the ranges. Punctuation counts as well, so "。" alone is
// enough, while "·" and "→" lie outside them. The loop has no step of its own and depends on
// decode_at to move the position forward.
bool has_chinese(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = utf8::decode_at(text, at);
        if ((c >= 0x3000 && c <= 0x303F) ||  // CJK symbols and punctuation
            (c >= 0x3400 && c <= 0x4DBF) ||  // ideographs, extension A
            (c >= 0x4E00 && c <= 0x9FFF) ||  // unified ideographs
            (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
            (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
            (c >= 0x20000 && c <= 0x3134F)) {  // ideographs, extensions B to G
            return true;
        }
    }
    return false;
}

// Finds Chinese characters left in an English run after the user's own data is taken out. own_data
// is removed wherever it occurs in a text, while own_names excuses a text only when the whole of
// it is such a name.
std::vector<Finding> chinese_in_english(const std::string& scenario, const RunOutput& run,
                                        const std::vector<std::string>& own_data,
                                        const std::set<std::string>& own_names) {
    std::vector<Finding> out;
    if (!run.spec.english()) return out;
    std::set<std::string> reported;
    auto check = [&](const std::string& text, const Json& entry, const std::string& kind) {
        if (!has_chinese(text) || reported.contains(text) || own_names.contains(text)) return;
        std::string rest = text;
        for (const std::string& own : own_data) {
            // An empty entry must be skipped: it would be found at once, erase nothing, and be
            // found again without end.
            if (own.empty()) continue;
            for (auto at = rest.find(own); at != std::string::npos; at = rest.find(own, at)) rest.erase(at, own.size());
        }
        // The test looks at the remainder, but the finding reports the full text, so a reader can
        // recognise it in the window.
        if (!has_chinese(rest)) return;
        reported.insert(text);
        out.push_back({scenario, run.spec.name(), "Chinese in the English interface", text, rect_of(entry), kind});
    };
    for (const auto& entry : run.texts) check(entry.value("text", ""), entry, "shown text");
    check(run.title, Json::object(), "window title");
    for (const auto& node : run.a11y) check(node.value("name", ""), node, "accessible name of a " + node.value("role", "node"));
    return out;
}

// Finds texts of the tables that appear in the wrong language. Unlike chinese_in_english it also
// works for Chinese runs, because it compares with the rows and not with character ranges.
std::vector<Finding> other_language_texts(const std::string& scenario, const RunOutput& run,
                                          const std::vector<FixedTextRow>& rows) {
    const bool english = run.spec.english();
    const KnownTexts own(rows, english);
    std::set<std::string> other;
    for (const auto& row : rows) {
        // Constant rows have the same text in both languages, so showing one says nothing about
        // the language. Patterns are left out because the set below holds exact texts.
        if (row.source == Source::pattern || row.source == Source::constant) continue;
        const std::string& text = row.text(!english);
        if (!text.empty() && text != row.text(english)) other.insert(text);
    }
    const std::string what = english ? "Chinese fixed text in the English interface" : "English fixed text in the Chinese interface";
    std::vector<Finding> out;
    std::set<std::string> reported;
    auto check = [&](const std::string& shown, const Json& entry, const std::string& kind) {
        const std::string text = compared_text(shown).text;
        // A text may be the other language of one row and still be correct in this run through
        // another row or a pattern, so texts known in the run's own language are excused.
        if (!other.contains(text) || own.known(text) || reported.contains(text)) return;
        reported.insert(text);
        out.push_back({scenario, run.spec.name(), what, text, rect_of(entry), kind});
    };
    for (const auto& entry : run.texts) check(entry.value("text", ""), entry, "shown text");
    check(run.title, Json::object(), "window title");
    for (const auto& node : run.a11y) check(node.value("name", ""), node, "accessible name of a " + node.value("role", "node"));
    return out;
}

std::vector<Finding> listed_devices_shown_disconnected(const std::string& scenario, const RunOutput& run,
                                                       const std::vector<std::string>& listed) {
    std::vector<Finding> out;
    auto check = [&](const std::string& text, const Json& entry, const std::string& kind) {
        // Both markers are tried in any run, whatever its language. With "Mic A" in the list,
        // "Device disconnected · Mic A" is reported, since the window calls a present device
        // missing.
        for (const std::string_view marker : {std::string_view("设备未连接 · "), std::string_view("Device disconnected · ")}) {
            const auto at = text.find(marker);
            if (at == std::string::npos) continue;
            // What follows the marker, without the spaces around it, must equal a listed name in
            // full.
            const std::string device = trimmed(text.substr(at + marker.size()));
            if (std::find(listed.begin(), listed.end(), device) == listed.end()) continue;
            out.push_back({scenario, run.spec.name(), "listed device shown disconnected", text, rect_of(entry),
                           kind + ", the sound system lists " + quoted(device)});
        }
    };
    for (const auto& entry : run.texts) check(entry.value("text", ""), entry, "shown text");
    for (const auto& node : run.a11y) check(node.value("name", ""), node, "accessible name of a " + node.value("role", "node"));
    return out;
}

std::vector<Finding> index_language_differences(const std::string& scenario, const RunOutput& chinese,
                                                const RunOutput& index) {
    std::vector<Finding> out;
    const std::string run = "zh/" + index.spec.lang + " " + index.spec.theme +
                            (index.spec.each ? " " + index.spec.each->first + "=" + index.spec.each->second.dump() : "");
    const std::string what = "language index " + index.spec.lang + " differs from zh";
    // The bytes are compared first. Only when they differ are the entries examined to say where.
    if (chinese.texts_file != index.texts_file) {
        list_differences(scenario, run, what, chinese.texts, index.texts, "zh", index.spec.lang, out);
        // Two files can differ in spacing or key order and still parse to equal lists, and then no
        // entry is reported. This test must come before the title check, which could add a finding
        // and hide that case.
        if (out.empty()) out.push_back({scenario, run, what, "", "", "texts.json differs in its bytes"});
    }
    title_difference(scenario, run, what + " in window title", chinese, index, "zh", index.spec.lang, out);
    return out;
}

// An exit code of zero gives no finding, whatever the run wrote to its error output.
std::vector<Finding> run_failures(const std::string& scenario, const RunOutput& run) {
    if (run.exit_code == 0) return {};
    std::string first_lines;
    std::istringstream in(run.error_output);
    int count = 0;
    // At most five lines are kept. A skipped line does not use up one of the five, because the
    // count goes up only when a line is added.
    for (std::string line; std::getline(in, line) && count < 5;) {
        // The toolkit's note about the missing runtime folder says nothing of the run.
        if (line.starts_with("QStandardPaths:")) continue;
        // The count is still zero for the first line, so the separator appears only between lines,
        // as in "exit code 3: first | second".
        first_lines += (count++ ? " | " : "") + line;
    }
    return {{scenario, run.spec.name(), "run failed", "", "", "exit code " + std::to_string(run.exit_code) + ": " + first_lines}};
}

// One flag per row and language, held at the same index as the row, so the rows must keep their
// order between calls.
Coverage::Coverage(const std::vector<FixedTextRow>& rows)
    : rows_(rows), met_zh_(rows.size(), false), met_en_(rows.size(), false) {}

void Coverage::add(const RunOutput& run) {
    const auto shown = shown_strings(run);
    const std::set<std::string> shown_set(shown.begin(), shown.end());
    const bool english = run.spec.english();
    // This has to be a reference, because the flags set below must last from one run to the next.
    auto& met = english ? met_en_ : met_zh_;
    for (size_t i = 0; i < rows_.size(); ++i) {
        // A row met in an earlier run stays met and is not searched for again.
        if (met[i]) continue;
        const FixedTextRow& row = rows_[i];
        const std::string& text = row.text(english);
        if (row.source == Source::pattern) {
            const TextPattern pattern(text);
            met[i] = std::any_of(shown.begin(), shown.end(), [&](const std::string& s) { return pattern.matches(s); });
        } else {
            met[i] = shown_set.contains(text);
        }
    }
    for (const auto& loader : run.loaders) {
        const std::string name = loader.value("name", "");
        // The test must come before the next line, since indexing the map adds the name. The
        // separate list keeps the names in the order in which they were first seen.
        if (!loaders_.contains(name)) loader_order_.push_back(name);
        // A new name starts as false, and one active run is enough to keep it true from then on.
        loaders_[name] = loaders_[name] || loader.value("active", false);
    }
}

std::vector<std::string> Coverage::unmet_rows() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const FixedTextRow& row = rows_[i];
        // A row has to be met in both languages. One seen only in Chinese is still listed, with
        // just its English text.
        if (!row.shown || (met_zh_[i] && met_en_[i])) continue;
        std::string line = row.where() + " [" + row.state + "]";
        if (!met_zh_[i]) line += " zh " + quoted(row.zh);
        if (!met_en_[i]) line += " en " + quoted(row.en);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Coverage::inactive_loaders(const std::set<std::string>& exempt) const {
    // Without this entry, runs that listed no loaders would give an empty result, which would read
    // as if all of them had been active.
    if (loader_order_.empty()) return {"(no run listed the window's children)"};
    std::vector<std::string> out;
    for (const auto& name : loader_order_) {
        // Exempt names are left out here, at the end, so the gathered record does not depend on
        // the exemptions.
        if (!loaders_.at(name) && !exempt.contains(name)) out.push_back(name);
    }
    return out;
}

}  // namespace orvane::ui::walk
