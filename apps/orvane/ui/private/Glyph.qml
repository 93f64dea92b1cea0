// One line glyph: constant SVG path data in a view box, fitted into this item inset by half
// the stroke width, scaled uniformly by the smaller ratio and centred. The stroke width is in
// item pixels and does not scale. `dots` holds subpaths drawn with round caps (dots).
import QtQuick
import QtQuick.Shapes
import Orvane.Ui

Item {
    id: root

    property string path_data: ""
    property string dots: ""
    property real view_width: 24
    property real view_height: 24
    property real stroke_width: 1.7
    // Filled glyphs have no stroke and so no inset.
    property bool filled: false
    property int cap_style: ShapePath.FlatCap
    property int join_style: ShapePath.MiterJoin
    // The stroke colour (the fill colour of filled glyphs) lives on the path itself, so a
    // theme switch evaluates one binding per glyph.
    property alias color: main_path.strokeColor

    readonly property real inset: filled ? 0 : stroke_width / 2
    readonly property real fit_scale: Math.max(0, Math.min((width - 2 * inset) / view_width,
                                                           (height - 2 * inset) / view_height))

    // Fills the glyph's box, so the software renderer's layer is of the glyph's size.
    ShapeLayer {
        objectName: "shape_layer"
        anchors.fill: parent
        visible: root.path_data !== "" && root.fit_scale > 0

        Shape {
            objectName: "shape"
            x: root.inset + (root.width - 2 * root.inset - root.view_width * root.fit_scale) / 2
            y: root.inset + (root.height - 2 * root.inset - root.view_height * root.fit_scale) / 2
            width: root.view_width * root.fit_scale
            height: root.view_height * root.fit_scale
            antialiasing: true
            // The OpenGL (and any other hardware) renderer draws a Shape's triangles without
            // antialiasing: there the glyph is drawn into a 4-sample layer, which smooths its edges
            // whatever the window's own surface offers (an X server may have no multisampled
            // visual). The software renderer paints the path antialiased itself and gets no
            // layer of this kind (its ShapeLayer above has one of its own).
            layer.enabled: Platform.multisampled_glyphs && visible && GraphicsInfo.api !== GraphicsInfo.Software
                           && GraphicsInfo.api !== GraphicsInfo.Unknown
            layer.samples: 4
            layer.smooth: true

            ShapePath {
                id: main_path
                scale: Qt.size(root.fit_scale, root.fit_scale)
                // A filled glyph has no stroke (width -1), whatever its stroke colour.
                strokeColor: Theme.text_color
                strokeWidth: root.filled ? -1 : root.stroke_width
                fillColor: root.filled ? main_path.strokeColor : Theme.transparent_color
                capStyle: root.cap_style
                joinStyle: root.join_style
                miterLimit: 4
                PathSvg { path: root.path_data }
            }
            ShapePath {
                scale: Qt.size(root.fit_scale, root.fit_scale)
                strokeColor: root.dots === "" ? Theme.transparent_color : main_path.strokeColor
                strokeWidth: root.stroke_width
                fillColor: Theme.transparent_color
                capStyle: ShapePath.RoundCap
                PathSvg { path: root.dots }
            }
        }
    }
}
