// MainWindow: the application's only way into the UI. Properties, callbacks and the window's
// public functions, generated from main_window_table.hpp. The same class runs over the real
// QML window (Main.qml) or over a headless property store for tests; both share every line of
// logic here, so a handler tested headless behaves the same in the program.
//
// Thread contract: UI thread only, for every member. Background work posts to the event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/ui/list_model.hpp"
#include "orvane/ui/main_window_table.hpp"
#include "orvane/ui/main_window_types.hpp"

class QVariant;

namespace orvane::ui {

enum class Prop : std::uint16_t {
#define ORVANE_UI_PROP_ENUM(name, type, access, initial) name,
    ORVANE_MAIN_WINDOW_PUBLIC_PROPERTIES(ORVANE_UI_PROP_ENUM)
    ORVANE_MAIN_WINDOW_PRIVATE_PROPERTIES(ORVANE_UI_PROP_ENUM)
#undef ORVANE_UI_PROP_ENUM
};

enum class CallbackId : std::uint8_t {
#define ORVANE_UI_CALLBACK_ENUM(name, result, arguments, invoker) name,
    ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_CALLBACK_ENUM)
#undef ORVANE_UI_CALLBACK_ENUM
};

struct PropertyInfo {
    std::string_view name;
    PropType type;
    Access access;
    bool is_public;
    Initial initial;
};

struct CallbackInfo {
    std::string_view name;
    std::vector<PropType> arguments;  // Bool, Int or String each
    bool returns_text;
    bool has_invoker;
};

// The table, in declaration order (public properties first, then the window's own).
std::span<const PropertyInfo> property_table();
const PropertyInfo& property_info(Prop prop);
std::optional<Prop> find_property(std::string_view name);
std::span<const CallbackInfo> callback_table();
const CallbackInfo& callback_info(CallbackId id);
std::optional<CallbackId> find_callback(std::string_view name);

struct UiError {
    enum class Code : std::uint8_t { no_application, load_failed, globals_missing, event_loop_failed };
    Code code;
    std::string detail;
    std::string display() const;
};

namespace detail {

// One handler slot. Raising takes the handler out while it runs, so a raise from inside the
// handler finds the slot empty and does nothing; an empty slot yields the default result.
// A Panic in a handler ends that handler only (it is logged); the slot keeps its handler.
template <class Signature>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    using Handler = std::function<R(A...)>;

    void set(Handler handler) { slot_ = std::move(handler); }
    bool has_handler() const { return static_cast<bool>(slot_); }

    template <class... B>
    R raise(B&&... arguments) {
        Handler handler = std::exchange(slot_, nullptr);
        if (!handler) return R();
        if constexpr (std::is_void_v<R>) {
            run_catching_panic([&] { handler(std::forward<B>(arguments)...); });
            restore(std::move(handler));
        } else {
            R result{};
            run_catching_panic([&] { result = handler(std::forward<B>(arguments)...); });
            restore(std::move(handler));
            return result;
        }
    }

private:
    // A handler registered while the old one ran is kept.
    void restore(Handler handler) {
        if (!slot_) slot_ = std::move(handler);
    }

    Handler slot_;
};

}  // namespace detail

class WindowBackend;
class WindowAccess;

class MainWindow : public std::enable_shared_from_this<MainWindow> {
public:
    // The real window: loads Main.qml into its own QML engine. Needs a QGuiApplication. Copies
    // english_ui into RuntimeText.english and windows_platform into Platform.windows, starts
    // the window's reactions to property changes and gives the initial keyboard focus.
    // Errors: no_application, load_failed (with the QML errors), globals_missing.
    static Result<std::shared_ptr<MainWindow>, UiError> create();

    // The same interface over an in-memory store that keeps the declared initial values and
    // bindings of Main.qml. Needs no application object. For tests of handlers and reactions.
    static std::shared_ptr<MainWindow> create_headless();

    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool is_headless() const;

