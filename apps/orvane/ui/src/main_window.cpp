#include "orvane/ui/main_window.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>

#include <fmt/format.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "orvane/core/panic.hpp"
#include "window_access.hpp"
#include "window_backend.hpp"

namespace orvane::ui {
namespace {

const std::vector<PropertyInfo>& all_properties() {
    using namespace initial;
    static const std::vector<PropertyInfo> rows = [] {
        std::vector<PropertyInfo> out;
#define ORVANE_UI_PUBLIC_ROW(name, type, access, init) \
    out.push_back(PropertyInfo{#name, PropType::type, Access::access, true, init});
#define ORVANE_UI_PRIVATE_ROW(name, type, access, init) \
    out.push_back(PropertyInfo{#name, PropType::type, Access::access, false, init});
        ORVANE_MAIN_WINDOW_PUBLIC_PROPERTIES(ORVANE_UI_PUBLIC_ROW)
        ORVANE_MAIN_WINDOW_PRIVATE_PROPERTIES(ORVANE_UI_PRIVATE_ROW)
#undef ORVANE_UI_PRIVATE_ROW
#undef ORVANE_UI_PUBLIC_ROW
        return out;
    }();
    return rows;
}

template <class T>
constexpr PropType argument_type() {
    if constexpr (std::is_same_v<T, bool>) return PropType::Bool;
    else if constexpr (std::is_same_v<T, int>) return PropType::Int;
    else {
        static_assert(std::is_same_v<T, std::string>, "callback arguments are bool, int or string");
        return PropType::String;
    }
}

template <class Signature>
struct SignatureInfo;
template <class R, class... A>
struct SignatureInfo<R(A...)> {
    static std::vector<PropType> argument_types() { return {argument_type<A>()...}; }
    static constexpr bool returns_text = std::is_same_v<R, std::string>;
};

const std::vector<CallbackInfo>& all_callbacks() {
    static const std::vector<CallbackInfo> rows = [] {
        std::vector<CallbackInfo> out;
#define ORVANE_UI_HAS_INVOKER_invoker true
#define ORVANE_UI_HAS_INVOKER_no_invoker false
#define ORVANE_UI_CALLBACK_ROW(name, result, arguments, invoker)                                       \
    out.push_back(CallbackInfo{#name, SignatureInfo<result arguments>::argument_types(),                    \
                               SignatureInfo<result arguments>::returns_text, ORVANE_UI_HAS_INVOKER_##invoker});
        ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_CALLBACK_ROW)
#undef ORVANE_UI_CALLBACK_ROW
#undef ORVANE_UI_HAS_INVOKER_no_invoker
#undef ORVANE_UI_HAS_INVOKER_invoker
        return out;
    }();
    return rows;
}

// Arguments from the UI arrive as variants; a missing one counts as its type's default.
template <class T>
T from_variant(const QVariantList& values, qsizetype at) {
    const QVariant value = at < values.size() ? values[at] : QVariant();
    if constexpr (std::is_same_v<T, bool>) return value.toBool();
    else if constexpr (std::is_same_v<T, int>) return value.toInt();
    else return value.toString().toStdString();
}

template <class T>
QVariant to_variant(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) return QString::fromStdString(value);
    else return QVariant(value);
}

template <class R, class... A, size_t... I>
QVariant raise_with(detail::Callback<R(A...)>& callback, const QVariantList& values, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        callback.raise(from_variant<A>(values, static_cast<qsizetype>(I))...);
        return {};
    } else {
        return to_variant(callback.raise(from_variant<A>(values, static_cast<qsizetype>(I))...));
    }
}

template <class R, class... A>
QVariant raise_with(detail::Callback<R(A...)>& callback, const QVariantList& values) {
    return raise_with(callback, values, std::index_sequence_for<A...>{});
}

template <class R, class... A>
void set_variant_handler(detail::Callback<R(A...)>& callback, std::function<QVariant(const QVariantList&)> handler) {
    if (!handler) {
        callback.set(nullptr);
        return;
    }
    callback.set([handler = std::move(handler)](A... arguments) -> R {
        QVariantList values{to_variant(arguments)...};
        if constexpr (std::is_void_v<R>) {
            handler(values);
        } else {
            return handler(values).toString().toStdString();
        }
    });
}

}  // namespace

std::span<const PropertyInfo> property_table() { return all_properties(); }

const PropertyInfo& property_info(Prop prop) { return all_properties()[static_cast<size_t>(prop)]; }

std::optional<Prop> find_property(std::string_view name) {
    const auto& rows = all_properties();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name) return static_cast<Prop>(i);
    }
    return std::nullopt;
}

std::span<const CallbackInfo> callback_table() { return all_callbacks(); }

const CallbackInfo& callback_info(CallbackId id) { return all_callbacks()[static_cast<size_t>(id)]; }

std::optional<CallbackId> find_callback(std::string_view name) {
    const auto& rows = all_callbacks();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name) return static_cast<CallbackId>(i);
    }
    return std::nullopt;
}

