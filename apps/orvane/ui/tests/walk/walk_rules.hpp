// The UI walk's rules: what one run of orvane-ui-shot showed (texts.json, a11y.json,
// shapes.json, loaders.json, window.json) compared with the fixed-text tables and the scenario's
// dynamic values. The program's journeys read texts.json, a11y.json and shapes.json from the real
// window (the test control channel's dump) and apply the rules that need no scenario: rules 4,
// 6, 7, 8, 9 and 10.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixed_text_table.hpp"

namespace orvane::ui::walk {

using Json = nlohmann::ordered_json;

// One run of a scenario: the language ("zh", "en" or "2", the numeric language index), the theme
// and, in a scenario with "each", the run's value.
struct RunSpec {
    std::string lang = "zh";
    std::string theme = "light";
    std::optional<std::pair<std::string, Json>> each;

    bool english() const { return lang == "en"; }
    // "zh light", "en dark onboarding_step=2".
    std::string name() const;
    // The "each" value as a state word ("2", "signed out").
    std::string each_word() const;
};

// What a run wrote.
struct RunOutput {
    RunSpec spec;
    int exit_code = 0;
    std::string error_output;
    std::string texts_file;  // texts.json byte for byte
    Json texts = Json::array();
    Json a11y = Json::array();
    Json loaders = Json::array();
    Json shapes = Json::array();  // shapes.json: the shown highlights and rings
    // The window's title: a shown text of the run like those of texts.json, without a place.
    std::string title;
};

// Reads a run's files from `out` (texts.json kept byte for byte); a missing or malformed file
// reads as empty.
void read_run_files(const std::filesystem::path& out, RunOutput& run);

// One walk scenario (a file of shots/walk, such as "session-header-connecting.json").
struct Scenario {
    std::string name;  // the file name without ".json"
    Json json;

    // The runs the walk makes: zh and en in light and dark, and "2" in light, for each value
    // of "each" (or once without it).
    std::vector<RunSpec> runs() const;
    // The state names the run shows, "{each}" replaced by the run's value.
    std::vector<std::string> states(const RunSpec& run) const;
    // The texts the application writes in this run: the "dynamic" list, every text and number
    // the scenario sets (window and component properties, list entries, replies, typed and set
    // values, call arguments, the run's "each" value), each also through the runtime text
    // localizer in the run's language.
    std::set<std::string> dynamic_texts(const RunSpec& run) const;
};

// One finding: which scenario and run, what is wrong, the text and where it is shown.
struct Finding {
    std::string scenario;
    std::string run;
    std::string what;  // "unknown text", "missing text", ...
    std::string text;
    std::string rect;  // "x,y wxh" in window coordinates; empty when the text is not shown
    std::string detail;