    // Properties: get_x / set_x as the table's access column says. Setting a property replaces
    // any binding the window declared for it; an equal value notifies nobody, except that a
    // list always counts as new unless it is the very same list. A list getter returns the
    // shared list the application set, or the window's own declared list (owned by the window).
#define ORVANE_UI_GETTER(name, type) \
    PropTraits<PropType::type>::value get_##name() const { return read_##type(Prop::name); }
#define ORVANE_UI_SETTER(name, type) \
    void set_##name(PropTraits<PropType::type>::param value) { write_##type(Prop::name, std::move(value)); }
#define ORVANE_UI_ACCESS_G(name, type) ORVANE_UI_GETTER(name, type)
#define ORVANE_UI_ACCESS_S(name, type) ORVANE_UI_SETTER(name, type)
#define ORVANE_UI_ACCESS_GS(name, type) ORVANE_UI_GETTER(name, type) ORVANE_UI_SETTER(name, type)
#define ORVANE_UI_ACCESS_N(name, type)
#define ORVANE_UI_ACCESSORS(name, type, access, initial) ORVANE_UI_ACCESS_##access(name, type)
    ORVANE_MAIN_WINDOW_PUBLIC_PROPERTIES(ORVANE_UI_ACCESSORS)
#undef ORVANE_UI_ACCESSORS
#undef ORVANE_UI_ACCESS_N
#undef ORVANE_UI_ACCESS_GS
#undef ORVANE_UI_ACCESS_S
#undef ORVANE_UI_ACCESS_G
#undef ORVANE_UI_SETTER
#undef ORVANE_UI_GETTER

    // Callbacks: on_x registers the one handler (dropping the previous one); invoke_x raises
    // the callback for the application where the table says it has an invoker.
#define ORVANE_UI_INVOKER_invoker(name, result)                      \
    template <class... A>                                            \
    result invoke_##name(A&&... arguments) {                         \
        return name##_.raise(std::forward<A>(arguments)...);         \
    }
#define ORVANE_UI_INVOKER_no_invoker(name, result)
#define ORVANE_UI_CALLBACK_API(name, result, arguments, invoker)                                   \
    void on_##name(std::function<result arguments> handler) { name##_.set(std::move(handler)); } \
    ORVANE_UI_INVOKER_##invoker(name, result)
    ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_CALLBACK_API)
