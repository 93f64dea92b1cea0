// The item every Qt Quick Shape of the window is drawn in: it holds the Shape (as its child) and,
// under the software renderer, draws it through a layer of the item's own size. That renderer
// paints a Shape itself, outside the clipping its ancestors ask for, wherever the Shape lies
// wholly outside them: a glyph of a row scrolled out of a list would be drawn over whatever lies
// beyond the list. Drawn into a layer, the Shape leaves a plain image in the scene, which every
// clip cuts; a glyph whose box lies on whole pixels is copied pixel for pixel. The OpenGL (and
// any other hardware) renderer clips a Shape as it should and needs no layer here.
import QtQuick

Item {
    layer.enabled: visible && width > 0 && height > 0 && GraphicsInfo.api === GraphicsInfo.Software
}
