/*
 * Runs text commands, one per line, against the main window, and turns property values into text
 * and back. A line is split into a verb and its arguments, and the verb's handler looks up the
 * property, callback or function by name and checks the arguments. Work on the window then goes
 * through the pump, which runs it on the UI thread and returns once it has finished or was
 * dropped. The two pumps differ in where the caller stands: one drives the loop itself, the other
 * posts from a second thread and waits. Printing and waiting share one text form of a value, so
 * what print shows is what wait compares.
 */
#include "orvane/ui/window_commands.hpp"

#include <charconv>
#include <cmath>
#include <future>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <fmt/format.h>

#include "window_access.hpp"

namespace orvane::ui {
namespace {

using namespace std::chrono_literals;

// The first word and the rest after one space.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    // Just one space is consumed, so "a  b" gives "a" and " b"; later spaces stay part of the
    // value. Both results are views into the input and live no longer than it does.
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

// The whole text must be one number that fits 64 bits: "12" and "+12" give 12, while "12a", "+"
// alone and an overflowing number give none.
std::optional<std::int64_t> parse_integer(std::string_view text) {
    std::int64_t value = 0;
    // std::from_chars accepts a minus sign but no plus sign, so the plus is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Unlike parse_integer this takes no leading plus: "1e3" gives 1000, "+1" gives none.
std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan", so finiteness is checked separately.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Zero is allowed and makes a wait that checks its condition without lingering; a negative number
// gives none.
std::optional<std::chrono::milliseconds> parse_millis(std::string_view text) {
    const auto value = parse_integer(text);
    if (!value || *value < 0) return std::nullopt;
    return std::chrono::milliseconds(*value);
}

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The phrases complete the error messages, as in "volume takes a number", so they carry their own
// article.
std::string_view type_name(PropType type) {
    switch (type) {
        case PropType::Bool: return "true or false";
        case PropType::Int: return "an integer";
        case PropType::Float:
        case PropType::Real: return "a number";
        case PropType::String: return "a text";
        case PropType::Model: return "a JSON array";
    }
    return "a value";
}

// Integers of different widths go through one 64-bit conversion, and an invalid variant falls to
// the default case and becomes JSON null.
QJsonValue json_of(const QVariant& cell) {
    switch (cell.typeId()) {
        case QMetaType::Bool: return cell.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt: return cell.toLongLong();
        case QMetaType::Double:
        case QMetaType::Float: return cell.toDouble();
        default: return QJsonValue::fromVariant(cell);
    }
}

// Writes the form that model_from_json reads: bare values for a one-role list, objects otherwise.
// A null list gives "[]", the same text as an empty one.
std::string model_json(const ListModel* model) {
    QJsonArray rows;
    if (model != nullptr) {
        for (const auto& row : model->rows()) {
            // The role name of a one-role list is not written, so reading the text back makes a
            // list with the default role of ListModel::make().
            if (model->roles().size() == 1) {
                rows.append(row.empty() ? QJsonValue() : json_of(row[0]));
                continue;
            }
            QJsonObject object;
            for (qsizetype role = 0; role < model->roles().size(); ++role) {
                // A row shorter than the role list is padded with null: roles a and b with the
                // single cell 1 give {"a":1,"b":null}.
                object.insert(model->roles()[role],
                              role < static_cast<qsizetype>(row.size()) ? json_of(row[role]) : QJsonValue());
            }
            rows.append(object);
        }
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

// A JSON array: plain values make a one-role list, objects a list with their keys as roles.
std::optional<std::shared_ptr<ListModel>> model_from_json(std::string_view text) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
    const QJsonArray rows = document.array();
    // The first row decides the shape of the whole list. An empty array has no first row and
    // becomes a list without rows in the plain form below.
    if (!rows.isEmpty() && rows.first().isObject()) {
        // Roles come from the first object only. A key that appears only in later rows is ignored,
        // and a key missing from a later row leaves an invalid variant in that cell.
        const QStringList roles = rows.first().toObject().keys();
        auto model = ListModel::make(roles);
        std::vector<ListModel::Row> cells;
        for (const auto& row : rows) {
            if (!row.isObject()) return std::nullopt;
            ListModel::Row out;
            for (const auto& role : roles) out.push_back(row.toObject().value(role).toVariant());
            cells.push_back(std::move(out));
        }
        model->set_rows(std::move(cells));
        return model;
    }
    auto model = ListModel::make();
    std::vector<ListModel::Row> cells;
    for (const auto& row : rows) {
        // Mixed rows are refused as a whole: [1, {"a":2}] gives none, not a list with one row.
        if (row.isObject() || row.isArray()) return std::nullopt;
        cells.push_back({row.toVariant()});
    }
    model->set_rows(std::move(cells));
    return model;
}

// The value of `text` for a property or argument of `type`; none when it does not read as one.
std::optional<QVariant> value_of(PropType type, std::string_view text) {
    switch (type) {
        case PropType::Bool:
            if (text == "true") return QVariant(true);
            if (text == "false") return QVariant(false);
            return std::nullopt;
        case PropType::Int: {
            const auto value = parse_integer(text);
            // The range is checked before the narrowing cast, so 2147483648 is refused instead of
            // wrapping to a negative number.
            if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
            return QVariant(static_cast<int>(*value));
        }
        case PropType::Float:
        case PropType::Real: {
            const auto value = parse_number(text);
            if (!value) return std::nullopt;
            return QVariant(*value);
        }
        case PropType::String:
            // Any text is valid here, including the empty one, so "set NAME" without a value
            // clears a text property.
            return QVariant(qtext(text));
        case PropType::Model:
            return std::nullopt;  // lists are handled by the caller, which keeps the list alive
    }
    return std::nullopt;
}

}  // namespace

// Reads the window directly, so it must run on the UI thread; print and wait both call it from
// inside the pump.
std::string format_property_value(const MainWindow& window, Prop prop) {
    const QVariant value = WindowAccess::read(window, prop);
    switch (property_info(prop).type) {
        case PropType::Bool: return value.toBool() ? "true" : "false";
        case PropType::Int: return std::to_string(value.toInt());
        case PropType::Float:
        // The number is written in its shortest exact form, not as it was typed: after setting
        // 0.50 this gives "0.5", and a wait for "0.50" would not match.
        case PropType::Real: return fmt::format("{}", value.toDouble());
        case PropType::String: return value.toString().toStdString();
        // The cast yields null when the property holds no list, which model_json writes as "[]".
        case PropType::Model: return model_json(qobject_cast<ListModel*>(value.value<QObject*>()));
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

bool ManualLoopPump::run_on_ui(const std::function<void()>& work) {
    // The work runs on the calling thread, so the caller must already be on the window's thread.
    work();
    return true;
}

bool ManualLoopPump::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return loop_.run_in_real_time_until(done, limit);
}

// Must be called from a thread other than the loop's own: the wait below blocks the caller, and a
// loop blocked in it could never reach the posted work.
bool PostingPump::run_on_ui(const std::function<void()>& work) {
    auto finished = std::make_shared<std::promise<void>>();
    auto ran = finished->get_future();
    // The work is referenced, not copied: this thread waits until it has run or was dropped.
    // Only the posted work holds the promise, so dropping it breaks the promise.
    const bool posted = loop_->post([&work, finished = std::move(finished)] {
        work();
        finished->set_value();
    });
    if (!posted) return false;
    // A loop that ends with the work still queued drops it, which breaks the promise.
    try {
        // Blocks until the work has run. Since run_on_ui does not return earlier, callers can let
        // their work capture local variables by reference.
        ran.get();
    } catch (const std::future_error&) {
        return false;
    }
    return true;
}

// Polls the condition on the UI thread and sleeps on the calling one, so the UI stays free between
// checks. False means either that the time ran out or that the loop has ended.
bool PostingPump::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool held = false;
        // The condition is tested before the deadline, so it is checked at least once even with a
        // limit of zero.
        if (!run_on_ui([&] { held = done(); })) return false;
        if (held) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The nap is cut to the time left: a limit of 50 ms gives naps of about 20, 20 and 10 ms.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(20ms, deadline - now));
    }
}

// ---------------------------------------------------------------------------------------------

WindowCommandInterpreter::WindowCommandInterpreter(std::shared_ptr<MainWindow> window, CommandPump& pump)
    : window_(std::move(window)), pump_(pump) {
    // The handlers capture this, so the interpreter must stay at its address while they can be
    // called.
    verbs_.emplace("set", [this](std::string_view a) { return set(a); });
    verbs_.emplace("invoke", [this](std::string_view a) { return invoke(a); });
    verbs_.emplace("call", [this](std::string_view a) { return call(a); });
    verbs_.emplace("print", [this](std::string_view a) { return print(a); });
    verbs_.emplace("wait", [this](std::string_view a) { return wait(a); });
    verbs_.emplace("sleep", [this](std::string_view a) { return sleep(a); });
    verbs_.emplace("unhandled", [this](std::string_view a) { return unhandled(a); });
}

// Assigning through the index replaces a verb of the same name, built-in ones included.
void WindowCommandInterpreter::add_verb(std::string verb, Verb handler) { verbs_[std::move(verb)] = std::move(handler); }

CommandResult WindowCommandInterpreter::execute(std::string_view line) {
    // A line from a CRLF source still ends in a carriage return, which would otherwise become part
    // of the last argument.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and comment lines succeed without doing anything, so a script may contain them.
    if (line.empty() || line.front() == '#') return {};
    const auto [verb, arguments] = split_word(line);
    const auto it = verbs_.find(verb);
    if (it == verbs_.end()) return CommandResult::fail(fmt::format("unknown command \"{}\"", verb));
    return it->second(arguments);
}

CommandResult WindowCommandInterpreter::on_ui(const std::function<CommandResult()>& work) {
    // The failure is set beforehand and overwritten only when the work runs; if the loop drops the
    // work, this message is what the caller gets.
    CommandResult result = CommandResult::fail("the UI loop has ended");
    pump_.run_on_ui([&] { result = work(); });
    return result;
}

CommandResult WindowCommandInterpreter::set(std::string_view arguments) {
    const auto [name, text] = split_word(arguments);
    const auto prop = find_property(name);
    if (!prop) return CommandResult::fail(fmt::format("unknown property \"{}\"", name));
    const PropType type = property_info(*prop).type;
    if (type == PropType::Model) {
        // Made on the UI thread: a list belongs to the thread that makes it, and the window's
        // views take only lists of their own thread (the reader of the test control channel
        // runs commands from a thread of its own).
        const std::string_view json = text;
        const std::string_view property = name;
        return on_ui([&] {
            auto model = model_from_json(json);
            if (!model) return CommandResult::fail(fmt::format("{} takes {}", property, type_name(type)));
            WindowAccess::set_model(*window_, *prop, std::move(*model));
            return CommandResult{};
        });
    }
    // Plain values are parsed on the calling thread, so a bad value is refused before anything
    // reaches the UI.
    const auto value = value_of(type, text);
    if (!value) return CommandResult::fail(fmt::format("{} takes {}", name, type_name(type)));
    return on_ui([&] {
        WindowAccess::write(*window_, *prop, *value);
        return CommandResult{};
    });
}

// Arguments are separated by single spaces and read by the callback's declared types. With the
// types Int and String, "NAME 3 hello world" passes 3 and "hello world".
CommandResult WindowCommandInterpreter::invoke(std::string_view arguments) {
    auto [name, rest] = split_word(arguments);
    const auto id = find_callback(name);
    if (!id) return CommandResult::fail(fmt::format("unknown callback \"{}\"", name));
    const auto& types = callback_info(*id).arguments;
    QVariantList values;
    for (size_t i = 0; i < types.size(); ++i) {
        const bool last = i + 1 == types.size();
        std::string_view text;
        // A text in last place takes all that remains, spaces included, and may be empty. A text
        // in any earlier place is one word.
        if (last && types[i] == PropType::String) {
            text = rest;
            rest = {};
        } else {
            if (rest.empty()) return CommandResult::fail(fmt::format("{} takes {} arguments", name, types.size()));
            std::tie(text, rest) = split_word(rest);
        }
        const auto value = value_of(types[i], text);
        if (!value) {
            return CommandResult::fail(fmt::format("argument {} of {} must be {}", i + 1, name, type_name(types[i])));
        }
        values.push_back(*value);
    }
    // Words left over after the last argument are an error, which also covers a callback without
    // arguments that was given some.
    if (!rest.empty()) return CommandResult::fail(fmt::format("{} takes {} arguments", name, types.size()));
    // The callback's own return value is dropped; success means only that the raise was carried
    // out.
    return on_ui([&] {
        (void)WindowAccess::raise(*window_, *id, values);
        return CommandResult{};
    });
}

CommandResult WindowCommandInterpreter::call(std::string_view arguments) {
    const auto [name, argument] = split_word(arguments);
    using IntFunction = void (MainWindow::*)(int);
    // The signature decides which table a function belongs in. The keys view string literals,
    // which last as long as the static map.
    static const std::map<std::string_view, IntFunction> with_integer = {
        {"open_hifi_cable_guide", &MainWindow::open_hifi_cable_guide},
        {"toggle_language_side_menu", &MainWindow::toggle_language_side_menu},
        {"open_language_menu", &MainWindow::open_language_menu},
    };
    if (const auto function = with_integer.find(name); function != with_integer.end()) {
        const auto number = parse_integer(argument);
        if (!number || *number < INT32_MIN || *number > INT32_MAX) {
            return CommandResult::fail(fmt::format("{} takes an integer", name));
        }
        return on_ui([&] {
            ((*window_).*(function->second))(static_cast<int>(*number));
            return CommandResult{};
        });
    }
    using Function = void (MainWindow::*)();
    static const std::map<std::string_view, Function> plain = {
        {"cancel_audio_preparation", &MainWindow::cancel_audio_preparation},
        {"redetect_audio_devices", &MainWindow::redetect_audio_devices},
        {"start_configuration_guide", &MainWindow::start_configuration_guide},
        {"open_account_settings", &MainWindow::open_account_settings},
        {"finish_onboarding_wizard", &MainWindow::finish_onboarding_wizard},
        {"toggle_session", &MainWindow::toggle_session},
    };
    const auto it = plain.find(name);
    // WindowAccess::call_window does nothing for an unknown name; looking it up here turns a
    // misspelt one into an error.
    if (it == plain.end()) return CommandResult::fail(fmt::format("unknown function \"{}\"", name));
    if (!argument.empty()) return CommandResult::fail(fmt::format("{} takes no argument", name));
    return on_ui([&] {
        ((*window_).*(it->second))();
        return CommandResult{};
    });
}

CommandResult WindowCommandInterpreter::print(std::string_view arguments) {
    // The whole argument text is the name, so a trailing space makes it unknown.
    const auto prop = find_property(arguments);
    if (!prop) return CommandResult::fail(fmt::format("unknown property \"{}\"", arguments));
    return on_ui([&] { return CommandResult::output({fmt::format("{}={}", arguments, format_property_value(*window_, *prop))}); });
}

CommandResult WindowCommandInterpreter::unhandled(std::string_view arguments) {
    if (!arguments.empty()) return CommandResult::fail("unhandled takes no argument");
    return on_ui([&] {
        std::string names;
        for (std::size_t i = 0; i < callback_table().size(); ++i) {
            // Relies on the callback ids being the indexes of the callback table, from zero
            // without gaps.
            const auto id = static_cast<CallbackId>(i);
            if (WindowAccess::has_handler(*window_, id)) continue;
            if (!names.empty()) names += ',';
            names += callback_info(id).name;
        }
        // With a handler on every callback the line is just "unhandled=".
        return CommandResult::output({"unhandled=" + names});
    });
}

CommandResult WindowCommandInterpreter::wait(std::string_view arguments) {
    const auto [name, rest] = split_word(arguments);
    // The time is split off from the right so that the value may contain spaces: "NAME a b 500"
    // waits up to 500 ms for "a b". An empty value is written as two spaces before the time.
    const auto last_space = rest.rfind(' ');
    if (last_space == std::string_view::npos) return CommandResult::fail("wait takes NAME VALUE MS");
    const std::string_view expected = rest.substr(0, last_space);
    const auto limit = parse_millis(rest.substr(last_space + 1));
    if (!limit) return CommandResult::fail("wait takes NAME VALUE MS");
    const auto prop = find_property(name);
    if (!prop) return CommandResult::fail(fmt::format("unknown property \"{}\"", name));

    // Keeps the text of the latest check, so that a timeout can report what the property held
    // instead of the expected value.
    std::string last;
    const bool held = pump_.run_until(
        [&] {
            last = format_property_value(*window_, *prop);
            return last == expected;
        },
        *limit);
    if (held) return {};
    return {CommandResult::Status::timeout, {fmt::format("timeout {}={}", name, last)}, {}};
}

CommandResult WindowCommandInterpreter::sleep(std::string_view arguments) {
    const auto limit = parse_millis(arguments);
    if (!limit) return CommandResult::fail("sleep takes MS");
    // The condition never holds, so the pump runs for the full time and its false result is the
    // normal end. With the manual loop, this is what lets the UI's timers and queued work proceed.
    pump_.run_until([] { return false; }, *limit);
    return {};
}

}  // namespace orvane::ui
