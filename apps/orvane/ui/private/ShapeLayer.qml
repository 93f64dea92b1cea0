// The item every Qt Quick Shape of the window is drawn in: it holds the Shape (as its child) and
// draws it through a layer of the item's own size.
// - The software renderer paints a Shape itself, outside the clipping its ancestors ask for,
//   wherever the Shape lies wholly outside them: a glyph of a row scrolled out of a list would be
//   drawn over whatever lies beyond the list. Drawn into a layer, the Shape leaves a plain image
//   in the scene, which every clip cuts. The layer is of the item's size, so a glyph whose box
//   lies on whole pixels is copied pixel for pixel.
// - The OpenGL (and any other hardware) renderer clips a Shape as it should, but draws its
//   triangles without antialiasing: there the layer has 4 samples, which smooth the edges
//   whatever the window's own surface offers (an X server may have no multisampled visual).
//   `Platform.multisampled_glyphs` switches these layers off for the frame-time benchmark.
import QtQuick
import Orvane.Ui

Item {
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
    readonly property bool hardware: !software && GraphicsInfo.api !== GraphicsInfo.Unknown

    layer.enabled: visible && width > 0 && height > 0 && (software || (hardware && Platform.multisampled_glyphs))
    layer.samples: hardware ? 4 : 0
    layer.smooth: true
}
