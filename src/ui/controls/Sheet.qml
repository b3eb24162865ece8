import QtQuick
import QtQuick.Window
import Pricelark

// A modal window owned by the popover that holds one sheet (the comparison, the cost
// calculator). Its content is created each time the sheet opens and destroyed when it closes,
// so every opening starts from the popover's current state. Escape alone does not close it:
// its content's Done (Ctrl+Escape) or the window's close button do.
Window {
    id: sheet
    // Builds the sheet's content; the content closes the sheet by calling `sheet.close()`.
    property Component content
    // The content while the sheet is open.
    readonly property Item sheetItem: loader.item
    // True from present() until the sheet closes; the content exists while it is.
    property bool open: false

    // The content decides the size, and the window manager cannot change it: a sheet is laid
    // out for one size only.
    readonly property int contentWidth: loader.item
                                        ? Math.max(1, Math.ceil(loader.item.implicitWidth)) : 400
    readonly property int contentHeight: loader.item
                                         ? Math.max(1, Math.ceil(loader.item.implicitHeight)) : 300

    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: Tokens.bg0
    width: contentWidth
    height: contentHeight
    minimumWidth: contentWidth
    maximumWidth: contentWidth
    minimumHeight: contentHeight
    maximumHeight: contentHeight

    Loader {
        id: loader
        anchors.fill: parent
        active: sheet.open
        sourceComponent: sheet.content
        focus: true
    }

    onVisibleChanged: if (!visible) open = false
    // A sheet that grows (the calculator's list filling up) stays on the screen.
    onHeightChanged: if (visible) moveTo(Placement.keptOnScreen(sheet))

    // Builds the content, then shows the sheet centred over the window that owns it, inside
    // the screen's usable area like the popover.
    function present() {
        sheet.open = true
        if (sheet.transientParent)
            moveTo(Placement.sheetPosition(sheet, sheet.transientParent))
        sheet.show()
        sheet.raise()
        sheet.requestActivate()
    }

    function moveTo(point) {
        sheet.x = point.x
        sheet.y = point.y
    }
}