std::string UiError::display() const {
    switch (code) {
        case Code::no_application:
            return "the UI needs a QGuiApplication";
        case Code::load_failed:
            return "main window could not be loaded: " + detail;
        case Code::globals_missing:
            return "main window has no UI globals: " + detail;
        case Code::event_loop_failed:
            return "UI event loop failed: " + detail;
    }
    return detail;
}

MainWindow::MainWindow(std::unique_ptr<WindowBackend> backend)
    : backend_(std::move(backend)), held_models_(all_properties().size()) {}

MainWindow::~MainWindow() {
    // Tearing the window down changes properties; nothing may react to that any more.
    if (backend_) backend_->set_change_sink({});
}

Result<std::shared_ptr<MainWindow>, UiError> MainWindow::create() {
    auto backend = make_qml_backend();
    if (!backend) return fail(backend.error());
    std::shared_ptr<MainWindow> window(new MainWindow(std::move(*backend)));
    window->start();
    return window;
}

std::shared_ptr<MainWindow> MainWindow::create_headless() {
    std::shared_ptr<MainWindow> window(new MainWindow(make_headless_backend()));
    window->start();
    return window;
}

void MainWindow::start() {
    backend_->set_global(Global::runtime_text_english, read(Prop::english_ui));
    backend_->set_global(Global::platform_windows, read(Prop::windows_platform));
    backend_->set_change_sink([this](Prop prop) { property_changed(prop); });
    backend_->set_ui_requests(UiRequests{
        .raise = [this](CallbackId id, const QVariantList& values) { return WindowAccess::raise(*this, id, values); },
        .open_hifi_cable_guide = [this](int step) { open_hifi_cable_guide(step); },
        .cancel_audio_preparation = [this] { cancel_audio_preparation(); },
        .redetect_audio_devices = [this] { redetect_audio_devices(); },
        .start_configuration_guide = [this] { start_configuration_guide(); },
        .open_account_settings = [this] { open_account_settings(); },
        .call_window = [this](const QString& name, const QVariantList& values) {
            return WindowAccess::call_window(*this, name, values);
        },
        .key = [this](KeyScope scope, WindowKey key, bool shift, bool control) {
            return WindowAccess::key(*this, scope, key, shift, control);
        },
        .close_held = [this] { return close_held(); },
    });
    focus(FocusTarget::main);
}

bool MainWindow::is_headless() const { return backend_->headless(); }

bool MainWindow::copy_to_clipboard(std::string_view text) { return clipboard_writer()(text); }

MainWindow::ClipboardWriter MainWindow::clipboard_writer() const {
    if (backend_->headless()) {
        return [clipboard = headless_clipboard_](std::string_view text) {
            if (clipboard->refuses) return false;
            clipboard->text.assign(text);
            return true;
        };
    }
    return [](std::string_view text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) return false;
        const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        clipboard->setText(wanted);
        // The platform may refuse silently (no clipboard owner); reading back tells.
        return clipboard->text() == wanted;
    };
}

QVariant MainWindow::read(Prop prop) const { return backend_->read(prop); }

void MainWindow::write(Prop prop, const QVariant& value) {
    if (property_info(prop).type != PropType::Model) {
        backend_->write(prop, value);
        return;
    }
    // A list written as a variant is owned elsewhere (the UI definition or the caller); ours
    // is released once the UI has moved off it.
    auto previous = std::exchange(held_models_[static_cast<size_t>(prop)], nullptr);
    backend_->write(prop, value);
    previous.reset();
}

bool MainWindow::read_Bool(Prop prop) const { return read(prop).toBool(); }
std::int32_t MainWindow::read_Int(Prop prop) const { return read(prop).toInt(); }
float MainWindow::read_Float(Prop prop) const { return static_cast<float>(read(prop).toDouble()); }
double MainWindow::read_Real(Prop prop) const { return read(prop).toDouble(); }
std::string MainWindow::read_String(Prop prop) const { return read(prop).toString().toStdString(); }

