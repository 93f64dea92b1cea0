// The row that offers to install the program's virtual audio devices: one strong button,
// 182 px wide in English and 130 px in Chinese, 12 px below the row's top. It only reports
// `clicked`; the page opens the install prompt.
import QtQuick
import Orvane.Ui

Item {
    id: root

    // Widths follow the window's interface language flag, the label the translation.
    property bool english: false

    signal clicked()

    implicitHeight: 42
    height: 42

    Button {
        objectName: "install_virtual_devices"
        y: 12
        width: root.english ? 182 : 130
        height: 30
        kind: "dark"
        text: Tr.t("安装虚拟声卡", "Install virtual devices")
        onClicked: root.clicked()
    }
}