#undef ORVANE_UI_CALLBACK_API
#undef ORVANE_UI_INVOKER_no_invoker
#undef ORVANE_UI_INVOKER_invoker

    // Opens the Hi-Fi Cable setup guide at `step` (variant 1 when the cable is installed, 0
    // when missing), closing the device picker and the voice pick list. Only while
    // windows_platform is true; otherwise nothing changes.
    void open_hifi_cable_guide(int step);
    // With an audio preparation pending or waiting: bumps audio_preparation_generation, clears
    // both flags and audio_setup_busy (unless the Hi-Fi Cable line test runs). Else nothing.
    void cancel_audio_preparation();
    // A user-requested device re-detection: unless a refresh or an audio set-up step runs,
    // sets device_detection_requested, clears audio_devices_status_text and raises
    // refresh_audio_devices. Else nothing (the previous result line stays).
    void redetect_audio_devices();
    // The Hi-Fi Cable guide closing itself: clears hifi_cable_guide_open, then raises
    // set_windows_audio_auto when `apply` (Skip, the close button, Escape), then gives the
    // keyboard focus back to the main focus element. "Done" closes without `apply`.
    void close_hifi_cable_guide(bool apply);
    // Shows the configuration guide at step 0 when signed in, no session is busy, no venue
    // session runs, onboarding is done and no caption rows are shown. Else nothing.
    void start_configuration_guide();
    // Signed in: opens the settings dialog on the Account tab and raises sync_account. Signed
    // out: opens the sign-in dialog at its first step and raises load_sign_in_methods.
    void open_account_settings();
    // The onboarding wizard's last step: hides the wizard (onboarding_visible false), then
    // raises finish_onboarding, whose handler records that onboarding is done.
    void finish_onboarding_wizard();

    // ---- Session actions and the service menu ----
    // The start/stop action of every start control: cancels a pending audio preparation, stops
    // a running session, opens what a start still needs, or starts a meeting or venue session.
    // A meeting start shows translating and the status "正在连接" before it raises
    // start_with_audio_preparation.
    void toggle_session();
    // Signed out: opens the sign-in dialog at step 0 and raises load_sign_in_methods. Signed in:
    // opens the API key dialog for the service of the current mode.
    void request_missing_setup();
    // The API key dialog's save: refused while signed out and for an empty key outside Qwen; a
    // key of fewer than 12 user-perceived characters (or of white space only) leaves the
    // dialog's message; for Qwen the workspace text is parsed and checked first, and a refused
    // workspace leaves its message and saves nothing. A save that passes stores the key as
    // typed (`save_api_key`) and closes the dialog with the key field emptied.
    void submit_api_key_dialog();
    // The summary's billing choice: signed in, no meeting translation and no venue session
    // running, closes the service menu and raises set_access_mode(managed), also for the mode
    // already in force. Else nothing.
    void choose_access_mode(bool managed);
    // The own-API card's "Configure API key": while the own-key mode lacks a key for the active
    // service and no Google sign-in, translation or venue session runs, opens the settings
    // dialog on the Service tab and asks request_missing_setup for the key dialog. Else nothing.
    void open_billing_action();
    // Chooses service `index` (0-3) from the service menu and closes the menu; refused for an
    // index outside 0-3, a service that cannot be chosen, a running session or while signed out.
    void select_service(int index);
    // Moves the service menu's keyboard highlight over Qwen, Doubao, Gemini, OpenAI and the
    // manage row, skipping services that cannot be chosen.
    void move_service_highlight(bool forward);
    // The key handlers of the window: true when the key was taken. The start shortcut sees a key
    // before the focused element; `control_or_meta` is Ctrl (or Meta/⌘) held.
    bool service_menu_key(WindowKey key);
    bool start_shortcut_key(WindowKey key, bool control_or_meta);

    // ---- Pick lists ----
    // Opens the audio device picker for one role (1-6) or closes it when it already shows that
    // role; refused while a venue session runs in venue mode, and for roles 5-6 while a session
    // or an audio set-up step runs. Asks the application for fresh device lists.
    void open_device_picker(bool input, int role);
    // Apply row `index` of the open list and close it; refusals leave the list open.
    void choose_picked_device(int index);
    void choose_voice_row(int index);
    // Chooses translation node `index` (0 automatic, 1 Shanghai, 2 Singapore), closes the node
    // menu and raises select_translation_node, also for the node already chosen; refused for an
    // index outside 0-2, a running session or own API keys (the menu stays open).
    void choose_translation_node(int index);
    void select_language_row(int index);
    // Moves the language menu's selection by `step` (-1 or 1), wrapping, and keeps it in view.
    void move_language_selection_by_key(int step);
    void scroll_voice_list_selection_into_view();
    void scroll_language_list_selection_into_view();
    void scroll_language_list_to_selection();
    // A click on side 0 (left) or 1 (right) of the language pair bar: opens the language menu
    // for that side, moves it there from the other side, or closes it on a second click.
    // Refused while a session is busy, in a meeting while the Qwen direction pickers are
    // offered, and for the venue input side while it has fewer than two languages.
    void toggle_language_side_menu(int side);
    // A click on direction slot `slot` (0-3) of the Qwen direction selector: opens the language
    // menu for that slot, closing the other pick lists, or closes it on a second click. Refused
    // unless the Qwen lists are ready, and while a session is busy, in venue mode or while the
    // settings dialog is open.
    void open_language_menu(int slot);
    bool device_picker_key(WindowKey key);
    bool voice_list_key(WindowKey key, bool shift);
    bool language_menu_key(WindowKey key, bool shift);
    // The window-wide Escape: whether it is enabled now, and closing the topmost open overlay
    // (one per press).
    bool escape_enabled() const;
    void escape_pressed();

    // Puts `text` on the system clipboard (the headless window's own in-memory clipboard). False
    // when the clipboard did not take it.
    bool copy_to_clipboard(std::string_view text);
    // What copy_to_clipboard does, as a function that stays usable once this window is gone (it
    // holds the system clipboard, or the headless window's clipboard, not the window). UI thread.
    using ClipboardWriter = std::function<bool(std::string_view text)>;
    ClipboardWriter clipboard_writer() const;
    // The headless window's clipboard text, and a switch that makes it refuse (tests).
    std::string headless_clipboard_text() const { return headless_clipboard_->text; }
    void set_headless_clipboard_refuses(bool refuses) { headless_clipboard_->refuses = refuses; }

    // Selects the toolkit translation of the UI definition's own texts ("en" when english,
    // none otherwise); the texts declared with Tr.t follow at once.
    Status<UiError> select_ui_translation(bool english);

    // A text the application words in the interface language: writes the form english_ui
    // names into the text property `prop` and keeps both forms. When english_ui changes, the
    // window writes the other form while the property still shows the one it wrote; any other
    // text written into it since (by the application or a page) ends that. A later call for the
    // same property replaces the kept text. Panics for a property that holds no text.
    void set_text_in_language(Prop prop, BilingualText text);

    // The notice line (notice_text) as its writers share it. post_notice shows `text` as
    // `owner`'s notice over whatever stands (an empty text withdraws it); withdraw_notice takes
    // the owner's notice down, and the line shows again the latest notice that still stands,
    // or nothing. An owner has one notice at most: a later post replaces its earlier one where
    // it stood. A text written into the line any other way (set_notice_text, a page, the
    // window's own functions) replaces every notice that stood, none of which comes back; it
    // stands itself, owned by nobody, until the next such write (an empty one clears the line).
    void post_notice(NoticeOwner owner, std::string text);
    void withdraw_notice(NoticeOwner owner);
    // Whether `owner`'s notice stands: shown, or under a later post.
    bool notice_stands(NoticeOwner owner) const;

    // Shows the window, runs the event loop until the window closes, hides it. Headless: the
    // event loop runs until something quits it.
    Status<UiError> run();
    // Closes the window as the user would, so run() returns and the normal shutdown follows;
    // it asks nothing (the program's own close: the exit signals, the test control's quit).
    // Headless: quits the event loop that run() runs, if any. UI thread only.
    void close();
    // The desktop's close (the title bar's close button, Alt+F4): raises window_close_requested
    // first; when its handler opens the close question (unsaved_close_dialog_open) the window
    // stays open, else it closes as close() does. While the question shows, another request
    // leaves it as it is. Without a handler nothing is asked.
    void request_close();
    // The test of request_close: raises window_close_requested unless the question already
    // shows; true when the window is to stay open, which it then brings to the front (shown
    // again when minimised, raised, focused), as the question is asked in it. The real
    // window's close event asks it.
    bool close_held();
    // The close question's "Close anyway": the question goes and the window closes as close()
    // does, without asking again.
    void close_without_saving();
    // Brings the window to the front, as a later start of the program asks: shown again when
    // it was minimised, raised above the desktop's other windows and given the focus.
    void bring_to_front();
    // Minimises the window, as its title bar's button does.
    void minimize();
    // How the desktop shows the window now (the headless window: as the two calls above left it,
    // shown and focused at first).
    WindowPresence presence() const;

