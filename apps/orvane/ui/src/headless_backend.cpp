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
#include "window_texts.hpp"

namespace orvane::ui {
namespace {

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

// Lists are compared by identity, not by their rows: the same list with other rows counts as
// equal, and a second list with equal rows counts as a change.
bool same(PropType type, const QVariant& a, const QVariant& b) {
    if (type == PropType::Model) return a.value<QObject*>() == b.value<QObject*>();
    return a == b;
}

// Holds one slot per row of the property table, with the row number equal to the `Prop` value.
// `write` and `retranslate` feed `store`, which updates the bindings that read the property by
// calling itself and then tells the sink. `subscribers_` and `subscriptions_` describe the same
// links from both ends, so change them only together, through `subscribe`.
class HeadlessBackend final : public WindowBackend {
public:
    HeadlessBackend() {
        const auto rows = property_table();
        slots_.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) initialise(static_cast<Prop>(i), rows[i]);
        // Needs the slots filled, since it reads the cable state and the UI language from them,
        // and comes before the bindings because one of them hands out this list.
        refresh_hifi_route_rows();
        // Bindings read the constants above, so they come second.
        subscribers_.resize(rows.size());
        subscriptions_.resize(rows.size());
        // Runs in table order and writes the slots directly, so no reader is updated here. A
        // binding that reads another bound property takes what that slot holds at this moment,
        // which is still its zero value if its row comes later.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].initial.kind == Initial::Kind::Bound) {
                // Set before the evaluation, as `evaluate_tracked` looks the binding up in the
                // slot.
                slots_[i].bound = rows[i].initial.binding;
                slots_[i].value = coerce(rows[i].type, evaluate_tracked(i));
            }
        }
    }

    bool headless() const override { return true; }

    QVariant read(Prop prop) const override {
        // While a binding is being evaluated, each property it reads is noted once, in the order
        // of the first read. Outside an evaluation `reads_` is null and a read leaves no trace.
        if (reads_ != nullptr && std::find(reads_->begin(), reads_->end(), prop) == reads_->end()) {
            reads_->push_back(prop);
        }
        return slots_[index(prop)].value;
    }

    void write(Prop prop, const QVariant& value) override {
        auto& slot = slots_[index(prop)];
        // The old binding leaves all its readers' lists before the new value is stored, so a later
        // change of what it read cannot overwrite the written value. This happens even when the
        // value written equals the present one and nobody is notified.
        if (slot.bound != Binding::none) subscribe(index(prop), {});
        slot.bound = Binding::none;
        // From here on a change of the toolkit language leaves the written value alone.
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

    // Only `tr_index` has an effect beyond its own field. None of the globals is announced to the
    // sink as such, and the bindings do not read them: a binding that depends on the platform
    // reads `Prop::windows_platform`, not `platform_windows`.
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

    // Until the runtime texts are ready the text comes back unchanged. Once they are, the handler
    // decides, and without a handler the result is an empty string, not the original text.
    std::string localize(std::string_view text) const override {
        if (!runtime_text_ready_) return std::string(text);
        return localize_handler_ ? localize_handler_(text, runtime_text_english_) : std::string();
    }

    // Blocks in the application's event loop until it ends. The quit that `close` asks for gives
    // code 0 and so success; a code of 3 would come back as `event_loop_failed` with "exit code
    // 3".
    Status<UiError> run() override {
        if (QCoreApplication::instance() == nullptr) return fail(UiError{UiError::Code::no_application, {}});
        const int code = QCoreApplication::exec();
        if (code != 0) return fail(UiError{UiError::Code::event_loop_failed, "exit code " + std::to_string(code)});
        return {};
    }

    void close() override {
        // Closed as a desktop would show it: no longer on the screen.
        presence_.visible = false;
        // `minimized` keeps its value: a window closed while minimized still reports it.
        presence_.active = false;
        if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
    }
    void request_close() override {
        // The holder is asked only here; `close` itself goes ahead without asking. With no
        // `close_held` set, nothing holds the window open.
        if (requests_.close_held && requests_.close_held()) return;
        close();
    }

    // The store imitates a desktop that does what it is asked.
    void bring_to_front() override { presence_ = WindowPresence{true, false, true}; }
    void minimize() override {
        // `visible` stays as it was, so a minimized window differs from a closed one.
        presence_.minimized = true;
        presence_.active = false;
    }
    WindowPresence presence() const override { return presence_; }

    // There is no item tree behind this backend, so callers have to cope with null.
    QObject* ui_root() const override { return nullptr; }

private:
    WindowPresence presence_{true, false, true};

    // At most one of `bound` and `translated` is in force: the first is set for declared bindings
    // only, the second for declared UI texts only, and a write clears both.
    struct Slot {
        QVariant value;
        Binding bound = Binding::none;
        bool translated = false;  // a UI text (or list of them) that follows Tr.index
    };

    static size_t index(Prop prop) { return static_cast<size_t>(prop); }
    static const PropertyInfo& info_of(size_t i) { return property_info(static_cast<Prop>(i)); }

    // Only index 1 is English; any other index takes the first text of a pair. This is separate
    // from `Prop::english_ui`, which chooses the language of the Hi-Fi route rows.
    bool english() const { return tr_index_ == 1; }

    QString ui_text(const Initial::UiPair& pair) const {
        const auto& form = english() ? pair.second : pair.first;
        return QString::fromUtf8(form.data(), static_cast<qsizetype>(form.size()));
    }

    ListModel* own_list() {
        // The lists are held by pointer, so the vector can grow without moving them and the raw
        // pointers kept in the slots stay valid as long as the backend lives. A list whose slot is
        // later overwritten stays here too.
        owned_.push_back(std::make_unique<ListModel>());
        return owned_.back().get();
    }

    void initialise(Prop prop, const PropertyInfo& info) {
        auto& slot = slots_[index(prop)];
        const auto& init = info.initial;
        switch (init.kind) {
            case Initial::Kind::Zero:
            case Initial::Kind::Bound:
                // A list property starts with an empty list of its own, not with null, so bindings
                // and callers find a list there before anyone writes one.
                if (info.type == PropType::Model) {
                    slot.value = QVariant::fromValue<QObject*>(own_list());
                } else if (info.type == PropType::String) {
                    // Strings need a case of their own: coercing the number 0 would give the text
                    // "0" instead of an empty one.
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
                // Takes the first form whatever the language and is not marked as translated, so
                // it stays put when `tr_index` changes.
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
            case Initial::Kind::Numbers: {
                auto* list = own_list();
                QVariantList values;
                for (double number : init.numbers) values.append(number);
                list->set_values(values);
                slot.value = QVariant::fromValue<QObject*>(list);
                return;
            }
        }
    }

    void fill_ui_texts(ListModel& list, const std::vector<Initial::UiPair>& pairs) const {
        QVariantList values;
        for (const auto& pair : pairs) values.append(ui_text(pair));
        // Refills the list in place. The slot keeps the same pointer, so this does not pass
        // through `store`, and neither the sink nor the bindings are told by this class.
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
                // Goes through `store`, so a text that reads the same in both languages notifies
                // nobody, and one that differs also updates the bindings that read it. The slot
                // stays marked as translated and follows the next change as well.
                store(static_cast<Prop>(i), ui_text(init.text));
            } else if (auto* list = qobject_cast<ListModel*>(slots_[i].value.value<QObject*>())) {
                fill_ui_texts(*list, init.ui_texts);
            }
        }
    }

    void store(Prop prop, const QVariant& value, bool always_announce = false) {
        auto& slot = slots_[index(prop)];
        const PropType type = property_info(prop).type;
        // This check also ends the chain of updates: a binding that yields its old value goes no
        // further to its own readers. List bindings skip it, so they must not depend on each other
        // in a circle, or the recursion would not end.
        if (!always_announce && same(type, slot.value, value)) return;
        slot.value = value;
        // The rows change before the bindings do, so the selected index fits them when it is
        // announced. As the cable becomes ready without the meeting bus, the rows grow from one to
        // two and the headphone row moves from 0 to 1; `device_picker_selected` then turns to 1
        // with that row already there.
        if (prop == Prop::hifi_cable_ready || prop == Prop::english_ui) refresh_hifi_route_rows();
        // As in QML: bindings that read the value update before anyone else hears of it, in the
        // order in which they first read it.
        const std::vector<size_t> readers = subscribers_[index(prop)];
        // Walks a copy, because evaluating a reader can add or remove entries in the live list.
        for (size_t i : readers) {
            // The sink runs inside the nested `store` calls and may write to a property further
            // down this copy; that write has removed its binding, and the written value must
            // stand.
            if (slots_[i].bound == Binding::none) continue;
            // QML re-announces a list-valued binding whenever it is re-evaluated, even when it
            // yields the same list.
            const PropType type = info_of(i).type;
            // The reader's own readers and its announcement are finished within this call, so the
            // sink hears of dependent properties first and of the property that caused it last. A
            // property reached by two paths can be evaluated twice.
            store(static_cast<Prop>(i), coerce(type, evaluate_tracked(i)), type == PropType::Model);
        }
        if (sink_) sink_(prop);
    }

    // Evaluates the binding of slot `i`, recording what it reads, as QML does: a property read
    // for the first time joins the end of that property's readers, one read before keeps its
    // place, one no longer read drops the binding.
    QVariant evaluate_tracked(size_t i) {
        std::vector<Prop> reads;
        // There is one such pointer, so evaluations must not nest. They don't, since `evaluate`
        // takes the stored values of other bound properties and does not recompute them. It is
        // cleared before the local vector goes away.
        reads_ = &reads;
        QVariant value = evaluate(slots_[i].bound);
        reads_ = nullptr;
        subscribe(i, reads);
        return value;
    }

    void subscribe(size_t reader, const std::vector<Prop>& reads) {
        auto& held = subscriptions_[reader];
        for (Prop prop : held) {
            // Properties read again are left untouched in both loops, which is what keeps their
            // place. When `language_menu_picker` goes from 0 to 1, `language_menu_rows` leaves the
            // readers of `meeting_source_choices`, joins the end of those of
            // `meeting_target_choices` and keeps its place under `language_menu_picker`.
            if (std::find(reads.begin(), reads.end(), prop) != reads.end()) continue;
            auto& list = subscribers_[index(prop)];
            list.erase(std::remove(list.begin(), list.end(), reader), list.end());
        }
        for (Prop prop : reads) {
            if (std::find(held.begin(), held.end(), prop) == held.end()) subscribers_[index(prop)].push_back(reader);
        }
        held = reads;
    }

    // The helpers from here on go through `read`, so what they look at counts as read by the
    // binding that calls them.
    bool flag(Prop prop) const { return read(prop).toBool(); }
    int number(Prop prop) const { return read(prop).toInt(); }
    bool venue() const { return near_number(number(Prop::active_mode), 2); }
    bool status_is(std::string_view word) const {
        return read(Prop::status_text).toString() == QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    }
    bool meeting_failed() const { return status_is(kFailedStatus) || status_is(kConfigErrorStatus); }
    // Reads the kind and the service both, as the UI's helper function does.
    bool voice_list_doubao() const {
        // Both are read before the test: inside the condition, kind 2 would skip the provider and
        // the binding would lose its subscription to it. Kind 2 is true with any provider, kinds 0
        // and 3 only with provider 0.
        const int kind = number(Prop::voice_list_kind);
        const int provider = number(Prop::provider_index);
        return near_number(kind, 2) || ((near_number(kind, 0) || near_number(kind, 3)) && near_number(provider, 0));
    }
    bool hifi_route_picker() const {
        // The role is read only while the picker mode is on, so with the mode off a change of role
        // updates nothing through this test.
        return flag(Prop::device_picker_mode) && near_number(number(Prop::device_picker_role), 6);
    }
    // The role-6 picker's rows: one list whose rows follow the cable state and the UI language.
    void refresh_hifi_route_rows() {
        const bool english = flag(Prop::english_ui);
        QVariantList values;
        if (flag(Prop::hifi_cable_ready)) values.append(QStringLiteral("Hi-Fi Cable"));
        // The headphone row is present in both states and comes last, which
        // `device_picker_selected` relies on.
        values.append(QString::fromUtf8(english ? kHeadphoneRouteEnglish : kHeadphoneRouteChinese));
        // The list is refilled only when the rows differ, so a call that changes nothing leaves it
        // alone.
        if (hifi_route_rows_->values() != values) hifi_route_rows_->set_values(values);
    }

    QVariant evaluate(Binding binding) const {
        // Each case must take its inputs through `read`, `flag` or `number`, or the binding will
        // not follow them. Short-circuiting matters: an operand that is skipped is not subscribed
        // to until an evaluation reaches it. Rows and counts taken from a list subscribe to the
        // property holding the list, not to its contents. The caller coerces the result to the
        // property's type.
        switch (binding) {
            case Binding::none:
                return {};
            case Binding::system_font_family:
                return flag(Prop::windows_platform) ? QStringLiteral("Segoe UI") : QStringLiteral("PingFang SC");
            case Binding::session_busy:
                return near_number(number(Prop::active_mode), 2)
                           ? flag(Prop::venue_running)
                           : flag(Prop::translating) || flag(Prop::audio_preparation_pending);
            case Binding::shown_caption_rows:
                if (venue()) {
                    return flag(Prop::venue_running) && flag(Prop::venue_live_view) ? read(Prop::venue_caption_rows)
                                                                                    : read(Prop::no_rows);
                }
                // A failed meeting keeps its captions on show after translating has stopped.
                // Otherwise the result is the `no_rows` list, not null.
                return flag(Prop::translating) || meeting_failed() ? read(Prop::chat_rows) : read(Prop::no_rows);
            case Binding::sign_in_page_shown:
                return flag(Prop::sign_in_required) && !flag(Prop::signed_in);
            case Binding::anchored_popup_allowed:
                return (flag(Prop::macos_platform) || flag(Prop::windows_platform)) &&
                       !near_number(number(Prop::active_mode), 2);
            case Binding::venue_language_menu_index:
                return near_number(number(Prop::language_menu_picker), 0) ? read(Prop::venue_source_language_index)
                                                                   : read(Prop::venue_target_language_index);
            case Binding::language_menu_rows:
                return near_number(number(Prop::language_menu_picker), 0) ? read(Prop::meeting_source_choices)
                                                                   : read(Prop::meeting_target_choices);
            case Binding::voice_list_rows:
                // Kind 4 has a list of its own and is settled before the choice between the two
                // services.
                if (near_number(number(Prop::voice_list_kind), 4)) return read(Prop::venue_voices);
                return voice_list_doubao() ? read(Prop::doubao_voice_options) : read(Prop::qwen_voice_options);
            case Binding::voice_list_doubao:
                return voice_list_doubao();
            case Binding::voice_list_row_names:
                return voice_list_doubao() ? read(Prop::doubao_voice_rows) : read(Prop::qwen_voice_rows);
            case Binding::voice_list_anchor:
                if (near_number(number(Prop::voice_list_kind), 4)) return QVariant(double(number(Prop::venue_voice_index)));
                return QVariant(double(voice_list_doubao() ? number(Prop::doubao_voice_index)
                                                           : number(Prop::qwen_voice_index)));
            case Binding::device_picker_rows:
                // Tested first, so the route picker's rows win whatever the venue, input and
                // output flags say. `device_picker_selected` tests in the same order, and the two
                // must stay in step for the index to belong to the rows shown.
                if (hifi_route_picker()) return QVariant::fromValue<QObject*>(hifi_route_rows_.get());
                if (flag(Prop::device_picker_for_venue)) {
                    return flag(Prop::device_picker_for_input) ? read(Prop::venue_inputs)
                                                               : read(Prop::venue_output_devices);
                }
                if (flag(Prop::device_picker_for_input)) return read(Prop::microphones);
                return flag(Prop::device_picker_for_output) ? read(Prop::translation_outputs)
                                                            : read(Prop::listen_sources);
            case Binding::device_picker_selected:
                if (hifi_route_picker()) {
                    // With the cable ready the rows are cable (0) and headphones (1), and the
                    // meeting bus selects the cable. Without the cable the headphone row is the
                    // only one, so the index is 0 whatever the bus flag says.
                    return flag(Prop::hifi_cable_ready) && !flag(Prop::listen_via_meeting_bus) ? 1 : 0;
                }
                if (flag(Prop::device_picker_for_venue)) {
                    return flag(Prop::device_picker_for_input) ? read(Prop::venue_input_index)
                                                               : read(Prop::venue_output_index);
                }
                if (flag(Prop::device_picker_for_input)) return read(Prop::microphone_index);
                return flag(Prop::device_picker_for_output) ? read(Prop::translation_output_index)
                                                            : read(Prop::listen_source_index);
            case Binding::session_connecting:
                if (venue()) return near_number(number(Prop::venue_state), 1);
                return status_is(kConnectingStatus) || flag(Prop::audio_preparation_pending);
            case Binding::session_failed:
                if (venue()) return near_number(number(Prop::venue_state), 5);
                return meeting_failed();
            case Binding::audio_ready:
                if (venue()) return flag(Prop::venue_input_available) && flag(Prop::venue_outputs_valid);
                // On Windows, listening through the meeting bus counts as ready without
                // `any_direction_ready`, provided the cable is not missing and the translation
                // output is ready.
                return flag(Prop::any_direction_ready) ||
                       (flag(Prop::windows_platform) && flag(Prop::listen_via_meeting_bus) &&
                        !flag(Prop::hifi_cable_missing) && flag(Prop::translation_output_ready));
            case Binding::service_access_ready:
                // The order sets the priority: an unavailable managed service refuses even where
                // managed access is granted, and managed access makes the keys irrelevant.
                if (flag(Prop::managed_service_unavailable)) return false;
                if (flag(Prop::managed_access)) return true;
                return venue() ? flag(Prop::venue_api_key_configured) : flag(Prop::personal_key_configured);
            case Binding::start_shortcut_mode:
                return near_number(number(Prop::active_mode), 0) || near_number(number(Prop::active_mode), 2);
            case Binding::qwen_language_rows:
                // Even slots are sources and odd ones targets: slot 4 shows the source names, slot
                // 5 the target names.
                return number(Prop::qwen_route_slot) % 2 == 0 ? read(Prop::qwen_source_language_names)
                                                               : read(Prop::qwen_target_language_names);
            case Binding::venue_language_rows:
                return near_number(number(Prop::language_menu_picker), 0) ? read(Prop::venue_source_languages)
                                                                   : read(Prop::venue_target_languages);
            case Binding::incoming_audio_selectable:
                return flag(Prop::windows_platform) && !venue() &&
                       !(flag(Prop::hifi_cable_ready) && flag(Prop::listen_via_meeting_bus));
            case Binding::qwen_language_picker_active: {
                if (!flag(Prop::qwen_meeting_languages_ready)) return false;
                if (flag(Prop::language_menu_open) && flag(Prop::qwen_route_menu)) return true;
                const auto* flags = qobject_cast<ListModel*>(read(Prop::qwen_picker_flags).value<QObject*>());
                if (flags == nullptr) return false;
                // Looks at the first eight flags at most, fewer when the list is shorter; an empty
                // list gives false.
                for (int i = 0; i < std::min(flags->count(), 8); ++i) {
                    if (flags->cell(i).toBool()) return true;
                }
                return false;
            }
            case Binding::language_menu_viewport_height: {
                // The Qwen list opens 18 px under its picker and keeps 12 px above the window's
                // bottom edge: up to ten 40 px rows with 7 px of padding above and below.
                const auto* rows = qobject_cast<ListModel*>(read(Prop::qwen_language_rows).value<QObject*>());
                const auto* anchors = qobject_cast<ListModel*>(read(Prop::language_anchor_y).value<QObject*>());
                const int slot = number(Prop::qwen_route_slot);
                const QVariant anchor = anchors != nullptr && slot >= 0 ? anchors->cell(slot) : QVariant();
                // An anchor that is absent or invalid counts as 0. With an anchor at 100 and a
                // window 700 high, the top is 118 and the room below it 570: six rows need 254 and
                // get it, while twelve would need 494 and are cut to 420. In a window 400 high the
                // room is 270, which then limits the twelve rows.
                const double top = (anchor.isValid() ? anchor.toDouble() : 0.0) + 18;
                const double content = (rows != nullptr ? rows->count() : 0) * 40.0 + 14;
                return std::min({content, read(Prop::window_height).toDouble() - top - 12, 420.0});
            }
        }
        return {};
    }

    std::vector<Slot> slots_;
    // Per property: the bound slots that read it, in the order they started to; per bound slot:
    // what it read last time.
    std::vector<std::vector<size_t>> subscribers_;
    std::vector<std::vector<Prop>> subscriptions_;
    mutable std::vector<Prop>* reads_ = nullptr;
    std::vector<std::unique_ptr<ListModel>> owned_;
    // Created with the members, before the constructor's body runs, because the body already fills
    // it. It stays the same object for the backend's whole life, so the pointer given out by
    // `device_picker_rows` stays valid.
    std::unique_ptr<ListModel> hifi_route_rows_ = std::make_unique<ListModel>();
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
