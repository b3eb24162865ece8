import QtQuick

// Side-by-side comparison of the selected models; the content of the compare sheet.
Item {
    id: view
    property var store
    // Ids picked with the rows' compare toggles.
    property var selectedIds: []
    // Done (or Ctrl+Escape) was pressed.
    signal done()

    implicitWidth: 600
    implicitHeight: 480
}
