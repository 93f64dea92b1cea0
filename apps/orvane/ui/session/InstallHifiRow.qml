// "Install Hi-Fi" at the end of the incoming-audio row while the Hi-Fi Cable is missing: a
// link-look button over its whole cell that opens the Hi-Fi Cable guide at its install step,
// and reports its window box as the guide's entry 4.
import QtQuick
import Orvane.Ui
import "../private/anchors.js" as Anchors

Item {
    id: root

    property var window: null

    readonly property point origin: Anchors.window_origin(root)

    function report_anchor() {
        const w = root.window
        if (!w || !w.hifi_guide_anchor_x)
            return
        Anchors.set_row(w.hifi_guide_anchor_x, 4, root.origin.x)
        Anchors.set_row(w.hifi_guide_anchor_y, 4, root.origin.y)
        Anchors.set_row(w.hifi_guide_anchor_width, 4, root.width)
        Anchors.set_row(w.hifi_guide_anchor_height, 4, 51)
    }
    onOriginChanged: report_anchor()
    onWidthChanged: report_anchor()
    Component.onCompleted: report_anchor()

    implicitHeight: 51

    Button {
        objectName: "install_hifi"
        width: root.width
        height: 51
        kind: "link"
        opens: true
        text: root.window && root.window.english_ui ? "Install Hi-Fi" : "安装 Hi-Fi"
        onClicked: {
            if (root.window)
                root.window.open_hifi_cable_guide(4)
        }
    }
}
