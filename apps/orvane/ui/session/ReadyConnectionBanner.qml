// The connection-error banner of a failed start, bound to the main window: the service of the
// current mode, its notice (or the banner's own sentence), Retry starting the session again
// (offered while a start can work), "Check service and key" opening the settings on their
// service tab and, once the balance ran out, "Top up" opening the recharge page. Shown at the top of the
// ready content while there are no captions, and in the first caption row while there are.
import QtQuick
import Orvane.Ui
import "../private/retry_focus.js" as RetryFocus
import "../private/start_rules.js" as StartRules

ConnectionBanner {
    id: root

    property var window: null

    service_name: window ? window.active_service_name : ""
    message: window ? window.active_notice_text : ""
    cause: window ? window.session_failure_cause : 0
    // Retry starts the session again, so it is offered only while a start can work (a missing
    // speaker back, for one); the banner's line says what to do until then.
    retry_offered: StartRules.start_allowed(window)

    // A retry that fails again makes the banner anew (the old one goes as the start begins):
    // the new banner's Retry takes back the focus the old one had, so the keyboard stays where
    // the user was.
    onRetry: {
        if (!root.window)
            return
        RetryFocus.had_focus = root.retry_focused
        root.window.toggle_session()
    }
    Component.onCompleted: {
        if (RetryFocus.had_focus) {
            RetryFocus.had_focus = false
            root.focus_retry()
        }
    }
    onCheck_service: {
        if (!root.window)
            return
        root.window.settings_tab = 0
        root.window.settings_open = true
    }
    // The recharge page, as the account page's Top up opens it.
    onTop_up: {
        if (root.window)
            root.window.start_recharge()
    }
}
