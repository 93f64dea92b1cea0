// orvane-ui-shot: shows the main window (or one component above it) offscreen, applies a JSON
// scenario and writes what a reviewer or a test looks at: shot.png, texts.json, a11y.json,
// shapes.json (every shown highlight and ring, marked where a clip or an item drawn over it
// cuts it), calls.log, state.json, loaders.json (the window's conditional children, each with whether
// it exists) and window.json (the window's title, which the title bar shows outside the
// rendered content: {"title": "Orvane · 会议翻译"}) and keys.json (for each "key" action, the
// key, where the keyboard focus went and the callbacks the key raised: [{"key": "Shift+Tab",
// "child": "ApiKeyDialog", "item": "cancel_button", "name": "Cancel", "raised": []}, ...];
// "child" is null for an item of the window's own, such as a pick list's key scope; "box"
// [x, y, width, height] is where the focused item lies in the window, or its nearest ancestor
// with a width and a height for a zero-size key point such as a row's, null without a focus) and
// scrolls.json (every shown area that scrolls and clips its content: its path of object names,
// its box in the window, its content's height and scroll offset). Exit codes:
// 0 done, 2 bad command line or scenario, 3 the QML reported an error or warning (the files are
// still written).
//
// The scenario's keys are applied in their order: "main" (window properties), "composed",
// "component", "at", "props", "clock_ms", "replies", "actions", "report"; "lang" ("zh", "en" or
// an index, as --lang takes it) is the interface language the scenario was written for (its
// presses name that language's controls), the run's language unless --lang gives another;
// without either the run is in Chinese. "composed" is
// {"zh": {window properties}, "en": {window properties}}: the texts the application composes in
// the interface language (device and source labels, account texts), set from the run's language
// (a numeric index takes "zh"); the UI walk holds them to the fixed-text tables instead of taking
// them as the scenario's own values. The UI walk's scenarios add:
// - "dynamic": the texts the application would write in that state (a list of texts), and
// - "states": the state names the scenario shows (a list of texts; in a scenario with "each",
//   "{each}" in a name stands for the run's value, as in "onboarding step {each}");
//   both are data for the walk's test, which reads the scenario itself; this tool only checks
//   their form.
// - "each": {"property": [value, ...]}: one property with several values, one run per value.
//   The tool makes one run: where the "each" key stands it sets the property (a window property,
//   or the loaded component's own property of that name) to the value `--set property=JSON`
//   gives, or to the first listed value without --set. The walk runs the tool once per value.
// A "key" action presses a key as a keyboard sends it ("Shift+Tab" arrives as Backtab with Shift
// held). A "wheel" action [x, y, dy] moves the pointer to (x, y) and turns the wheel there by dy
// eighths of a degree, time-stamped as the window system stamps a turn; over a page's content
// the toolkit's Flickable flicks the page over several frames, and the step ends once every
// scrolling area has come to rest (a scenario whose page is still scrolling after 10 s fails).
// A "drag" action [[x, y], [x, y]] (or [[x, y], [x, y], hold_ms]) drags with the left button as
// a hand does: pressed at the first point, moved to the second 8 px every 16 ms, held there
// hold_ms (0 unless given: let go as it arrives), let go; like a wheel it ends once every
// scrolling area has come to rest, a flick the release started included.
// Before the scenario the window holds the meeting language lists the program's start-up fills
// (a fresh start's, Chinese to English); a scenario's "direction_index" gives that direction's
// lists, and its own "meeting_language_options" or "meeting_language_options_ready" replace them.
// Where an action names an accessible node ("click", "hover", "press_action", "set_value"), the
// name may be {"zh": name, "en": name}: the run's language picks one (a numeric index takes "zh").
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QAccessible>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <nlohmann/json.hpp>

#include "anim_clock.hpp"
#include "keyboard_stroke.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/ui/language_lists.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window.hpp"
#include "orvane/ui/scene_renderer.hpp"
#include "orvane/ui/shown_window.hpp"
#include "orvane/ui/startup_ui.hpp"
#include "orvane/platform/path_text.hpp"
#include "signal_recorder.hpp"
#include "ui_tree.hpp"
#include "window_access.hpp"

namespace {

using Json = nlohmann::ordered_json;
using namespace orvane::ui;

constexpr char kUsage[] =
    "usage: orvane-ui-shot --scenario FILE --out DIR [--lang zh|en|N] [--theme light|dark] [--size WxH]"
    " [--set NAME=JSON]";

// A bad command line or scenario: one line on standard error, exit code 2.
[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "orvane-ui-shot: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// The module's file for a component name: the QML files sit in one folder per area of the
// window, so the name is looked up in all of them. The helpers under private/ are not
// components a scenario may show alone. Empty when there is none.
QString component_file(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const QString root = QStringLiteral(":/qt/qml/Orvane/Ui");
    const QString file = QString::fromStdString(name) + QStringLiteral(".qml");
    if (QFile::exists(root + QLatin1Char('/') + file)) return root + QLatin1Char('/') + file;
    QDirIterator it(root, {file}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(root + QStringLiteral("/private/"))) return path;
    }
    return {};
}

// QML errors and warnings seen so far; any of them makes the exit code 3.
int qml_problems = 0;

bool is_qml_message(const QMessageLogContext& context, const QString& message) {
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    return category == QLatin1String("qml") || category == QLatin1String("js") ||
           category.startsWith(QLatin1String("qt.qml")) || message.startsWith(QLatin1String("qrc:")) ||
           message.startsWith(QLatin1String("file:")) || message.contains(QLatin1String(".qml:"));
}

void on_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (is_qml_message(context, message)) std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (is_qml_message(context, message)) ++qml_problems;
}

