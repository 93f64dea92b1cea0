/*
 * Reads tab-separated text tables into rows and matches shown texts against rows that have holes.
 * load_fixed_text_tables passes each .tsv file of a folder through read_whole_file and
 * parse_fixed_text_table, then looks for repeats across the joined rows. Bad input does not stop
 * the work: a faulty line becomes a FormatProblem, and reading goes on with the next one.
 * TextPattern stands apart from the parser but looks for the same hole spellings, so what the
 * parser accepts as a hole is what the matcher treats as one.
 */
#include "fixed_text_table.hpp"

#include "orvane/core/utf8.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <tuple>

namespace orvane::ui::walk {
namespace {

constexpr std::string_view kNumberHole = "{n}";
constexpr std::string_view kTextHole = "{text}";

// Empty fields are kept, so "a<TAB><TAB>b" gives three fields and a trailing tab gives an empty
// last one; the field count check relies on this. The views point into the line's own storage and
// must not outlive it.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

bool contains_hole(std::string_view text) {
    return text.find(kNumberHole) != std::string_view::npos || text.find(kTextHole) != std::string_view::npos;
}

// The comparison is exact, so "Index" gives nothing and the parser reports it.
std::optional<Source> source_of(std::string_view name) {
    if (name == "index") return Source::index;
    if (name == "english_ui") return Source::english_ui;
    if (name == "constant") return Source::constant;
    if (name == "pattern") return Source::pattern;
    return std::nullopt;
}

bool surrounded_by_space(std::string_view text) {
    return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

// Decodes left to right into a new string. Nothing and an empty string are different results:
// nothing means a bad escape, while an empty string is a correctly read empty field.
std::optional<std::string> unescape_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // A backslash as the last character has nothing to escape. This test also keeps the read
        // of the next character inside the field.
        if (i + 1 >= field.size()) return std::nullopt;
        // Moving past the escaped character here stops it from being read again. An escaped
        // backslash followed by "n" therefore gives a backslash and the letter n, not a line
        // break.
        const char next = field[++i];
        if (next == 'n') {
            out += '\n';
        } else if (next == 't') {
            out += '\t';
        } else if (next == '\\') {
            out += '\\';
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// digit_before says whether the last character was a digit, and a separator clears it. In
// "1,234.5" each separator has a digit before it and more text after it, so the result is true.
// "1,,2" fails at the second comma, "1." fails because nothing follows the point, and a sign alone
// fails the length test. The size of digit groups is not checked.
bool is_number_text(std::string_view text) {
    size_t i = 0;
    if (text.starts_with("-") || text.starts_with("+")) i = 1;
    if (i >= text.size()) return false;
    bool digit_before = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit_before = true;
        } else if ((c == '.' || c == ',') && digit_before && i + 1 < text.size()) {
            digit_before = false;
        } else {
            return false;
        }
    }
    return digit_before;
}

// Cuts the pattern into pieces once, so that matches can be called many times. Characters outside
// a hole gather in one literal, which is stored when a hole or the end is reached: "a {n} b"
// becomes the literal "a ", a number hole and the literal " b". A brace that starts neither hole
// is ordinary text.
TextPattern::TextPattern(std::string_view pattern) {
    std::string literal;
    size_t i = 0;
    while (i < pattern.size()) {
        const std::string_view rest = pattern.substr(i);
        const bool number = rest.starts_with(kNumberHole);
        if (number || rest.starts_with(kTextHole)) {
            if (!literal.empty()) pieces_.push_back({Kind::literal, std::move(literal)});
            // The moved-from string is valid but its contents are unspecified, so it is cleared
            // before the next literal is gathered.
            literal.clear();
            pieces_.push_back({number ? Kind::number : Kind::any, {}});
            i += number ? kNumberHole.size() : kTextHole.size();
        } else {
            literal += pattern[i++];
        }
    }
    if (!literal.empty()) pieces_.push_back({Kind::literal, std::move(literal)});
}

bool TextPattern::has_holes() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& piece) { return piece.kind != Kind::literal; });
}

bool TextPattern::matches(std::string_view text) const { return match_from(0, text); }

