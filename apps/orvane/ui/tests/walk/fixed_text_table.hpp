// The fixed-text tables of the UI walk (tests/fixed_texts/*.tsv): loading, the format check and
// the whole-text matchers of pattern rows. The format is described in tests/fixed_texts/README.md.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui::walk {

enum class Source { index, english_ui, constant, pattern };

// A pattern row's text: literal pieces and holes, "{n}" a number, "{text}" any non-empty text.
// It matches a whole text only.
class TextPattern {
public:
    explicit TextPattern(std::string_view pattern);
    bool matches(std::string_view text) const;
    bool has_holes() const;

private:
    enum class Kind { literal, number, any };
    struct Piece {
        Kind kind;
        std::string literal;
    };
    bool match_from(size_t piece, std::string_view rest) const;
    std::vector<Piece> pieces_;
};

// Whether `text` is a number as a "{n}" hole takes it: ASCII digits, optionally signed, with
// "." or "," between digit groups ("12", "-3", "1,234.5").
bool is_number_text(std::string_view text);

struct FixedTextRow {
    std::string file;  // the table's file name, such as "session_page.tsv"
    int line = 0;      // 1-based line number in that file
    std::string component;
    std::string zh;
    std::string en;
    Source source = Source::index;
    std::string state;
    bool shown = true;
    std::string never_reason;  // the reason after "never:" when not shown
    bool a11y_name = false;    // the text is only an accessible name

    // The row's text in a run's language ("en" for English, else Chinese).
    const std::string& text(bool english) const { return english ? en : zh; }
    // Where the row was read, "session_page.tsv:14".
    std::string where() const;
};

// One malformed line: "file:line: what is wrong".
struct FormatProblem {
    std::string file;
    int line = 0;
    std::string message;
    std::string display() const;
};

struct FixedTextTable {
    std::vector<FixedTextRow> rows;
    std::vector<FormatProblem> problems;
};

// The exact first line of every table.
inline constexpr std::string_view kTableHeader = "component\tzh\ten\tsource\tstate\tshown\ta11y";

// Parses one table's contents; `file` names it in rows and problems. Malformed lines give a
// problem each and no row.
FixedTextTable parse_fixed_text_table(std::string_view contents, const std::string& file);

// Every *.tsv of `folder`, in file name order; a missing folder gives no rows. Rows repeated in
// one or several files are problems too.
FixedTextTable load_fixed_text_tables(const std::filesystem::path& folder);

// A file's bytes (empty when it cannot be read).
std::string read_whole_file(const std::filesystem::path& path);

// The regular files of `folder` whose name ends in `extension` (".tsv"), sorted by name; none
// when the folder is missing.
std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder, std::string_view extension);

// Undoes the field escapes "\n", "\t" and "\\"; nothing when another escape or a lone "\" ends it.
std::optional<std::string> unescape_field(std::string_view field);

}  // namespace orvane::ui::walk
