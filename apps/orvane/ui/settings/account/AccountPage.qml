// The settings dialog's Account and API usage tabs, one page for both: a scrolling column of
// pieces that each exist exactly while their condition holds. The account view shows the header
// and either the sign-in card or the signed-in account's sections; the API usage view shows
// the personal API Token records and the link to the online usage page. The recharge link
// block and the account result line stand at the foot of either view. Everything shown mirrors
// the main window; every action goes back to it.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // The main window: what the page shows, and the callbacks its pieces raise.
    property var window: null

    readonly property var w: window
    readonly property bool api_usage_view: !!w && w.settings_tab === 4
    readonly property bool signed_in: !!w && w.signed_in
    readonly property bool managed_access: !!w && w.managed_access
    readonly property bool account_busy: !!w && (w.google_sign_in_busy || w.google_binding_busy || w.sms_busy)
    readonly property bool session_running: !!w && (w.translating || w.venue_running)
    // The signed-in user's own name, shown as the service gave it (never through the localizer,
    // which would rewrite a name that happens to read like one of the program's texts).
    readonly property string account_name: w ? w.account_name : ""
    readonly property string account_id: w ? w.account_id : ""
    readonly property bool google_linked: !!w && w.google_linked
    readonly property bool phone_linked: !!w && w.phone_linked
    readonly property bool balance_insufficient: !!w && w.balance_insufficient
    readonly property string recharge_url: w ? w.recharge_url : ""
    readonly property var usage_records: w ? w.history_records : null
    readonly property bool has_usage_records: !!usage_records && usage_records.count > 0
    // Application texts, in the interface language once, here; the pieces show them as given.
    readonly property string sign_in_methods_text: w ? RuntimeText.localize(w.sign_in_methods_text) : ""
    readonly property string balance_text: w ? RuntimeText.localize(w.balance_text) : ""
    readonly property string balance_breakdown_text: w ? RuntimeText.localize(w.balance_breakdown_text) : ""
    readonly property string account_status_text: w ? RuntimeText.localize(w.account_status_text) : ""

    // The answers to the page's actions (a failed top-up, a failed refresh, a linked phone) are
    // written in the status note at the column's end, often below the part shown. After a press
    // of the user's, the note is scrolled into view as a focused control is when its answer comes,
    // and kept there while the column settles around it. Whatever else moves the page ends that
    // until the next press: the keys or the focus moving, the wheel, a drag, the scroll bar. So
    // does the other view (Account, API usage) of the page.
    property bool follow_status_note: false
    // The page moves because the note is being brought into view, not because the user moved it.
    property bool revealing_status_note: false

    readonly property bool account_sections: signed_in && !api_usage_view
    readonly property real content_width: scroll.content_width
    readonly property real piece_width: content_width - 56
    readonly property alias scroll_host: scroll

    // A press whose answer the status note gives (also the dialog's Refresh, which the dialog
    // reports here).
    function expect_status_answer() {
        follow_status_note = true
    }
    function reveal_status_note() {
        if (!follow_status_note || !status_note.item)
            return
        revealing_status_note = true
        scroll.reveal(status_note, 8)
        revealing_status_note = false
    }
    DeferredCall {
        id: reveal_status_note_later
        onTriggered: root.reveal_status_note()
    }
    onAccount_status_textChanged: {
        if (account_status_text !== "")
            reveal_status_note_later.schedule()
    }
    onApi_usage_viewChanged: follow_status_note = false

    // ---- What the pieces raise ----
    function open_sign_in() {
        if (!w)
            return
        w.sign_in_step = 0
        w.sign_in_open = true
        w.load_sign_in_methods()
    }
    function open_api_usage() {
        if (!w)
            return
        w.settings_tab = 4
        w.settings_open = true
        if (w.signed_in)
            w.sync_account()
    }
    function start_recharge() {
        if (!w)
            return
        expect_status_answer()
        w.start_recharge()
        w.sync_account()
    }
    function open_service_settings() {
        if (w)
            w.settings_tab = 0
    }
    function start_google_binding() {
        expect_status_answer()
        if (w)
            w.start_google_binding()
    }
    function begin_phone_binding() {
        expect_status_answer()
        if (w)
            w.begin_phone_binding()
    }
    function set_access_mode(managed) {
        expect_status_answer()
        if (w)
            w.set_access_mode(managed)
    }
    function copy_text(text) { if (w) w.copy_text(text) }
    function sign_out() {
        expect_status_answer()
        if (w)
            w.sign_out()
    }
    function open_usage_page() { if (w) w.open_usage_page() }
    function reopen_browser() {
        expect_status_answer()
        if (w)
            w.reopen_browser()
    }

    // A column piece 28 px in from both sides, and a card row that spans the column and keeps
    // those margins itself.
    component Piece: Loader {
        x: 28
        width: root.piece_width
        visible: active
    }
    component CardRow: Loader {
        width: root.content_width
        visible: active
    }

    ScrollHost {
        id: scroll
        objectName: "account_scroll"
        anchors.fill: parent
        content_height: column.implicitHeight
        // The bar lies over the right margin that every piece keeps (28 px), so the pieces
        // keep their width when it comes and goes.
        bar_over_content: true
        // Only a real move ends the following: a wheel turn or a drag at the page's end moves
        // nothing and leaves the answer to come into view.
        onValueChanged: if (!root.revealing_status_note) root.follow_status_note = false

        Column {
            id: column
            objectName: "account_column"
            width: scroll.content_width
            bottomPadding: 24
            // The content's end moves with the note: shown again once the column has its height.
            onImplicitHeightChanged: if (root.follow_status_note) reveal_status_note_later.schedule()

            Piece {
                objectName: "AccountHeaderCard"
                active: !root.api_usage_view
                sourceComponent: AccountHeaderCard {
                    signed_in: root.signed_in
                    account_name: root.account_name
                    methods_text: root.sign_in_methods_text
                }
            }
            CardRow {
                objectName: "AccountSignInCard"
                active: !root.signed_in
                sourceComponent: AccountSignInCard {
                    account_busy: root.account_busy
                    onAction: root.open_sign_in()
                }
            }
            Piece {
                objectName: "SignInMethodsHeading"
                active: root.account_sections
                sourceComponent: AccountSectionHeading { section: "sign_in_methods" }
            }
            CardRow {
                objectName: "GoogleAccountRow"
                active: root.account_sections
                sourceComponent: GoogleAccountRow {
                    linked: root.google_linked
                    account_busy: root.account_busy
                    onAction: root.start_google_binding()
                }
            }
            CardRow {
                objectName: "PhoneNumberRow"
                active: root.account_sections
                sourceComponent: PhoneNumberRow {
                    linked: root.phone_linked
                    account_busy: root.account_busy
                    onAction: root.begin_phone_binding()
                }
            }
            Piece {
                objectName: "BalanceSectionHeading"
                active: root.account_sections
                sourceComponent: AccountSectionHeading { section: "balance" }
            }
            CardRow {
                objectName: "BalanceCard"
                active: root.account_sections
                sourceComponent: BalanceCard {
                    balance_text: root.balance_text
                    breakdown_text: root.balance_breakdown_text
                    insufficient: root.balance_insufficient
                    account_busy: root.account_busy
                    onAction: root.start_recharge()
                }
            }
            Piece {
                objectName: "ServiceModeHeading"
                active: root.account_sections
                sourceComponent: AccountSectionHeading { section: "service_mode" }
            }
            CardRow {
                objectName: "ServiceModeCard"
                active: root.account_sections
                sourceComponent: ServiceModeCard {
                    managed_access: root.managed_access
                    session_running: root.session_running
                    account_busy: root.account_busy
                    onAccess_mode_requested: (managed) => root.set_access_mode(managed)
                }
            }
            CardRow {
                objectName: "ApiUsageCard"
                active: root.account_sections
                sourceComponent: ApiUsageCard {
                    onAction: root.open_api_usage()
                }
            }
            CardRow {
                objectName: "ServicesAndKeysCard"
                active: root.signed_in && !root.managed_access && !root.api_usage_view
                sourceComponent: ServicesAndKeysCard {
                    onAction: root.open_service_settings()
                }
            }
            Piece {
                objectName: "AccountInformationHeading"
                active: root.account_sections
                sourceComponent: AccountSectionHeading { section: "account_information" }
            }
            CardRow {
                objectName: "AccountIdRow"
                active: root.account_sections
                sourceComponent: AccountIdRow {
                    account_id: root.account_id
                    onCopy_requested: (text) => root.copy_text(text)
                }
            }
            CardRow {
                objectName: "SignOutCard"
                active: root.account_sections
                sourceComponent: SignOutCard {
                    account_busy: root.account_busy
                    onAction: root.sign_out()
                }
            }
            Piece {
                objectName: "PersonalApiUsageHeading"
                active: root.api_usage_view
                sourceComponent: AccountSectionHeading { section: "personal_api_usage" }
            }
            Piece {
                objectName: "ApiUsageScopeNote"
                active: root.api_usage_view
                sourceComponent: AccountNote { note: "api_usage_scope" }
            }
            Piece {
                objectName: "AccountSectionSpacer"
                active: root.api_usage_view
                sourceComponent: Item { implicitHeight: 16; height: 16 }
            }
            Piece {
                objectName: "ApiUsageEmptyState"
                active: root.api_usage_view && !root.has_usage_records
                sourceComponent: ApiUsageEmptyState {}
            }
            Piece {
                objectName: "UsageRecordList"
                active: root.api_usage_view
                sourceComponent: UsageRecordList { records: root.usage_records }
            }
            Piece {
                objectName: "UsageRecordLimitNote"
                active: root.api_usage_view
                sourceComponent: AccountNote { note: "usage_record_limit" }
            }
            Piece {
                objectName: "ManagedServiceUsageHeading"
                active: root.api_usage_view
                sourceComponent: AccountSectionHeading { section: "managed_service_usage" }
            }
            CardRow {
                objectName: "OnlineUsageCard"
                active: root.api_usage_view
                sourceComponent: OnlineUsageCard {
                    onAction: root.open_usage_page()
                }
            }
            Piece {
                objectName: "RechargeLinkPanel"
                active: root.recharge_url !== ""
                sourceComponent: RechargeLinkPanel {
                    url: root.recharge_url
                    account_busy: root.account_busy
                    onCopy_requested: (text) => root.copy_text(text)
                    onReopen_requested: root.reopen_browser()
                }
            }
            Piece {
                id: status_note
                objectName: "AccountStatusNote"
                active: root.account_status_text !== ""
                // The column places a note that comes (or grows) after its text changed.
                onYChanged: if (root.follow_status_note) reveal_status_note_later.schedule()
                onHeightChanged: if (root.follow_status_note) reveal_status_note_later.schedule()
                sourceComponent: AccountNote {
                    note: "account_status"
                    status_text: root.account_status_text
                }
            }
        }
    }
}