// Matches the pieces from index onwards against rest, going back to a longer hole when the
// remainder fails. For "{text}（{n}）" and "麦克风（2）（3）", the text hole first stops before "（2）", but
// "（3）" is then left over. It grows until it holds "麦克风（2）", and the remaining pieces take "（3）".
bool TextPattern::match_from(size_t index, std::string_view rest) const {
    // With no pieces left the text must be used up too, which is what makes this a match of the
    // whole text.
    if (index == pieces_.size()) return rest.empty();
    const Piece& piece = pieces_[index];
    if (piece.kind == Kind::literal) {
        return rest.starts_with(piece.literal) && match_from(index + 1, rest.substr(piece.literal.size()));
    }
    // A hole takes at least one byte; try every end, shortest first.
    for (size_t length = 1; length <= rest.size(); ++length) {
        const std::string_view taken = rest.substr(0, length);
        // A length that is not yet a number does not end the search, because a longer one may be:
        // "-" fails but "-3" passes, and "1." fails but "1.5" passes.
        if (piece.kind == Kind::number && !is_number_text(taken)) continue;
        if (match_from(index + 1, rest.substr(length))) return true;
    }
    return false;
}

std::string read_whole_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are on disk, so the parser can see and report a carriage
    // return.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::filesystem::path> files_with_extension(const std::filesystem::path& folder, std::string_view extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
    }
    // Directory iteration has no set order. Sorting keeps the row order stable, and with it which
    // of two repeated rows is reported.
    std::sort(files.begin(), files.end());
    return files;
}

std::string FixedTextRow::where() const { return file + ":" + std::to_string(line); }

std::string FormatProblem::display() const { return file + ":" + std::to_string(line) + ": " + message; }