// Whether `value` names an interface language: "zh", "en" or an index.
bool is_language(const std::string& value) {
    const bool numeric = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    return value == "zh" || value == "en" || numeric;
}

struct Options {
    std::filesystem::path scenario;
    std::filesystem::path out;
    std::string lang = "zh";
    bool lang_given = false;  // by --lang, over the scenario's own
    bool dark = false;
    // Without --size the window keeps the size it declares.
    std::optional<QSize> size;
    // --set NAME=JSON: the value of the scenario's "each" property for this run.
    std::optional<std::pair<std::string, Json>> each_value;
};

Options parse_options(int argc, char** argv) {
    Options options;
    bool have_scenario = false;
    bool have_out = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) refuse(std::string(kUsage));
        const std::string value = argv[++i];
        if (flag == "--scenario") {
            options.scenario = value;
            have_scenario = true;
        } else if (flag == "--out") {
            options.out = value;
            have_out = true;
        } else if (flag == "--lang") {
            if (!is_language(value)) refuse("unknown language " + quoted(value));
            options.lang = value;
            options.lang_given = true;
        } else if (flag == "--theme") {
            if (value != "light" && value != "dark") refuse("unknown theme " + quoted(value));
            options.dark = value == "dark";
        } else if (flag == "--size") {
            int w = 0;
            int h = 0;
            char x = 0;
            std::istringstream in(value);
            if (!(in >> w >> x >> h) || x != 'x' || w <= 0 || h <= 0) refuse("bad size " + quoted(value));
            options.size = QSize(w, h);
        } else if (flag == "--set") {
            const auto equals = value.find('=');
            if (equals == std::string::npos || equals == 0) refuse("--set needs NAME=JSON, not " + quoted(value));
            const std::string json_text = value.substr(equals + 1);
            Json parsed = Json::parse(json_text, nullptr, false);
            // A bare word is taken as a text.
            if (parsed.is_discarded()) parsed = json_text;
            options.each_value = std::make_pair(value.substr(0, equals), std::move(parsed));
        } else {
            refuse(std::string(kUsage));
        }
    }
    if (!have_scenario || !have_out) refuse(std::string(kUsage));
    return options;
}

std::string json_arguments(const QVariantList& arguments) {
    std::string out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0) out += ", ";
        out += tree::to_json(arguments[i]).dump();
    }
    return out;
}

// Delivers what the last step queued, then lets the window lay out what changed: Qt Quick
// places and sizes items (a Column's rows, a layout's cells) in its polish pass before a frame,
// so without it the next click could meet the positions from before the change.
void settle(const QQuickWindow& window, int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (QQuickTest::qIsPolishScheduled(&window) && !QQuickTest::qWaitForPolish(&window)) {
        std::fprintf(stderr, "orvane-ui-shot: the window did not finish its layout within %d ms\n",
                     QQuickTest::defaultTimeout);
        std::fflush(stderr);
        std::_Exit(3);
    }
}

