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

    flags: Qt.Dialog
    modality: Qt.WindowModal
    color: Tokens.bg0
    width: loader.item ? Math.max(1, loader.item.implicitWidth) : 400
    height: loader.item ? Math.max(1, loader.item.implicitHeight) : 300

    Loader {
        id: loader
        anchors.fill: parent
        active: sheet.open
        sourceComponent: sheet.content
        focus: true
    }

    onVisibleChanged: if (!visible) open = false

    // Builds the content, then shows the sheet centred over the window that owns it.
    function present() {
        sheet.open = true
        const owner = sheet.transientParent
        if (owner) {
            sheet.x = owner.x + Math.round((owner.width - sheet.width) / 2)
            sheet.y = owner.y + Math.round((owner.height - sheet.height) / 2)
        }
        sheet.show()
        sheet.raise()
        sheet.requestActivate()
    }
}
