// The main window without QML: the declared initial values and bindings of Main.qml kept in
// memory, with QML's rules for writes (a write replaces a binding; an equal value notifies
// nobody; bindings update before anyone else hears of a change).
#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include "orvane/ui/list_model.hpp"
#include "window_backend.hpp"

namespace orvane::ui {
namespace {

constexpr double kNumberTolerance = 0.000001;
bool near(double value, double target) { return std::abs(value - target) < kNumberTolerance; }

struct BindingInfo {
    Binding id;
    std::vector<Prop> reads;
};

const std::vector<BindingInfo>& binding_table() {
    static const std::vector<BindingInfo> rows = {
        {Binding::system_font_family, {Prop::windows_platform}},
        {Binding::session_busy,
         {Prop::active_mode, Prop::venue_running, Prop::translating, Prop::audio_preparation_pending}},
        {Binding::shown_caption_rows,
         {Prop::active_mode, Prop::venue_running, Prop::venue_live_view, Prop::venue_caption_rows, Prop::chat_rows,
          Prop::no_rows}},
        {Binding::sign_in_page_shown, {Prop::sign_in_required, Prop::signed_in}},
        {Binding::anchored_popup_allowed, {Prop::macos_platform, Prop::windows_platform, Prop::active_mode}},
        {Binding::venue_language_menu_index,
         {Prop::language_menu_picker, Prop::venue_source_language_index, Prop::venue_target_language_index}},
        {Binding::language_menu_rows,
         {Prop::language_menu_picker, Prop::meeting_source_choices, Prop::meeting_target_choices}},
        {Binding::voice_list_rows, {Prop::provider_index, Prop::doubao_voice_options, Prop::qwen_voice_options}},
    };
    return rows;
}

QVariant coerce(PropType type, const QVariant& value) {
    switch (type) {
        case PropType::Bool:
            return QVariant(value.toBool());
        case PropType::Int:
            // A QML int property rounds a fractional number.
            return QVariant(static_cast<int>(std::lround(value.toDouble())));
        case PropType::Float:
        case PropType::Real:
            return QVariant(value.toDouble());
        case PropType::String:
            return QVariant(value.toString());
        case PropType::Model:
            return QVariant::fromValue<QObject*>(value.value<QObject*>());
    }
    return value;
}

bool same(PropType type, const QVariant& a, const QVariant& b) {
    if (type == PropType::Model) return a.value<QObject*>() == b.value<QObject*>();
    return a == b;
}

class HeadlessBackend final : public WindowBackend {
public:
    HeadlessBackend() {
        const auto rows = property_table();
        slots_.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) initialise(static_cast<Prop>(i), rows[i]);
        // Bindings read the constants above, so they come second.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].initial.kind == Initial::Kind::Bound) {
                slots_[i].bound = rows[i].initial.binding;
                slots_[i].value = coerce(rows[i].type, evaluate(rows[i].initial.binding));
            }
        }
    }

    bool headless() const override { return true; }

    QVariant read(Prop prop) const override { return slots_[index(prop)].value; }

    void write(Prop prop, const QVariant& value) override {
        auto& slot = slots_[index(prop)];
        slot.bound = Binding::none;
        slot.translated = false;
        store(prop, coerce(property_info(prop).type, value));
    }

    void set_change_sink(std::function<void(Prop)> sink) override { sink_ = std::move(sink); }
    void set_ui_requests(UiRequests requests) override { requests_ = std::move(requests); }
    void focus(FocusTarget) override {}

    QVariant global(Global member) const override {
        switch (member) {
            case Global::tr_index:
                return tr_index_;
            case Global::runtime_text_english:
                return runtime_text_english_;
            case Global::runtime_text_ready:
                return runtime_text_ready_;
            case Global::theme_dark:
                return theme_dark_;
            case Global::platform_windows:
                return platform_windows_;
        }
        return {};
    }

    void set_global(Global member, const QVariant& value) override {
        switch (member) {
            case Global::tr_index:
                tr_index_ = value.toInt();
                retranslate();
                return;
            case Global::runtime_text_english:
                runtime_text_english_ = value.toBool();
                return;
            case Global::runtime_text_ready:
                runtime_text_ready_ = value.toBool();
                return;
            case Global::theme_dark:
                theme_dark_ = value.toBool();
                return;
            case Global::platform_windows:
                platform_windows_ = value.toBool();
                return;
        }
    }

    void set_localize_handler(LocalizeHandler handler) override { localize_handler_ = std::move(handler); }

    std::string localize(std::string_view text) const override {
        if (!runtime_text_ready_) return std::string(text);
        return localize_handler_ ? localize_handler_(text, runtime_text_english_) : std::string();
    }

    Status<UiError> run() override {
        if (QCoreApplication::instance() == nullptr) return fail(UiError{UiError::Code::no_application, {}});
        const int code = QCoreApplication::exec();
        if (code != 0) return fail(UiError{UiError::Code::event_loop_failed, "exit code " + std::to_string(code)});
        return {};
    }

    void close() override {
        if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
    }

    QObject* ui_root() const override { return nullptr; }