void wait_ms(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Shot {
public:
    Shot(Options options, std::shared_ptr<MainWindow> window)
        : options_(std::move(options)), window_(std::move(window)) {
        root_ = WindowAccess::ui_root(*window_);
        quick_window_ = qobject_cast<QQuickWindow*>(root_);
        if (quick_window_ == nullptr) refuse("the main window is not a Qt Quick window");
    }

    void apply_startup() {
        install_runtime_text_handler(*window_);
        window_->set_windows_platform(true);
        window_->set_macos_platform(false);
        window_->set_system_font_family(system_ui_font_family());
        set_theme_dark(*window_, options_.dark);
        apply_static_ui_texts(*window_, StartupTexts::standard());
        if (options_.lang == "en") {
            window_->set_english_ui(true);
            WindowAccess::set_global(*window_, Global::runtime_text_english, true);
            (void)window_->select_ui_translation(true);
        } else if (options_.lang != "zh") {
            WindowAccess::set_global(*window_, Global::tr_index, std::stoi(options_.lang));
        }
        apply_program_language_lists(0);
        AnimClock::instance()->set_frozen(true);
        AnimClock::instance()->set_ms(0);
        record_callbacks();
        if (options_.size) quick_window_->resize(*options_.size);
        quick_window_->show();
        quick_window_->requestActivate();
        QElapsedTimer timer;
        timer.start();
        while ((!quick_window_->isExposed() || QGuiApplication::focusWindow() != quick_window_) && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        settle(*quick_window_);
    }

    void run(const Json& scenario) {
        if (!scenario.is_object()) refuse("the scenario is not a JSON object");
        for (const auto& [key, value] : scenario.items()) {
            if (key == "main") {
                set_main(value);
            } else if (key == "composed") {
                if (!value.is_object() || !value.contains("zh") || !value.contains("en") || value.size() != 2) {
                    refuse("\"composed\" needs {\"zh\": {...}, \"en\": {...}}");
                }
                set_main(value[options_.lang == "en" ? "en" : "zh"]);
            } else if (key == "component") {
                load_component(value);
            } else if (key == "at") {
                place_at(value);
            } else if (key == "props") {
                set_props(value);
            } else if (key == "clock_ms") {
                AnimClock::instance()->set_ms(number(value, "clock_ms"));
            } else if (key == "replies") {
                set_replies(value);
            } else if (key == "actions") {
                if (!value.is_array()) refuse("\"actions\" is not a list");
                for (const auto& action : value) act(action);
            } else if (key == "report") {
                if (!value.is_array()) refuse("\"report\" is not a list");
                for (const auto& name : value) report_names_.push_back(text(name, "report"));
            } else if (key == "dynamic") {
                if (!value.is_array()) refuse("\"dynamic\" is not a list");
                for (const auto& item : value) {
                    if (!item.is_string() && !item.is_number()) refuse("\"dynamic\" lists texts and numbers");
                }
            } else if (key == "states") {
                if (!value.is_array()) refuse("\"states\" is not a list");
                for (const auto& item : value) (void)text(item, "states");
            } else if (key == "each") {
                set_each(value);
            } else if (key == "lang") {
                // Read before the window started (take_scenario_language).
            } else {
                refuse("unknown key " + quoted(key));
            }
            settle(*quick_window_);
        }
    }

    void check_each_applied() const {
        if (options_.each_value && !each_applied_) refuse("--set needs a scenario with \"each\"");
    }

    void write_outputs() {
        settle(*quick_window_);
        std::filesystem::create_directories(options_.out);
        const QImage image = quick_window_->grabWindow();
        image.save(QString::fromStdString(orvane::platform::path_text(options_.out / "shot.png")));
        const auto shown = read_shown_window(*window_);
        write_file("texts.json", shown->texts_json);
        write_file("a11y.json", shown->a11y_json);
        write_file("shapes.json", shown->shapes_json);
        std::string calls;
        for (const auto& line : calls_) calls += line + "\n";
        write_file("calls.log", calls);
        Json state = Json::object();
        for (const auto& name : report_names_) state[name] = tree::to_json(report(name));
        write_file("state.json", state.dump(2) + "\n");
        write_file("loaders.json", child_loaders().dump(2) + "\n");
        write_file("window.json", Json{{"title", quick_window_->title().toStdString()}}.dump(2) + "\n");
        write_file("keys.json", keys_.dump(2) + "\n");
        Json areas = Json::array();
        scroll_areas(*quick_window_->contentItem(), areas);
        write_file("scrolls.json", areas.dump(2) + "\n");
    }

    // Every shown scrolling area (a Flickable that clips its content) in tree order: the path of
    // object names down to it, its box in the window, its content's height and how far that is
    // scrolled.
    static void scroll_areas(const QQuickItem& item, Json& out) {
        if (!item.isVisible() || item.opacity() <= 0) return;
        if (item.inherits("QQuickFlickable") && item.clip()) {
            std::string path;
            for (const QQuickItem* at = &item; at != nullptr; at = at->parentItem()) {
                if (at->objectName().isEmpty()) continue;
                path = at->objectName().toStdString() + (path.empty() ? "" : "/" + path);
            }
            const QRectF box = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
            out.push_back({{"item", path},
                           {"x", box.x()},
                           {"y", box.y()},
                           {"width", box.width()},
                           {"height", box.height()},
                           {"content_height", item.property("contentHeight").toDouble()},
                           {"content_y", item.property("contentY").toDouble()}});
        }
        const QList<QQuickItem*> children = item.childItems();
        for (const QQuickItem* child : children) scroll_areas(*child, out);
    }

private:
    // The window's conditional children (its ChildLoader items) in declaration order, each with
    // whether it exists now: [{"name": "AppShell", "active": true}, ...].
    Json child_loaders() const {
        Json out = Json::array();
        for (QObject* child : root_->findChildren<QObject*>()) {
            auto* loader = qobject_cast<QQuickItem*>(child);
            if (loader == nullptr || !loader->inherits("QQuickLoader")) continue;
            if (!QByteArray(loader->metaObject()->className()).startsWith("ChildLoader")) continue;
            out.push_back(Json{{"name", loader->objectName().toStdString()}, {"active", loader->property("active").toBool()}});
        }
        return out;
    }

    static double number(const Json& value, const std::string& what) {
        if (!value.is_number()) refuse(quoted(what) + " needs a number");
        return value.get<double>();
    }
    static std::string text(const Json& value, const std::string& what) {
        if (!value.is_string()) refuse(quoted(what) + " needs a text");
        return value.get<std::string>();
    }
    static QPointF point(const Json& value, const std::string& what) {
        if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) {
            refuse(quoted(what) + " needs [x, y]");
        }
        return QPointF(value[0].get<double>(), value[1].get<double>());
    }

    void write_file(const std::string& name, const std::string& content) {
        std::ofstream out(options_.out / name, std::ios::binary | std::ios::trunc);
        out << content;
    }

    void record_callbacks() {
        for (size_t i = 0; i < callback_table().size(); ++i) {
            const auto id = static_cast<CallbackId>(i);
            const std::string name(callback_info(id).name);
            const bool returns_text = callback_info(id).returns_text;
            const bool switches_language = id == CallbackId::set_ui_language;
            WindowAccess::set_handler(*window_, id, [this, name, returns_text, switches_language](const QVariantList& arguments) {
                calls_.push_back(name + "(" + json_arguments(arguments) + ")");
                // The program's language switch turns every bilingual text over at once, before
                // any other work: the picture would otherwise mix the two languages.
                if (switches_language && arguments.size() == 1) (void)window_->select_ui_translation(arguments[0].toBool());
                if (!returns_text) return QVariant();
                const auto reply = replies_.find(name);
                return QVariant(reply == replies_.end() ? QString() : reply->second);
            });
        }
    }

    // The scenario's "each" property, set to this run's value.
    void set_each(const Json& value) {
        if (!value.is_object() || value.size() != 1 || !value.begin().value().is_array() || value.begin().value().empty()) {
            refuse("\"each\" needs {\"property\": [value, ...]}");
        }
        const std::string name = value.begin().key();
        const Json* chosen = &value.begin().value().front();
        if (options_.each_value) {
            if (const std::string& named = options_.each_value->first; named != name) {
                refuse("--set names " + quoted(named) + ", \"each\" names " + quoted(name));
            }
            chosen = &options_.each_value->second;
        }
        each_applied_ = true;
        if (component_ && component_->metaObject()->indexOfProperty(name.c_str()) >= 0) {
            set_props(Json{{name, *chosen}});
        } else {
            write_main(name, *chosen);
        }
    }


    // The meeting language lists as the program's language sync fills them at start-up, before
    // the window first draws, in the interface language of the run: the Doubao lists for the
    // stored direction (0 Chinese to English, 1 English to Chinese), whose rows name each
    // language in the interface language ("I speak Chinese" in English). Without them the tool
    // showed the window's placeholder pair ("I speak 中文"), which the program never shows. A
    // scenario that sets a direction gets that direction's lists, as the program would have
    // stored and pushed them; one that sets the lists itself keeps its own.
    void apply_program_language_lists(int direction) {
        if (own_language_lists_) return;
        apply_meeting_language_lists(*window_, orvane::ProviderKind::DoubaoAst, false,
                                     direction == 1 ? orvane::LanguagePair::en_to_zh() : orvane::LanguagePair::zh_to_en());
    }

    void set_main(const Json& values) {
        if (!values.is_object()) refuse("\"main\" is not an object");
        for (const auto& [name, value] : values.items()) write_main(name, value);
    }

    // A list of objects becomes rows with one role per key (in the order the keys first
    // appear; a missing key is an empty cell), as the application's lists have; any other
    // list is one "value" per row.
    static std::shared_ptr<ListModel> model_of(const Json& list) {
        const bool objects = !list.empty() && std::all_of(list.begin(), list.end(), [](const Json& item) {
            return item.is_object();
        });
        if (!objects) {
            auto model = ListModel::make();
            QVariantList values;
            for (const auto& item : list) values.append(tree::to_variant(item));
            model->set_values(values);
            return model;
        }
        QStringList roles;
        for (const auto& item : list) {
            for (const auto& [key, cell] : item.items()) {
                const QString role = QString::fromStdString(key);
                if (!roles.contains(role)) roles.append(role);
            }
        }
        std::vector<ListModel::Row> rows;
        for (const auto& item : list) {
            ListModel::Row row;
            for (const QString& role : roles) {
                const auto cell = item.find(role.toStdString());
                row.push_back(cell == item.end() ? QVariant() : tree::to_variant(*cell));
            }
            rows.push_back(std::move(row));
        }
        auto model = ListModel::make(roles);
        model->set_rows(std::move(rows));
        return model;
    }

    // The display bindings the window declares for its children, such as the anchor boxes the
    // openers keep: a scenario may set them directly (a JSON object becomes a box).
    static bool is_display_binding(const std::string& name) {
        static const std::vector<std::string> names = {
#define ORVANE_SHOT_DISPLAY_NAME(binding) #binding,
            ORVANE_MAIN_WINDOW_DISPLAY_BINDINGS(ORVANE_SHOT_DISPLAY_NAME)
#undef ORVANE_SHOT_DISPLAY_NAME
        };
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void write_main(const std::string& name, const Json& value) {
        const auto prop = find_property(name);
        if (!prop && is_display_binding(name)) {
            QQmlProperty property(root_, QString::fromStdString(name));
            if (!property.write(tree::to_variant(value))) refuse("property " + quoted(name) + " refused the value");
            return;
        }
        if (!prop) refuse("unknown property " + quoted(name));
        const PropType type = property_info(*prop).type;
        if (type == PropType::Model) {
            if (!value.is_array()) refuse("property " + quoted(name) + " needs a list");
            if (*prop == Prop::meeting_language_options) own_language_lists_ = true;
            WindowAccess::set_model(*window_, *prop, model_of(value));
            return;
        }
        QVariant converted = tree::to_variant(value);
        switch (type) {
            case PropType::Bool:
                if (!value.is_boolean()) refuse("property " + quoted(name) + " needs true or false");
                break;
            case PropType::Int:
                if (!value.is_number()) refuse("property " + quoted(name) + " needs a number");
                converted = static_cast<int>(value.get<double>());
                break;
            case PropType::Float:
            case PropType::Real:
                if (!value.is_number()) refuse("property " + quoted(name) + " needs a number");
                converted = value.get<double>();
                break;
            case PropType::String:
                if (!value.is_string()) refuse("property " + quoted(name) + " needs a text");
                break;
            case PropType::Model:
                break;
        }
        WindowAccess::write(*window_, *prop, converted);
        if (*prop == Prop::meeting_language_options_ready) own_language_lists_ = true;
        if (*prop == Prop::direction_index) apply_program_language_lists(converted.toInt());
    }

    void load_component(const Json& value) {
        const std::string name = text(value, "component");
        if (component_) refuse("only one component per scenario");
        const QString path = component_file(name);
        if (path.isEmpty()) refuse("unknown component " + quoted(name));
        QQmlEngine* engine = qmlEngine(root_);
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc") + path));
        QObject* created = component.create();
        auto* item = qobject_cast<QQuickItem*>(created);
        if (item == nullptr) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            ++qml_problems;
            delete created;
            component_failed_ = true;
            return;
        }
        component_name_ = name;
        component_.reset(item);
        // A component is shown alone: the signed-in shell beneath would add its texts, nodes
        // and Tab stops.
        if (auto* shell = root_->findChild<QQuickItem*>(QStringLiteral("AppShell"))) shell->setVisible(false);
        item->setParentItem(quick_window_->contentItem());
        item->setZ(1e6);
        recorder_ = std::make_unique<shot::SignalRecorder>([this](const std::string& signal, const QVariantList& arguments) {
            calls_.push_back(component_name_ + "." + signal + "(" + json_arguments(arguments) + ")");
        });
        recorder_->watch(*item);
    }

    void place_at(const Json& value) {
        if (component_failed_) return;
        if (!component_) refuse("\"at\" comes after \"component\"");
        const QPointF at = point(value, "at");
        component_->setPosition(at);
    }

    void set_props(const Json& values) {
        if (component_failed_) return;
        if (!component_) refuse("\"props\" needs a \"component\"");
        if (!values.is_object()) refuse("\"props\" is not an object");
        for (const auto& [name, value] : values.items()) {
            QQmlProperty property(component_.get(), QString::fromStdString(name));
            if (!property.isValid() || !property.isWritable()) refuse("unknown property " + quoted(name));
            // "@window" hands the component the main window, as the window's own children have it.
            const QVariant converted = value.is_string() && value.get<std::string>() == "@window"
                                           ? QVariant::fromValue<QObject*>(root_)
                                           : tree::to_variant(value);
            if (!property.write(converted)) refuse("property " + quoted(name) + " refused the value");
        }
    }

    void set_replies(const Json& values) {
        if (!values.is_object()) refuse("\"replies\" is not an object");
        for (const auto& [name, value] : values.items()) {
            const auto id = find_callback(name);
            if (!id || !callback_info(*id).returns_text) refuse("unknown callback " + quoted(name));
            replies_[name] = QString::fromStdString(text(value, name));
        }
    }

    // An accessible name: a text, or {"zh": ..., "en": ...} for a scenario run in both languages
    // (a numeric language index takes "zh").
    bool is_name(const Json& value) const {
        return value.is_string() || (value.is_object() && value.contains("zh") && value.contains("en"));
    }
    std::string accessible_name(const Json& value, const std::string& what) const {
        if (!is_name(value)) refuse(quoted(what) + " needs a name or {\"zh\": name, \"en\": name}");
        if (value.is_string()) return value.get<std::string>();
        return text(value[options_.lang == "en" ? "en" : "zh"], what);
    }

    QPointF target_point(const Json& target, const std::string& what) {
        if (is_name(target)) {
            const std::string name = accessible_name(target, what);
            const auto node = tree::find_accessible(*quick_window_, name);
            if (!node) refuse("unknown accessible name " + quoted(name));
            return node->rect.center();
        }
        return point(target, what);
    }

    // Whether a scrolling area of the window still moves: a wheel turned over a page's content
    // reaches the toolkit's Flickable, which flicks the page there over several frames.
    static bool scrolling(const QQuickItem& item) {
        if (item.inherits("QQuickFlickable") && item.property("moving").toBool()) return true;
        const QList<QQuickItem*> children = item.childItems();
        return std::any_of(children.begin(), children.end(), [](const QQuickItem* child) { return scrolling(*child); });
    }
    // Lets the scroll a wheel started run to its end, as the user sees the page once the turn
    // is over; a scroll that never ends fails the scenario.
    void settle_scrolling() {
        constexpr int kScrollBoundMs = 10000;
        settle(*quick_window_, 1);
        QElapsedTimer timer;
        timer.start();
        while (scrolling(*quick_window_->contentItem())) {
            if (timer.elapsed() > kScrollBoundMs) refuse("the window was still scrolling 10 s after a \"wheel\"");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        settle(*quick_window_);
    }

    // The pointer's time stamps (the wheel's and the drags'): milliseconds, rising from one
    // event to the next.
    QElapsedTimer pointer_clock_;
    ulong last_pointer_stamp_ = 0;

    // `stamp` 0 leaves the event unstamped, as a click needs no time.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons, ulong stamp = 0) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, quick_window_->mapToGlobal(at), button, buttons, Qt::NoModifier);
        if (stamp != 0) event.setTimestamp(stamp);
        QCoreApplication::sendEvent(quick_window_, &event);
        settle(*quick_window_, 1);
    }

    // A drag as a hand makes one: pressed at `from`, moved to `to` 8 px every 16 ms, held there
    // `hold_ms`, let go; the step ends once a flick the release started has run to its end.
    // Every event of it is stamped 16 ms (or the hold) after the one before, whatever time the
    // machine took between them: the toolkit's Flickable tells where the pointer was pressed,
    // when it passed the drag distance and how fast it was let go from the stamps alone, so
    // unstamped moves, or moves all at one time, drag nothing, and a busy machine would make
    // real times flick further or not at all. The window still runs 16 ms between the moves,
    // as it does under a hand.
    void drag(QPointF from, QPointF to, int hold_ms) {
        constexpr ulong kFrameMs = 16;
        constexpr double kStepPx = 8;
        const QPointF path = to - from;
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(path.x(), path.y()) / kStepPx)));
        if (!pointer_clock_.isValid()) pointer_clock_.start();
        ulong stamp = std::max(last_pointer_stamp_, static_cast<ulong>(pointer_clock_.elapsed())) + kFrameMs;
        mouse(QEvent::MouseMove, from, Qt::NoButton, stamp);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, stamp += kFrameMs);
        for (int i = 1; i <= steps; ++i) {
            wait_ms(static_cast<int>(kFrameMs));
            mouse(QEvent::MouseMove, from + path * i / steps, Qt::LeftButton, stamp += kFrameMs);
        }
        if (hold_ms > 0) wait_ms(hold_ms);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton, stamp += std::max(static_cast<ulong>(hold_ms), kFrameMs));
        last_pointer_stamp_ = stamp;
        settle_scrolling();
    }

    void key(int code, Qt::KeyboardModifiers modifiers, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, typed);
        QCoreApplication::sendEvent(quick_window_, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, typed);
        QCoreApplication::sendEvent(quick_window_, &release);
        settle(*quick_window_, 1);
    }

    static QString key_text(int code, Qt::KeyboardModifiers modifiers) {
        if (code == Qt::Key_Space) return QStringLiteral(" ");
        if (code == Qt::Key_Return || code == Qt::Key_Enter) return QStringLiteral("\r");
        if (code == Qt::Key_Tab || code == Qt::Key_Backtab) return tab_key_text();
        if (code == Qt::Key_Escape) return QString(QChar(0x1b));
        if (code == Qt::Key_Backspace) return QString(QChar(0x08));
        if (code >= Qt::Key_A && code <= Qt::Key_Z && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            const QChar letter(u'a' + (code - Qt::Key_A));
            return (modifiers & Qt::ShiftModifier) ? QString(letter.toUpper()) : QString(letter);
        }
        if (code >= Qt::Key_0 && code <= Qt::Key_9 && modifiers == Qt::NoModifier) return QString(QChar(code));
        return {};
    }

    // Where the keyboard focus lies in the window: the focused item's box, or that of its
    // nearest ancestor with a width and a height (a widget's zero-width key point); null when
    // nothing has the focus.
    Json focus_box() const {
        for (const QQuickItem* item = quick_window_->activeFocusItem(); item != nullptr; item = item->parentItem()) {
            if (item->width() <= 0 || item->height() <= 0) continue;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return Json::array({box.x(), box.y(), box.width(), box.height()});
        }
        return nullptr;
    }

    void act(const Json& action) {
        if (!action.is_object() || action.size() != 1) refuse("an action is an object with one key");
        const std::string kind = action.begin().key();
        const Json& value = action.begin().value();
        if (kind == "click") {
            const QPointF at = target_point(value, "click");
            mouse(QEvent::MouseMove, at, Qt::NoButton);
            mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
            mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        } else if (kind == "hover") {
            mouse(QEvent::MouseMove, target_point(value, "hover"), Qt::NoButton);
        } else if (kind == "drag") {
            if (!value.is_array() || value.size() < 2 || value.size() > 3 || (value.size() == 3 && !value[2].is_number())) {
                refuse("\"drag\" needs [[x, y], [x, y]] or [[x, y], [x, y], hold_ms]");
            }
            const int hold_ms = value.size() == 3 ? static_cast<int>(value[2].get<double>()) : 0;
            if (hold_ms < 0 || hold_ms > 10000) refuse("a \"drag\" holds 0 to 10000 ms");
            drag(point(value[0], "drag"), point(value[1], "drag"), hold_ms);
        } else if (kind == "wheel") {
            if (!value.is_array() || value.size() != 3 || !value[2].is_number()) refuse("\"wheel\" needs [x, y, dy]");
            const QPointF at = point(value, "wheel");
            // The wheel turns where the pointer is, so the pointer moves there first.
            mouse(QEvent::MouseMove, at, Qt::NoButton);
            QWheelEvent event(at, quick_window_->mapToGlobal(at), QPoint(), QPoint(0, static_cast<int>(value[2].get<double>())),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Stamped with the time, as the window system stamps a wheel: Flickable takes two
            // turns with one stamp for one and ignores the second.
            if (!pointer_clock_.isValid()) pointer_clock_.start();
            last_pointer_stamp_ = std::max(last_pointer_stamp_ + 1, static_cast<ulong>(pointer_clock_.elapsed()) + 1);
            event.setTimestamp(last_pointer_stamp_);
            QCoreApplication::sendEvent(quick_window_, &event);
            settle_scrolling();
        } else if (kind == "key") {
            const std::string name = text(value, "key");
            const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(name), QKeySequence::PortableText);
            if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) refuse("unknown key " + quoted(name));
            const KeyStroke stroke = keyboard_stroke(sequence[0]);
            const size_t calls_before = calls_.size();
            key(stroke.key, stroke.modifiers, key_text(stroke.key, stroke.modifiers));
            settle(*quick_window_);
            Json pressed{{"key", name}};
            pressed.update(tree::keyboard_focus(*quick_window_));
            pressed["box"] = focus_box();
            pressed["raised"] = Json(std::vector<std::string>(calls_.begin() + static_cast<std::ptrdiff_t>(calls_before), calls_.end()));
            keys_.push_back(std::move(pressed));
        } else if (kind == "type") {
            const QString typed = QString::fromStdString(text(value, "type"));
            for (const QChar c : typed) {
                const int code = c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toLower().unicode() - u'a')
                                 : c.isDigit() && c.unicode() < 128 ? int(c.unicode())
                                 : c == u' '                        ? int(Qt::Key_Space)
                                                                    : int(Qt::Key_unknown);
                key(code, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
            }
        } else if (kind == "set") {
            set_main(value);
        } else if (kind == "props") {
            set_props(value);
        } else if (kind == "call") {
            call(value);
        } else if (kind == "press_action") {
            const std::string name = accessible_name(value, "press_action");
            // The first node of that name that offers an action (a row's label text does not).
            const auto node = tree::find_accessible(*quick_window_, name, true);
            if (!node) refuse("unknown accessible name " + quoted(name));
            // The node's default action: "press", or the one action of a node without it (a
            // combo box's "expand").
            if (auto* actions = node->iface->actionInterface()) {
                QStringList names = actions->actionNames();
                names.removeAll(QAccessibleActionInterface::setFocusAction());
                const QString press = QAccessibleActionInterface::pressAction();
                actions->doAction(!names.contains(press) && names.size() == 1 ? names.front() : press);
            }
        } else if (kind == "set_value") {
            // Assistive technology types a value into a slider: [accessible name, text].
            if (!value.is_array() || value.size() != 2 || !is_name(value[0]) || !value[1].is_string()) {
                refuse("\"set_value\" needs [\"name\", \"text\"]");
            }
            const std::string name = accessible_name(value[0], "set_value");
            const auto node = tree::find_accessible(*quick_window_, name, false, QAccessible::Slider);
            if (!node) refuse("unknown slider " + quoted(name));
            const QString typed = QString::fromStdString(value[1].get<std::string>());
            // Our sliders take the text as typed; others get the value through the toolkit.
            if (!QMetaObject::invokeMethod(node->item, "request_value", Q_ARG(QVariant, QVariant(typed)))) {
                if (auto* values = node->iface->valueInterface()) values->setCurrentValue(typed);
            }
        } else if (kind == "clock_ms") {
            AnimClock::instance()->set_ms(number(value, "clock_ms"));
        } else if (kind == "wait_ms") {
            wait_ms(static_cast<int>(number(value, "wait_ms")));
        } else {
            refuse("unknown action " + quoted(kind));
        }
        settle(*quick_window_);
    }

    void call(const Json& value) {
        if (!value.is_array() || value.empty() || !value[0].is_string()) refuse("\"call\" needs [\"function\", args...]");
        const std::string name = value[0].get<std::string>();
        QVariantList arguments;
        for (size_t i = 1; i < value.size(); ++i) arguments.append(tree::to_variant(value[i]));
        const QMetaObject* meta = root_->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal || method.name().toStdString() != name) continue;
            if (method.parameterCount() != arguments.size() || arguments.size() > 9) refuse("function " + quoted(name) + " takes " + std::to_string(method.parameterCount()) + " arguments");
            QVariant result;
            std::vector<QGenericArgument> args(9);
            for (qsizetype a = 0; a < arguments.size(); ++a) args[static_cast<size_t>(a)] = Q_ARG(QVariant, arguments[a]);
            if (method.returnMetaType() == QMetaType::fromType<QVariant>()) {
                method.invoke(root_, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), args[0], args[1], args[2], args[3],
                              args[4], args[5], args[6], args[7], args[8]);
            } else {
                method.invoke(root_, Qt::DirectConnection, args[0], args[1], args[2], args[3], args[4], args[5], args[6],
                              args[7], args[8]);
            }
            return;
        }
        refuse("unknown function " + quoted(name));
    }

    QVariant report(const std::string& name) {
        const auto dot = name.find('.');
        if (dot != std::string::npos) {
            const std::string owner = name.substr(0, dot);
            const QString member = QString::fromStdString(name.substr(dot + 1));
            QObject* object = nullptr;
            if (owner == "Theme") object = root_->property("theme_global").value<QObject*>();
            if (owner == "Tr") object = root_->property("tr_global").value<QObject*>();
            if (owner == "RuntimeText") object = root_->property("runtime_text_global").value<QObject*>();
            if (owner == "Platform") object = root_->property("platform_global").value<QObject*>();
            if (owner == "AnimClock") object = AnimClock::instance();
            if (component_ && owner == component_name_) object = component_.get();
            if (object == nullptr || object->metaObject()->indexOfProperty(member.toUtf8().constData()) < 0) {
                refuse("unknown property " + quoted(name));
            }
            return QQmlProperty::read(object, member);
        }
        const QString member = QString::fromStdString(name);
        if (component_ && component_->metaObject()->indexOfProperty(name.c_str()) >= 0) {
            return QQmlProperty::read(component_.get(), member);
        }
        if (const auto prop = find_property(name)) return WindowAccess::read(*window_, *prop);
        // The window's own settings (title, width, minimumWidth, ...).
        if (quick_window_->metaObject()->indexOfProperty(name.c_str()) >= 0) return quick_window_->property(name.c_str());
        refuse("unknown property " + quoted(name));
    }

    Options options_;
    std::shared_ptr<MainWindow> window_;
    QObject* root_ = nullptr;
    QQuickWindow* quick_window_ = nullptr;
    std::unique_ptr<QQuickItem> component_;
    std::string component_name_;
    // The component did not load (its QML errors are reported); its props are skipped.
    bool component_failed_ = false;
    std::unique_ptr<shot::SignalRecorder> recorder_;
    std::map<std::string, QString> replies_;
    std::vector<std::string> calls_;
    Json keys_ = Json::array();
    std::vector<std::string> report_names_;
    bool each_applied_ = false;
    // The scenario set the meeting language lists itself.
    bool own_language_lists_ = false;
};

