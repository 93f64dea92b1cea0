// A card's own focus scope takes the keyboard focus from the control inside it (a press on the
// card beside its controls): the ring leaves the control, Space and Return press nothing, and
// the card's Tab order goes on from its last stop. The toolkit hands a scope's focus back to the
// child that held it last, so the focus is cleared along the chain from that child up to the
// scope first.
.pragma library

// `focused` is the window's active focus item.
function take(scope, focused) {
    const chain = []
    let item = focused
    for (; item && item !== scope; item = item.parent)
        chain.push(item)
    if (item === scope)
        chain.forEach((held) => { held.focus = false })
    scope.forceActiveFocus(Qt.MouseFocusReason)
}