private:
    friend class WindowAccess;
    explicit MainWindow(std::unique_ptr<WindowBackend> backend);
    void start();
    // A meeting start that passed its checks (the start control's or the start shortcut's):
    // translating, the earlier failure's cause gone, "正在连接", no notice, then
    // start_with_audio_preparation.
    void begin_meeting_start();

    bool read_Bool(Prop prop) const;
    std::int32_t read_Int(Prop prop) const;
    float read_Float(Prop prop) const;
    double read_Real(Prop prop) const;
    std::string read_String(Prop prop) const;
    std::shared_ptr<ListModel> read_Model(Prop prop) const;
    void write_Bool(Prop prop, bool value);
    void write_Int(Prop prop, std::int32_t value);
    void write_Float(Prop prop, float value);
    void write_Real(Prop prop, double value);
    void write_String(Prop prop, std::string_view value);
    void write_Model(Prop prop, std::shared_ptr<ListModel> model);
    QVariant read(Prop prop) const;
    void write(Prop prop, const QVariant& value);

    void property_changed(Prop prop);
    // After english_ui changed: the kept texts in its language (set_text_in_language).
    void show_texts_in_language();
    bool service_selectable(int index) const;
    void focus(FocusTarget target);
    void place_language_menu();

    std::unique_ptr<WindowBackend> backend_;
    std::vector<std::shared_ptr<ListModel>> held_models_;  // per property, lists set from C++
    FocusTarget last_focus_ = FocusTarget::none;
    std::function<void(Prop)> change_observer_;  // diagnostics and tests
    struct HeadlessClipboard {
        std::string text;
        bool refuses = false;
    };
    std::shared_ptr<HeadlessClipboard> headless_clipboard_ = std::make_shared<HeadlessClipboard>();
    // The texts set_text_in_language keeps: the property, both forms, the form written.
    struct TextInLanguage {
        Prop prop;
        BilingualText text;
        bool english;
    };
    std::vector<TextInLanguage> texts_in_language_;
    // The notices post_notice put on the notice line, oldest first; the last is the one shown.
    struct PostedNotice {
        std::optional<NoticeOwner> owner;  // none: a text written into the line directly
        std::string text;
    };
    std::vector<PostedNotice> posted_notices_;
    // Once the line shows a text the posts did not write, that text is the one that stands.
    void settle_posted_notices();

#define ORVANE_UI_CALLBACK_SLOT(name, result, arguments, invoker) detail::Callback<result arguments> name##_;
    ORVANE_MAIN_WINDOW_CALLBACKS(ORVANE_UI_CALLBACK_SLOT)
#undef ORVANE_UI_CALLBACK_SLOT
};

}  // namespace orvane::ui