// The run's language: --lang's, else the scenario's "lang", else Chinese.
void take_scenario_language(Options& options, const Json& scenario) {
    if (!scenario.is_object() || !scenario.contains("lang")) return;
    const Json& lang = scenario["lang"];
    if (!lang.is_string() || !is_language(lang.get<std::string>())) {
        refuse("\"lang\" is \"zh\", \"en\" or an index, not " + lang.dump());
    }
    if (!options.lang_given) options.lang = lang.get<std::string>();
}

Json read_scenario(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) refuse("cannot read scenario " + quoted(orvane::platform::path_text(file)));
    std::stringstream buffer;
    buffer << in.rdbuf();
    Json scenario = Json::parse(buffer.str(), nullptr, false);
    if (scenario.is_discarded()) refuse("scenario " + quoted(orvane::platform::path_text(file)) + " is not valid JSON");
    return scenario;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    const Json scenario = read_scenario(options.scenario);
    take_scenario_language(options, scenario);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Offscreen, the software renderer whatever the machine has; on a display, the renderer the
    // program would pick there, unless the environment names one.
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    qInstallMessageHandler(on_message);
    QGuiApplication app(argc, argv);
    if (!offscreen) orvane::ui::choose_scene_renderer();
    // Its end comes after the window's, which lets go of its lists with no event loop to come.
    const orvane::ui::ReleasedListsAtExit released_lists;

    auto created = MainWindow::create();
    if (!created) {
        std::fprintf(stderr, "orvane-ui-shot: %s\n", created.error().display().c_str());
        return 3;
    }
    Shot shot(options, *created);
    shot.apply_startup();
    shot.run(scenario);
    shot.check_each_applied();
    shot.write_outputs();
    return qml_problems > 0 ? 3 : 0;
}