    std::string display() const;
};

// The table's texts for one language: `constant` rows and the language's column of the others.
class KnownTexts {
public:
    KnownTexts(const std::vector<FixedTextRow>& rows, bool english);
    bool known(const std::string& text) const;
    // A row whose text contains `text` as a piece, or whose texts `text` joins: a hint for an
    // unknown text ("a piece of ...", "joins ...").
    std::string hint(const std::string& text) const;

private:
    std::set<std::string> exact_;
    std::vector<std::pair<TextPattern, const FixedTextRow*>> patterns_;
    std::vector<const FixedTextRow*> rows_;
    bool english_;
};

// A shown text as the rules compare it: the displayed text, or, for rich text, its plain text
// (tags removed, entities and <br> turned into characters). `rich` tells which.
struct ComparedText {
    std::string text;
    bool rich = false;
};
ComparedText compared_text(const std::string& shown);

// "x,y wxh" of a texts.json or a11y.json entry.
std::string rect_of(const Json& entry);

// Rule 1: every shown text, the window title and every non-empty accessible name is known or
// dynamic.
std::vector<Finding> unknown_texts(const std::string& scenario, const RunOutput& run, const KnownTexts& known,
                                   const std::set<std::string>& dynamic);

// Rule 2: every shown row of a listed state is met.
std::vector<Finding> missing_texts(const std::string& scenario, const RunOutput& run,
                                   const std::vector<FixedTextRow>& rows, const std::vector<std::string>& states);

// Rule 3: the same texts and window title, and the same accessible roles, names and rectangles,
// in both themes.
std::vector<Finding> theme_differences(const std::string& scenario, const RunOutput& light, const RunOutput& dark);

// Rule 4: every button, combo box and radio button has a name.
std::vector<Finding> unnamed_controls(const std::string& scenario, const RunOutput& run);

// Whether the text holds a Chinese character: a CJK ideograph, CJK punctuation or a full-width
// form ("，", "（").
bool has_chinese(std::string_view text);

// Rule 6: an English run shows no Chinese in its texts, window title and accessible names, but
// in the user's own data (`own_data`: names, archived session labels), which are shown as they
// were written, and in the whole texts of `own_names` (a language offered by its own name, as
// the language switch offers "中"). A text counts as the user's where the Chinese is inside one of
// the pieces of `own_data`.
std::vector<Finding> chinese_in_english(const std::string& scenario, const RunOutput& run,
                                        const std::vector<std::string>& own_data,
                                        const std::set<std::string>& own_names = {});

// Rule 9: a run shows no fixed text of the other language: no shown text, window title or
// accessible name that is a whole text of a table row in the other language only (not a text of
// this language too: "EN" is the Chinese interface's own name for the switch). A page that keeps
// its texts when the interface language changes shows such a mixed window. Pattern and constant
// rows, and texts of no row (the user's own data, device names), are not judged.
std::vector<Finding> other_language_texts(const std::string& scenario, const RunOutput& run,
                                          const std::vector<FixedTextRow>& rows);

// Rule 7: no text or accessible name says a device is disconnected ("设备未连接 · <device>",
// "Device disconnected · <device>") while `listed` (the ids and descriptions of the devices the
// sound system has) holds that device.
std::vector<Finding> listed_devices_shown_disconnected(const std::string& scenario, const RunOutput& run,
                                                       const std::vector<std::string>& listed);

// Rule 8: no text of the tables shows cut (elided, or clipped at a side: texts.json marks it
// `truncated`), a fixed text or a pattern row's match (a text the program composes) alike; no row
// may allow it. Texts of no row (the user's own data) are not judged. The walk runs at the
// window's default size.
std::vector<Finding> truncated_texts(const std::string& scenario, const RunOutput& run,
                                     const std::vector<FixedTextRow>& rows);

// Rule 10: no highlight, focus ring or selection box shows cut: none lies partly outside a
// clipping parent (shapes.json marks it "cut": "clip") or partly under an opaque item of another
// widget ("cut": "cover"). Judged in every run, both themes and both languages.
std::vector<Finding> cut_shapes(const std::string& scenario, const RunOutput& run);

// The numeric language index shows the Chinese texts byte for byte, and the Chinese title.
std::vector<Finding> index_language_differences(const std::string& scenario, const RunOutput& chinese,
                                                const RunOutput& index);

// The run ended as it should (exit code 0: no bad scenario, no QML error or warning).
std::vector<Finding> run_failures(const std::string& scenario, const RunOutput& run);

// Whether a row is met in a run's texts, window title and accessible names.
bool row_met(const FixedTextRow& row, const RunOutput& run);

// Rule 5: which shown rows were met in a Chinese and in an English run, and which of the
// window's conditional children were active in some run.
class Coverage {
public:
    explicit Coverage(const std::vector<FixedTextRow>& rows);
    void add(const RunOutput& run);
    // Rows with `shown` yes not met in some language: "file:line zh|en "text"".
    std::vector<std::string> unmet_rows() const;
    // Children never active, besides `exempt`.
    std::vector<std::string> inactive_loaders(const std::set<std::string>& exempt) const;

private:
    const std::vector<FixedTextRow>& rows_;
    std::vector<bool> met_zh_;
    std::vector<bool> met_en_;
    std::map<std::string, bool> loaders_;  // name -> active in some run
    std::vector<std::string> loader_order_;
};

}  // namespace orvane::ui::walk
