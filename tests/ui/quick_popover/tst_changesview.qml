import QtQuick
import QtTest
import Pricelark
import Pricelark.Stores
import PricelarkTest

// The Changes sheet as the popover opens it: the keyboard and the mouse through its lines to
// the model in the popover.
TestCase {
    id: testCase
    name: "ChangesView"
    width: 420
    height: 600
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        ContentView {}
    }

    // Noon of 15 August 2026 (UTC): the fixture catalogue's free Nemotron Nano VL, which no
    // curated list names, leaves it nine days later.
    readonly property date now: new Date("2026-08-15T12:00:00Z")
    readonly property string leavingId: "nvidia/nemotron-nano-12b-v2-vl:free"

    function makeView() {
        const store = Fixtures.loadStore("2026-08-19.json", now)
        tryVerify(() => store.models.length > 0, 5000, "the fixture catalogue loads")
        Fixtures.pinClock(now)
        const view = createTemporaryObject(viewComponent, testCase, { store: store })
        verify(view)
        waitForRendering(view)
        return view
    }

    // The log file with one fetch two hours before `now`, each change {id, kind, key, old, new}.
    function writeLog(changes) {
        ChangeLogFile.write(JSON.stringify({
            version: 1,
            changes: changes.map(c => Object.assign({
                seen: "2026-08-15T10:00:00Z", previousFetch: "2026-08-14T10:00:00Z",
                name: "Maker: " + c.id, old: null, new: null
            }, c))
        }))
    }

    function priceFall(id) {
        return { id: id, kind: "price", key: "input", old: "0.000002", new: "0.000001" }
    }

    // Opens the sheet with Ctrl+H in the popover and gives it the keyboard.
    function openWithKeyboard(view) {
        testCase.Window.window.requestActivate()
        tryVerify(() => testCase.Window.window.active)
        keySequence("Ctrl+H")
        return shownSheet(view)
    }

    function shownSheet(view) {
        compare(view.showChanges, true)
        compare(view.busyWithSheet, true)
        const sheet = findChild(view, "changesSheet")
        tryCompare(sheet, "visible", true)
        sheet.requestActivate()
        tryCompare(sheet, "active", true)
        tryVerify(() => sheet.sheetItem.list.activeFocus, 1000, "the list has the keyboard")
        return sheet
    }

    function lineTexts(sheet) {
        const list = sheet.sheetItem.list
        const texts = []
        for (let i = 0; i < list.count; ++i) {
            const line = list.itemAtIndex(i)
            texts.push(findChild(line, "lineName").text + " · " + findChild(line, "lineText").text)
        }
        return texts
    }

    function closed(view, sheet) {
        tryCompare(view, "showChanges", false)
        tryCompare(sheet, "visible", false)
        compare(view.busyWithSheet, false)
    }

    function cleanup() {
        Fixtures.releaseClock()
        ChangeLogFile.remove()
        for (const id of Pins.ids.slice())
            Pins.toggle(id)
    }

    // Open with Ctrl+H, walk with the arrows, Return opens the model (a listed one in place,
    // a catalogue one through the search), Tab reaches the choice, Escape closes.
    function test_keyboard() {
        const view = makeView()
        const listed = view.listModel.ids[2]
        Pins.toggle(leavingId)
        writeLog([priceFall(listed), { id: "x/other", kind: "added" }])

        let sheet = openWithKeyboard(view)
        const list = sheet.sheetItem.list
        compare(list.currentIndex, 0)
        compare(lineTexts(sheet), [
            "Nemotron Nano 12B 2 VL (free) · Leaves 24 Aug (9 days)",
            listed + " · Input $2.00 → $1.00 (−50 %)",
        ])
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 1)
        keyClick(Qt.Key_Return)
        closed(view, sheet)
        compare(view.expandedID, listed)
        compare(view.searchVisible, false)
        compare(findChild(view, "modelList").currentIndex, 2)

        // Not in the list under this filter: a search for its id brings it from the
        // catalogue, and its details say that it leaves.
        sheet = openWithKeyboard(view)
        compare(sheet.sheetItem.list.currentIndex, 0)
        keyClick(Qt.Key_Return)
        closed(view, sheet)
        compare(view.expandedID, leavingId)
        compare(view.searchText, leavingId)
        const rows = view.listModel
        verify(rows.indexOf(leavingId) >= rows.count - rows.catalogueCount)
        const modelList = findChild(view, "modelList")
        tryVerify(() => modelList.itemAtIndex(rows.indexOf(leavingId)) !== null)
        const row = modelList.itemAtIndex(rows.indexOf(leavingId))
        tryCompare(findChild(row, "leavingText"), "text", "Leaves 24 Aug (9 days)")
        verify(findChild(row, "leavingLine").visible)

        sheet = openWithKeyboard(view)
        const changes = sheet.sheetItem.changes
        keyClick(Qt.Key_Tab)
        verify(findChild(sheet.sheetItem, "watchedToggle").activeFocus)
        keyClick(Qt.Key_Space)
        compare(changes.watchedOnly, false)
        compare(changes.count, 3)
        keyClick(Qt.Key_Left)
        compare(changes.watchedOnly, true)
        compare(changes.count, 2)
        keyClick(Qt.Key_Escape)
        closed(view, sheet)
        compare(view.expandedID, leavingId)
    }

    // Opened from the More popover; a click on a line opens its model, a click on the line of
    // a model the catalogue no longer lists does nothing.
    function test_click() {
        const view = makeView()
        const listed = view.listModel.ids[1]
        Pins.toggle("x/gone")
        writeLog([priceFall(listed), { id: "x/gone", kind: "removed" }])

        mouseClick(findChild(view, "moreButton"))
        const popover = findChild(view, "morePopover")
        tryCompare(popover, "opened", true)
        mouseClick(findChild(popover.contentItem, "moreItem_changes"))
        compare(view.showMore, false)
        const sheet = shownSheet(view)
        compare(lineTexts(sheet), [listed + " · Input $2.00 → $1.00 (−50 %)", "x/gone · Removed"])

        const list = sheet.sheetItem.list
        mouseClick(findChild(list.itemAtIndex(1), "lineBody"))
        wait(50)
        compare(view.showChanges, true)
        compare(list.currentIndex, 1)
        mouseClick(findChild(list.itemAtIndex(0), "lineBody"))
        closed(view, sheet)
        compare(view.expandedID, listed)
    }

    // With nothing to list the sheet says why: no log yet, or changes to other models only.
    // Either way the free Nemotron, which nobody watches here, leaves soon.
    function test_empty_data() {
        return [
            { tag: "no log yet", log: null,
              empty: "No changes yet. Pricelark compares each catalogue with the one before and lists here what changed.",
              hidden: "1 more for other models" },
            { tag: "other models only", log: [{ id: "x/other", kind: "added" }],
              empty: "No changes to the models you watch.", hidden: "2 more for other models" },
        ]
    }
    function test_empty(data) {
        const view = makeView()
        if (data.log)
            writeLog(data.log)
        const sheet = openWithKeyboard(view)
        compare(sheet.sheetItem.list.count, 0)
        const empty = findChild(sheet.sheetItem, "emptyText")
        verify(empty.visible)
        compare(empty.text, data.empty)
        compare(findChild(sheet.sheetItem, "hiddenText").text, data.hidden)
        keyClick(Qt.Key_Escape, Qt.ControlModifier)
        closed(view, sheet)
    }
}