std::shared_ptr<ListModel> MainWindow::read_Model(Prop prop) const {
    auto* model = qobject_cast<ListModel*>(read(prop).value<QObject*>());
    if (model == nullptr) return nullptr;
    const auto& held = held_models_[static_cast<size_t>(prop)];
    if (held.get() == model) return held;
    // A list the window declared itself: it lives as long as the window.
    return std::shared_ptr<ListModel>(model, [](ListModel*) {});
}

void MainWindow::write_Bool(Prop prop, bool value) { backend_->write(prop, QVariant(value)); }
void MainWindow::write_Int(Prop prop, std::int32_t value) { backend_->write(prop, QVariant(value)); }
void MainWindow::write_Float(Prop prop, float value) { backend_->write(prop, QVariant(static_cast<double>(value))); }
void MainWindow::write_Real(Prop prop, double value) { backend_->write(prop, QVariant(value)); }
void MainWindow::write_String(Prop prop, std::string_view value) {
    backend_->write(prop, QVariant(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))));
}

void MainWindow::write_Model(Prop prop, std::shared_ptr<ListModel> model) {
    // The previous list is released only after the UI has moved to the new one.
    auto previous = std::exchange(held_models_[static_cast<size_t>(prop)], model);
    backend_->write(prop, QVariant::fromValue<QObject*>(model.get()));
    previous.reset();
}

void MainWindow::focus(FocusTarget target) {
    last_focus_ = target;
    backend_->focus(target);
}

Status<UiError> MainWindow::select_ui_translation(bool english) {
    backend_->set_global(Global::tr_index, english ? 1 : 0);
    return {};
}

void MainWindow::set_text_in_language(Prop prop, BilingualText text) {
    if (property_info(prop).type != PropType::String) {
        panic(fmt::format("set_text_in_language: {} holds no text", property_info(prop).name));
    }
    const bool english = read_Bool(Prop::english_ui);
    std::erase_if(texts_in_language_, [prop](const TextInLanguage& kept) { return kept.prop == prop; });
    // Kept before the write, so a reaction to the write that writes the property again ends it.
    const std::string shown = text.in(english);
    texts_in_language_.push_back(TextInLanguage{prop, std::move(text), english});
    write_String(prop, shown);
}