FixedTextTable parse_fixed_text_table(std::string_view contents, const std::string& file) {
    // regex_match needs the whole state to fit, so an empty state, capitals, a double space and a
    // space at either end all fail.
    static const std::regex state_words(R"([a-z0-9][a-z0-9-]*( [a-z0-9][a-z0-9-]*)*)");
    FixedTextTable table;
    auto problem = [&](int line, std::string message) { table.problems.push_back({file, line, std::move(message)}); };
    if (contents.empty()) {
        problem(1, "the file is empty; the first line is the header");
        return table;
    }
    int number = 0;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        // A last line without a line end is still read. When the file does end with one, start
        // equals the size afterwards and no extra empty line is counted.
        if (end == std::string_view::npos) end = contents.size();
        const std::string_view line = contents.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!utf8::is_valid(line)) {
            problem(number, "not valid UTF-8");
            continue;
        }
        if (line.find('\r') != std::string_view::npos) {
            problem(number, "carriage return (the tables use LF line ends)");
            continue;
        }
        // The first line is used up as the header even when it is wrong. The lines after it are
        // still parsed, so one run reports their faults as well.
        if (number == 1) {
            if (line.starts_with("\xEF\xBB\xBF")) {
                problem(number, "byte order mark before the header");
            } else if (line != kTableHeader) {
                problem(number, "the first line is not the header \"component<TAB>zh<TAB>en<TAB>source<TAB>state<TAB>shown<TAB>a11y\"");
            }
            continue;
        }
        if (line.empty() || line.starts_with("#")) continue;
        if (line.find_first_not_of(' ') == std::string_view::npos) {
            problem(number, "a line of spaces (leave empty lines empty)");
            continue;
        }
        const auto fields = split_tabs(line);
        // The last field (a11y) may be left off when it is empty.
        if (fields.size() != 7 && fields.size() != 6) {
            problem(number, "has " + std::to_string(fields.size()) + " fields, a row has 7 separated by one tab each");
            continue;
        }
        FixedTextRow row;
        row.file = file;
        row.line = number;
        // Faults are gathered for the whole line and joined with "; ", so a line with three faults
        // gives one problem that names all three.
        std::vector<std::string> errors;
        row.component = std::string(fields[0]);
        if (row.component.empty()) errors.push_back("component is empty");
        if (surrounded_by_space(row.component)) errors.push_back("component begins or ends with a space");
        // A field with a bad escape leaves its row text empty. The checks below look at the
        // optional first, so such a field is not also reported as empty.
        const auto zh = unescape_field(fields[1]);
        const auto en = unescape_field(fields[2]);
        if (!zh) errors.push_back("zh has an escape other than \\n, \\t or \\\\");
        if (!en) errors.push_back("en has an escape other than \\n, \\t or \\\\");
        if (zh && zh->empty()) errors.push_back("zh is empty");
        if (en && en->empty()) errors.push_back("en is empty");
        if (zh) row.zh = *zh;
        if (en) row.en = *en;
        const auto source = source_of(fields[3]);
        if (!source) {
            errors.push_back("source \"" + std::string(fields[3]) + "\" is not index, english_ui, constant or pattern");
        } else {
            row.source = *source;
            // Holes are looked for after unescaping, and one in either language is enough to
            // count.
            const bool holes = contains_hole(row.zh) || contains_hole(row.en);
            if (*source == Source::pattern && !holes) errors.push_back("a pattern row without a {n} or {text} hole");
            if (*source != Source::pattern && holes) errors.push_back("a {n} or {text} hole in a row whose source is not pattern");
            if (*source == Source::constant && zh && en && *zh != *en) {
                errors.push_back("a constant row shows one text in both languages, but zh and en differ");
            }
        }
        row.state = std::string(fields[4]);
        if (!std::regex_match(row.state, state_words)) {
            errors.push_back("state \"" + row.state + "\" is not lower case words separated by one space");
        }
        const std::string_view shown = fields[5];
        if (shown == "yes") {
            row.shown = true;
        } else if (shown.starts_with("cut:")) {
            // No row allows its text to be cut at the default window size: a text of the program,
            // fixed or composed, is given the room it needs (a second line or the width).
            errors.push_back("shown \"cut:\" is refused: a text of the program is never cut at the default window "
                             "size; give it room (a second line or the width)");
        } else if (shown.starts_with("never:")) {
            row.shown = false;
            // Skips the six characters of "never:" and then the spaces, so "never: kept off"
            // stores "kept off", and "never:" followed only by spaces counts as having no reason.
            std::string_view reason = shown.substr(6);
            while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
            if (reason.empty()) errors.push_back("shown \"never:\" needs a reason");
            row.never_reason = std::string(reason);
        } else {
            errors.push_back("shown \"" + std::string(shown) + "\" is not yes or never: <reason>");
        }
        // With six fields this view is empty, the same as a seventh field with nothing in it.
        const std::string_view a11y = fields.size() == 7 ? fields[6] : std::string_view();
        if (a11y == "name") {
            row.a11y_name = true;
        } else if (!a11y.empty()) {
            errors.push_back("a11y \"" + std::string(a11y) + "\" is neither empty nor name");
        }
        if (!errors.empty()) {
            std::string message;
            for (const auto& error : errors) message += (message.empty() ? "" : "; ") + error;
            problem(number, message);
            continue;
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

FixedTextTable load_fixed_text_tables(const std::filesystem::path& folder) {
    FixedTextTable all;
    for (const auto& path : files_with_extension(folder, ".tsv")) {
        auto table = parse_fixed_text_table(read_whole_file(path), path.filename().string());
        // The rows are moved out of the table, while its problems are copied. Format problems
        // therefore come before the repeats that are added after this loop.
        all.rows.insert(all.rows.end(), std::make_move_iterator(table.rows.begin()), std::make_move_iterator(table.rows.end()));
        all.problems.insert(all.problems.end(), table.problems.begin(), table.problems.end());
    }
    // One text of one component in one state is one row, however many pages show it: a second
    // row of it, in the same file or another, is a problem.
    std::map<std::tuple<std::string, std::string, std::string, std::string, bool>, const FixedTextRow*> seen;
    // The map keeps pointers into all.rows, so that vector must not grow or be reordered during
    // this loop; only problems is added to. The source and shown fields are not part of the key,
    // so rows that differ just there still count as repeats. A repeated row is reported but stays
    // in the result.
    for (const auto& row : all.rows) {
        const auto key = std::make_tuple(row.component, row.zh, row.en, row.state, row.a11y_name);
        const auto [it, inserted] = seen.emplace(key, &row);
        if (!inserted) all.problems.push_back({row.file, row.line, "repeats the row at " + it->second->where()});
    }
    return all;
}

}  // namespace orvane::ui::walk
