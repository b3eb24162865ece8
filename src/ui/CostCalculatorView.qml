import QtQuick

// Monthly cost of a workload across the curated models; the content of the calculator sheet.
Item {
    id: view
    property var store
    // Done (or Ctrl+Escape) was pressed.
    signal done()

    implicitWidth: 460
    implicitHeight: 520
}