void MainWindow::show_texts_in_language() {
    const bool english = read_Bool(Prop::english_ui);
    // A text written over a kept one ends it. A write below may make a reaction write another
    // property, so each is looked at afresh, by index, and copied before its write.
    for (std::size_t i = 0; i < texts_in_language_.size();) {
        TextInLanguage& kept = texts_in_language_[i];
        if (read_String(kept.prop) != kept.text.in(kept.english)) {
            texts_in_language_.erase(texts_in_language_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (kept.english == english) continue;
        kept.english = english;
        const Prop prop = kept.prop;
        const std::string shown = kept.text.in(english);
        write_String(prop, shown);
    }
}

void MainWindow::settle_posted_notices() {
    // Read back rather than watched: a write of the text a post shows changes nothing anyway.
    std::string shown = read_String(Prop::notice_text);
    const bool posted = posted_notices_.empty() ? shown.empty() : shown == posted_notices_.back().text;
    if (posted) return;
    posted_notices_.clear();
    if (!shown.empty()) posted_notices_.push_back(PostedNotice{std::nullopt, std::move(shown)});
}

void MainWindow::post_notice(NoticeOwner owner, std::string text) {
    if (text.empty()) {
        withdraw_notice(owner);
        return;
    }
    settle_posted_notices();
    std::erase_if(posted_notices_, [owner](const PostedNotice& posted) { return posted.owner == owner; });
    posted_notices_.push_back(PostedNotice{owner, text});
    write_String(Prop::notice_text, text);
}

void MainWindow::withdraw_notice(NoticeOwner owner) {
    settle_posted_notices();
    const auto found = std::find_if(posted_notices_.begin(), posted_notices_.end(),
                                    [owner](const PostedNotice& posted) { return posted.owner == owner; });
    if (found == posted_notices_.end()) return;
    const bool shown = std::next(found) == posted_notices_.end();
    posted_notices_.erase(found);
    if (!shown) return;
    // Copied: the write's reactions may post again.
    const std::string below = posted_notices_.empty() ? std::string() : posted_notices_.back().text;
    write_String(Prop::notice_text, below);
}

bool MainWindow::notice_stands(NoticeOwner owner) const {
    if (posted_notices_.empty() || read_String(Prop::notice_text) != posted_notices_.back().text) return false;
    return std::any_of(posted_notices_.begin(), posted_notices_.end(),
                       [owner](const PostedNotice& posted) { return posted.owner == owner; });
}

Status<UiError> MainWindow::run() { return backend_->run(); }

void MainWindow::close() { backend_->close(); }

void MainWindow::request_close() { backend_->request_close(); }

bool MainWindow::close_held() {
    if (!read_Bool(Prop::unsaved_close_dialog_open)) window_close_requested_.raise();
    if (!read_Bool(Prop::unsaved_close_dialog_open)) return false;
    // The question is asked inside the window: a close from the taskbar while the window is
    // minimised or behind another one would leave it unseen there. It comes to the front with
    // the question, and again with every further close while the question shows.
    bring_to_front();
    return true;
}

void MainWindow::close_without_saving() {
    write_Bool(Prop::unsaved_close_dialog_open, false);
    close();
}

void MainWindow::bring_to_front() { backend_->bring_to_front(); }

void MainWindow::minimize() { backend_->minimize(); }

WindowPresence MainWindow::presence() const { return backend_->presence(); }

// ---- WindowAccess ----

QVariant WindowAccess::read(const MainWindow& window, Prop prop) { return window.read(prop); }
void WindowAccess::write(MainWindow& window, Prop prop, const QVariant& value) { window.write(prop, value); }
bool WindowAccess::flag(const MainWindow& window, Prop prop) { return window.read_Bool(prop); }
int WindowAccess::number(const MainWindow& window, Prop prop) { return window.read_Int(prop); }
double WindowAccess::real(const MainWindow& window, Prop prop) { return window.read_Real(prop); }
std::string WindowAccess::text(const MainWindow& window, Prop prop) { return window.read_String(prop); }
std::shared_ptr<ListModel> WindowAccess::model(const MainWindow& window, Prop prop) { return window.read_Model(prop); }
void WindowAccess::set_flag(MainWindow& window, Prop prop, bool value) { window.write_Bool(prop, value); }
void WindowAccess::set_number(MainWindow& window, Prop prop, int value) { window.write_Int(prop, value); }
void WindowAccess::set_real(MainWindow& window, Prop prop, double value) { window.write_Real(prop, value); }
void WindowAccess::set_text(MainWindow& window, Prop prop, std::string_view value) { window.write_String(prop, value); }
void WindowAccess::set_model(MainWindow& window, Prop prop, std::shared_ptr<ListModel> model) {
    window.write_Model(prop, std::move(model));
}

QVariant WindowAccess::raise(MainWindow& window, CallbackId id, const QVariantList& values) {
    switch (id) {
#define ORVANE_UI_RAISE_CASE(name, result, arguments, invoker) \
    case CallbackId::name:                                     \
        return raise_with(window.name##_, values);
        ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_RAISE_CASE)
#undef ORVANE_UI_RAISE_CASE
    }
    return {};
}

void WindowAccess::set_handler(MainWindow& window, CallbackId id, std::function<QVariant(const QVariantList&)> handler) {
    switch (id) {
#define ORVANE_UI_HANDLER_CASE(name, result, arguments, invoker) \
    case CallbackId::name:                                       \
        set_variant_handler(window.name##_, std::move(handler)); \
        return;
        ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_HANDLER_CASE)
#undef ORVANE_UI_HANDLER_CASE
    }
}

bool WindowAccess::has_handler(const MainWindow& window, CallbackId id) {
    switch (id) {
#define ORVANE_UI_HAS_CASE(name, result, arguments, invoker) \
    case CallbackId::name:                                   \
        return window.name##_.has_handler();
        ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_HAS_CASE)
#undef ORVANE_UI_HAS_CASE
    }
    return false;
}

QVariant WindowAccess::global(const MainWindow& window, Global member) { return window.backend_->global(member); }
void WindowAccess::set_global(MainWindow& window, Global member, const QVariant& value) {
    window.backend_->set_global(member, value);
}
void WindowAccess::set_localize_handler(MainWindow& window, LocalizeHandler handler) {
    window.backend_->set_localize_handler(std::move(handler));
}
std::string WindowAccess::localize(const MainWindow& window, std::string_view text) {
    return window.backend_->localize(text);
}
FocusTarget WindowAccess::last_focus(const MainWindow& window) { return window.last_focus_; }
QObject* WindowAccess::ui_root(const MainWindow& window) { return window.backend_->ui_root(); }
void WindowAccess::set_change_observer(MainWindow& window, std::function<void(Prop)> observer) {
    window.change_observer_ = std::move(observer);
}

}  // namespace orvane::ui