private:
    struct Slot {
        QVariant value;
        Binding bound = Binding::none;
        bool translated = false;  // a UI text (or list of them) that follows Tr.index
    };

    static size_t index(Prop prop) { return static_cast<size_t>(prop); }
    static const PropertyInfo& info_of(size_t i) { return property_info(static_cast<Prop>(i)); }

    bool english() const { return tr_index_ == 1; }

    QString ui_text(const Initial::UiPair& pair) const {
        const auto& form = english() ? pair.second : pair.first;
        return QString::fromUtf8(form.data(), static_cast<qsizetype>(form.size()));
    }

    ListModel* own_list() {
        owned_.push_back(std::make_unique<ListModel>());
        return owned_.back().get();
    }

    void initialise(Prop prop, const PropertyInfo& info) {
        auto& slot = slots_[index(prop)];
        const auto& init = info.initial;
        switch (init.kind) {
            case Initial::Kind::Zero:
            case Initial::Kind::Bound:
                if (info.type == PropType::Model) {
                    slot.value = QVariant::fromValue<QObject*>(own_list());
                } else if (info.type == PropType::String) {
                    slot.value = QString();
                } else {
                    slot.value = coerce(info.type, QVariant(0));
                }
                return;
            case Initial::Kind::Bool:
                slot.value = QVariant(init.flag);
                return;
            case Initial::Kind::Int:
                slot.value = QVariant(init.number);
                return;
            case Initial::Kind::Real:
                slot.value = QVariant(init.real);
                return;
            case Initial::Kind::Text:
                slot.value = QString::fromUtf8(init.text.first.data(), static_cast<qsizetype>(init.text.first.size()));
                return;
            case Initial::Kind::UiText:
                slot.value = ui_text(init.text);
                slot.translated = true;
                return;
            case Initial::Kind::Texts: {
                auto* list = own_list();
                QVariantList values;
                for (auto text : init.texts) values.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
                list->set_values(values);
                slot.value = QVariant::fromValue<QObject*>(list);
                return;
            }
            case Initial::Kind::UiTexts: {
                auto* list = own_list();
                slot.value = QVariant::fromValue<QObject*>(list);
                slot.translated = true;
                fill_ui_texts(*list, init.ui_texts);
                return;
            }
            case Initial::Kind::Bools: {
                auto* list = own_list();
                QVariantList values;
                for (bool flag : init.bools) values.append(flag);
                list->set_values(values);
                slot.value = QVariant::fromValue<QObject*>(list);
                return;
            }
        }
    }

    void fill_ui_texts(ListModel& list, const std::vector<Initial::UiPair>& pairs) const {
        QVariantList values;
        for (const auto& pair : pairs) values.append(ui_text(pair));
        list.set_values(values);
    }

    // Declared texts follow the toolkit translation until a write replaces them. A declared
    // list stays the same list; its rows change.
    void retranslate() {
        const auto rows = property_table();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!slots_[i].translated) continue;
            const auto& init = rows[i].initial;
            if (init.kind == Initial::Kind::UiText) {
                store(static_cast<Prop>(i), ui_text(init.text));
            } else if (auto* list = qobject_cast<ListModel*>(slots_[i].value.value<QObject*>())) {
                fill_ui_texts(*list, init.ui_texts);
            }
        }
    }

    void store(Prop prop, const QVariant& value, bool always_announce = false) {
        auto& slot = slots_[index(prop)];
        const PropType type = property_info(prop).type;
        if (!always_announce && same(type, slot.value, value)) return;
        slot.value = value;
        // As in QML: bindings that read the value update before anyone else hears of it.
        for (const auto& binding : binding_table()) {
            if (std::find(binding.reads.begin(), binding.reads.end(), prop) == binding.reads.end()) continue;
            for (size_t i = 0; i < slots_.size(); ++i) {
                if (slots_[i].bound != binding.id) continue;
                // QML re-announces a list-valued binding whenever it is re-evaluated, even when
                // it yields the same list.
                const PropType type = info_of(i).type;
                store(static_cast<Prop>(i), coerce(type, evaluate(binding.id)), type == PropType::Model);
            }
        }
        if (sink_) sink_(prop);
    }

    bool flag(Prop prop) const { return read(prop).toBool(); }
    int number(Prop prop) const { return read(prop).toInt(); }

    QVariant evaluate(Binding binding) const {
        switch (binding) {
            case Binding::none:
                return {};
            case Binding::system_font_family:
                return flag(Prop::windows_platform) ? QStringLiteral("Segoe UI") : QStringLiteral("PingFang SC");
            case Binding::session_busy:
                return near(number(Prop::active_mode), 2)
                           ? flag(Prop::venue_running)
                           : flag(Prop::translating) || flag(Prop::audio_preparation_pending);
            case Binding::shown_caption_rows:
                if (near(number(Prop::active_mode), 2)) {
                    return flag(Prop::venue_running) && flag(Prop::venue_live_view) ? read(Prop::venue_caption_rows)
                                                                                    : read(Prop::no_rows);
                }
                return read(Prop::chat_rows);
            case Binding::sign_in_page_shown:
                return flag(Prop::sign_in_required) && !flag(Prop::signed_in);
            case Binding::anchored_popup_allowed:
                return (flag(Prop::macos_platform) || flag(Prop::windows_platform)) &&
                       !near(number(Prop::active_mode), 2);
            case Binding::venue_language_menu_index:
                return near(number(Prop::language_menu_picker), 0) ? read(Prop::venue_source_language_index)
                                                                   : read(Prop::venue_target_language_index);
            case Binding::language_menu_rows:
                return near(number(Prop::language_menu_picker), 0) ? read(Prop::meeting_source_choices)
                                                                   : read(Prop::meeting_target_choices);
            case Binding::voice_list_rows:
                return near(number(Prop::provider_index), 0) ? read(Prop::doubao_voice_options)
                                                             : read(Prop::qwen_voice_options);
        }
        return {};
    }

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<ListModel>> owned_;
    std::function<void(Prop)> sink_;
    UiRequests requests_;
    LocalizeHandler localize_handler_;
    int tr_index_ = 0;
    bool runtime_text_english_ = false;
    bool runtime_text_ready_ = false;
    bool theme_dark_ = false;
    bool platform_windows_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace orvane::ui
