import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtTest
import Pricelark
import Pricelark.Stores
import PricelarkTest

TestCase {
    id: testCase
    name: "ContentView"
    width: 420
    height: 600
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        ContentView {}
    }

    // A stand-in store with the catalogue store's QML surface.
    Component {
        id: fakeStore
        QtObject {
            property var models: []
            property var newModels: []
            property date lastFetch
            property bool isLoading: false
            property string freshness: "live"
            property string lastError: ""
            property int refreshes: 0
            function refreshNow() { refreshes += 1 }
        }
    }

    // The catalogue of 2026-08-19; fetched `minutesAgo` minutes ago by the store's clock.
    function fixtureStore(minutesAgo) {
        const store = Fixtures.loadStore("2026-08-19.json", new Date(Date.now() - minutesAgo * 60000))
        tryVerify(() => store.models.length > 0, 5000, "the fixture catalogue loads")
        return store
    }

    // The same catalogue fetched "at" its own date, so its newest models fill the strip.
    function storeWithNewModels() {
        const store = Fixtures.loadStore("2026-08-19.json", new Date("2026-08-20T00:00:00Z"))
        tryVerify(() => store.newModels.length > 0, 5000, "the fixture catalogue loads")
        return store
    }

    // A list long enough that its first rows are dropped when it is scrolled to the end: 40
    // curated models of the 549 in the catalogue.
    function longStore() {
        const store = Fixtures.loadStoreCurating("2026-08-19.json", 40, new Date(Date.now() - 4 * 60000))
        tryVerify(() => store.models.length === 40, 5000, "the fixture catalogue loads")
        return store
    }

    function model(id, fields) {
        const m = {
            id: id, name: "Maker: " + id, provider: id.split("/")[0], context: 128000,
            inputPrice: 1, outputPrice: 2, blendedPrice: 1.25, description: "", tier: "frontier",
            tags: [], score: null, speed: null, created: null, isNew: false, usageRank: null,
            usageTrend7d: null
        }
        for (const key in fields)
            m[key] = fields[key]
        return m
    }

    function makeView(store, properties) {
        const view = createTemporaryObject(viewComponent, testCase,
                                           Object.assign({ store: store }, properties))
        verify(view)
        waitForRendering(view)
        return view
    }

    function rowFor(view, id) {
        const list = findChild(view, "modelList")
        const children = list.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].modelId === id)
                return children[i]
        }
        return null
    }

    // Expands the row of `id` and waits until its details have finished sliding open and the
    // list has laid out the rows below.
    function expand(view, id) {
        view.expandedID = id
        // A row that a search has just brought in is built at the list's next layout.
        tryVerify(() => rowFor(view, id) !== null, 2000, "the row of " + id + " is built")
        const row = rowFor(view, id)
        const holder = findChild(row, "detailsHolder")
        tryVerify(() => holder.opacity === 1 && holder.height > 0
                  && holder.height === holder.Layout.preferredHeight, 2000)
        settle(view)
        return row
    }

    // Lets animations of the list and the bars run out, so that clicks land where things are.
    function settle(view) {
        wait(300)
        waitForRendering(view)
    }

    function footerText(view, name) {
        return findChild(findChild(view, name), "labelText").text
    }

    function init() {
        Desktop.copyText("")
    }

    function cleanup() {
        Fixtures.releaseClock()
        for (const id of Pins.ids.slice())
            Pins.toggle(id)
        for (const alert of NotificationService.alerts.slice())
            NotificationService.removeAlert(alert.modelId)
        for (const id of UserModels.ids.slice())
            UserModels.remove(id)
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c)
    }

    // The rows showing a section heading.
    function headedRows(view) {
        const found = []
        const children = findChild(view, "modelList").contentItem.children
        for (let i = 0; i < children.length; ++i) {
            const heading = findChild(children[i], "sectionHeading")
            if (heading && heading.visible)
                found.push(children[i])
        }
        return found
    }

    function test_initialState() {
        const view = makeView(fixtureStore(4))
        compare(view.filter, "Top 10")
        compare(view.sortKey, "intelligence")
        compare(view.listModel.count, 10)
        compare(view.expandedID, "")
        compare(view.searchVisible, false)
        compare(findChild(view, "searchBar").visible, false)
        compare(findChild(view, "sortKeyText").text, "intelligence")
        compare(view.busyWithSheet, false)
        verify(findChild(view, "subtitle").text.endsWith(" models · updated 4m ago"))
    }

    function test_searchToggleFocusesAndClearing() {
        const view = makeView(fixtureStore(4))
        mouseClick(findChild(view, "searchToggle"))
        compare(view.searchVisible, true)
        const field = findChild(view, "searchField")
        tryVerify(() => field.activeFocus, 1000, "the field has the keyboard focus")
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_U)
        keyClick(Qt.Key_S)
        compare(view.searchText, "opus")
        compare(view.listModel.count - view.listModel.catalogueCount, 1)
        verify(view.listModel.ids[0].indexOf("opus") >= 0)
        // The bar grows in with an animation; the button shows once the bar does.
        tryVerify(() => findChild(view, "clearSearch").visible, 1000)

        // Ctrl+F closes the bar and forgets the text.
        keySequence("Ctrl+F")
        compare(view.searchVisible, false)
        compare(view.searchText, "")
        compare(field.text, "")
        compare(view.listModel.count, 10)
        keySequence("Ctrl+F")
        compare(view.searchVisible, true)
        tryVerify(() => field.activeFocus, 1000)
    }

    // The shortcuts the item's menu shows work in the popover: Ctrl+, asks for the
    // preferences, Ctrl+R refreshes, Ctrl+Q asks to quit, also while the search field has the
    // keyboard.
    SignalSpy { id: preferencesSpy; signalName: "preferencesRequested" }
    SignalSpy { id: quitSpy; signalName: "quitRequested" }

    function test_menuShortcuts_data() {
        return [
            { tag: "list", search: false },
            { tag: "search field", search: true },
        ]
    }
    function test_menuShortcuts(data) {
        const store = createTemporaryObject(fakeStore, testCase)
        const view = makeView(store)
        preferencesSpy.target = view
        quitSpy.target = view
        preferencesSpy.clear()
        quitSpy.clear()
        if (data.search) {
            keySequence("Ctrl+F")
            tryVerify(() => findChild(view, "searchField").activeFocus, 1000)
        }
        keySequence("Ctrl+,")
        compare(preferencesSpy.count, 1)
        compare(store.refreshes, 0)
        keySequence("Ctrl+R")
        compare(store.refreshes, 1)
        compare(quitSpy.count, 0)
        keySequence("Ctrl+Q")
        compare(quitSpy.count, 1)
        compare(preferencesSpy.count, 1)
        compare(store.refreshes, 1)
    }

    function toggleSearchBy(view, way) {
        if (way === "shortcut")
            keySequence("Ctrl+F")
        else
            mouseClick(findChild(view, "searchToggle"))
    }

    // Closing the bar, the same way it was opened, empties it and gives the keyboard back to
    // the list: letters typed then filter nothing, and Return acts on the list's current row.
    function test_closedSearchBarLetsGoOfTheKeyboard_data() {
        return [
            { tag: "Ctrl+F", way: "shortcut" },
            { tag: "magnifier", way: "magnifier" },
        ]
    }
    function test_closedSearchBarLetsGoOfTheKeyboard(data) {
        const view = makeView(storeWithNewModels())
        const field = findChild(view, "searchField")
        const list = findChild(view, "modelList")
        const strip = findChild(view, "newModelsStrip")
        const ids = view.listModel.ids
        toggleSearchBy(view, data.way)
        tryVerify(() => field.activeFocus, 1000, "the open bar has the keyboard")
        keyClick(Qt.Key_O)
        compare(strip.visible, false)

        toggleSearchBy(view, data.way)
        compare(view.searchVisible, false)
        compare(field.text, "")
        compare(strip.visible, true)
        verify(!field.activeFocus, "the closed bar keeps no keyboard focus")
        verify(list.activeFocus, "the list has the keyboard")
        settle(view) // the bar has folded away

        keyClick(Qt.Key_B)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_T)
        compare(field.text, "")
        compare(view.searchText, "")
        compare(view.listModel.ids, ids)
        compare(strip.visible, true)
        keyClick(Qt.Key_Return)
        compare(view.expandedID, ids[0])
    }

    function test_clearButtonEmptiesTheSearch() {
        const view = makeView(fixtureStore(4))
        view.toggleSearch()
        view.searchText = "claude"
        compare(findChild(view, "searchField").text, "claude")
        const clear = findChild(view, "clearSearch")
        tryVerify(() => clear.width > 0 && clear.visible)
        settle(view)
        mouseClick(clear)
        compare(view.searchText, "")
        compare(clear.visible, false)
    }

    function test_returnExpandsTheFirstMatch() {
        const view = makeView(fixtureStore(4))
        view.toggleSearch()
        tryVerify(() => findChild(view, "searchField").activeFocus)
        view.expandedID = "some/model"
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Z)
        keyClick(Qt.Key_Q)
        compare(view.listModel.count, 0)
        keyClick(Qt.Key_Return)
        compare(view.expandedID, "some/model")

        view.searchText = "claude"
        verify(view.listModel.count > 1)
        keyClick(Qt.Key_Return)
        compare(view.expandedID, view.listModel.ids[0])
        // Again: it stays on the first row rather than toggling it closed.
        keyClick(Qt.Key_Return)
        compare(view.expandedID, view.listModel.ids[0])
    }

    function test_stripHidesWhileSearching() {
        // Fetched "at" the catalogue's date, so its newest models count as new.
        const store = Fixtures.loadStore("2026-08-19.json", new Date("2026-08-20T00:00:00Z"))
        tryVerify(() => store.newModels.length > 0, 5000)
        const view = makeView(store)
        const strip = findChild(view, "newModelsStrip")
        compare(strip.visible, true)
        view.newPage = 1
        view.searchText = "o"
        compare(strip.visible, false)
        view.searchText = ""
        compare(strip.visible, true)
        compare(strip.page, 1)
    }

    // Rows are tapped in their left padding, clear of the pin and compare buttons.
    function test_tappingRowsMovesTheExpansion() {
        const view = makeView(fixtureStore(4))
        const ids = view.listModel.ids
        const first = rowFor(view, ids[0])
        const second = rowFor(view, ids[1])
        mouseClick(first, 8, 12)
        compare(view.expandedID, ids[0])
        compare(first.isExpanded, true)
        tryVerify(() => findChild(first, "detailsHolder").height > 100, 2000)
        settle(view)

        mouseClick(second, 8, 12)
        compare(view.expandedID, ids[1])
        compare(first.isExpanded, false)
        compare(second.isExpanded, true)
        settle(view)

        mouseClick(second, 8, 12)
        compare(view.expandedID, "")
        compare(second.isExpanded, false)
        tryCompare(findChild(second, "detailsHolder"), "height", 0, 2000)
    }

    // Down from the search field enters the list; the arrows walk it, Return and Space expand
    // and collapse the current row, Up from the first row goes back to the field.
    function test_keyboardWalksTheList() {
        const view = makeView(fixtureStore(4))
        const ids = view.listModel.ids
        const list = findChild(view, "modelList")
        keySequence("Ctrl+F")
        const field = findChild(view, "searchField")
        tryVerify(() => field.activeFocus, 1000)
        compare(rowFor(view, ids[0]).hasKeyboardFocus, false)

        keyClick(Qt.Key_Down)
        verify(list.activeFocus)
        compare(list.currentIndex, 0)
        verify(findChild(rowFor(view, ids[0]), "focusRing").visible)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2)
        compare(rowFor(view, ids[0]).hasKeyboardFocus, false)
        verify(rowFor(view, ids[2]).hasKeyboardFocus)

        keyClick(Qt.Key_Return)
        compare(view.expandedID, ids[2])
        keyClick(Qt.Key_Space)
        compare(view.expandedID, "")
        settle(view) // the rows below move up as the details close

        // Down past the end of the list stays on its last row.
        for (let i = 0; i < ids.length + 2; ++i)
            keyClick(Qt.Key_Down)
        compare(list.currentIndex, ids.length - 1)
        tryVerify(() => {
            const last = rowFor(view, ids[ids.length - 1])
            return last && last.y >= list.contentY
                && last.y + last.height <= list.contentY + list.height + 1
        }, 1000, "the current row is scrolled into view")

        for (let i = 1; i < ids.length; ++i)
            keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0)
        verify(list.activeFocus)
        keyClick(Qt.Key_Up)
        verify(field.activeFocus)
        compare(findChild(rowFor(view, ids[0]), "focusRing").visible, false)

        // A tapped row becomes the keyboard's current row.
        mouseClick(rowFor(view, ids[3]), 8, 12)
        compare(list.currentIndex, 3)
    }

    // A search lists the list's matches, then the rest of the catalogue under its heading;
    // the keyboard walks on into it, and its rows leave out what only curated models have.
    function test_searchReachesTheCatalogue() {
        const view = makeView(fixtureStore(4))
        const rows = view.listModel
        const list = findChild(view, "modelList")
        keySequence("Ctrl+F")
        tryVerify(() => findChild(view, "searchField").activeFocus)
        compare(headedRows(view).length, 0)
        typeText("claude")
        const listed = rows.count - rows.catalogueCount
        verify(listed > 0)
        verify(rows.catalogueCount > 0)
        compare(new Set(rows.ids).size, rows.count)
        for (let i = 0; i < rows.count; ++i) {
            const name = rows.get(i).name.toLowerCase() + rows.get(i).id
            verify(name.indexOf("claude") >= 0, name)
        }
        settle(view)
        // One heading, on the section's first row.
        const headed = headedRows(view)
        compare(headed.length, 1)
        compare(headed[0].modelId, rows.ids[listed])
        compare(findChild(headed[0], "sectionHeadingText").text,
                "From the catalogue · " + rows.catalogueCount)

        keyClick(Qt.Key_Down)
        verify(list.activeFocus)
        for (let i = 0; i < listed; ++i)
            keyClick(Qt.Key_Down)
        compare(list.currentIndex, listed)
        const id = rows.ids[listed]
        const row = rowFor(view, id)
        verify(row.hasKeyboardFocus)
        compare(row.rank, 1)
        compare(findChild(row, "pinStar").visible, false)
        compare(findChild(row, "compareToggle").visible, false)
        compare(findChild(row, "scoreLine").visible, false)
        keyClick(Qt.Key_Return)
        compare(view.expandedID, id)

        // Up walks back out of the section into the list's matches.
        keyClick(Qt.Key_Up)
        compare(list.currentIndex, listed - 1)
        verify(rowFor(view, rows.ids[listed - 1]).hasKeyboardFocus)
    }

    // "Add to My List" in a catalogue row's details puts the model in the list at once, with
    // pin and compare; "Remove from My List" takes it back to the catalogue section.
    function test_myListFromTheDetails() {
        const view = makeView(fixtureStore(4))
        const rows = view.listModel
        mouseClick(findChild(view, "chip_All"))
        view.toggleSearch()
        tryVerify(() => findChild(view, "searchField").activeFocus)
        typeText("kimi")
        verify(rows.catalogueCount > 0)
        const id = rows.ids[rows.count - rows.catalogueCount]
        const row = expand(view, id)
        const button = findChild(row, "myListButton")
        compare(button.text, "Add to My List")
        // Alerts watch listed models only.
        compare(findChild(row, "alertLine").visible, false)
        mouseClick(button)
        compare(UserModels.ids, [id])
        compare(findChild(row, "alertLine").visible, true)
        const at = rows.indexOf(id)
        verify(at < rows.count - rows.catalogueCount, "listed before the section")
        tryCompare(findChild(row, "pinStar"), "visible", true)
        compare(rowFor(view, id), row)
        compare(findChild(row, "myListButton").text, "Remove from My List")
        // No curated facts to show, even in the list.
        compare(findChild(row, "scoreLine").visible, false)

        settle(view)
        mouseClick(findChild(row, "myListButton"))
        compare(UserModels.ids, [])
        verify(rows.indexOf(id) >= rows.count - rows.catalogueCount)
        tryCompare(findChild(row, "pinStar"), "visible", false)
        // Cleared, the search leaves no heading behind.
        view.toggleSearch()
        settle(view)
        compare(headedRows(view).length, 0)
    }

    function test_compareSelectionLimitAndFooter() {
        const view = makeView(fixtureStore(4))
        const ids = view.listModel.ids
        compare(footerText(view, "compareControl"), "Select to compare")
        compare(findChild(view, "compareControl").toolTip,
                "Tap the ▱ icon next to any model to add it to a side-by-side comparison")
        for (let i = 0; i < 4; ++i)
            mouseClick(findChild(rowFor(view, ids[i]), "compareToggle"))
        compare(view.compareSelection.length, 3)
        verify(view.compareSelection.indexOf(ids[3]) < 0)
        compare(rowFor(view, ids[3]).isSelectedForCompare, false)
        compare(rowFor(view, ids[0]).isSelectedForCompare, true)
        compare(footerText(view, "compareControl"), "Compare 3")
        compare(findChild(view, "compareControl").clickable, true)

        mouseClick(findChild(rowFor(view, ids[0]), "compareToggle"))
        compare(footerText(view, "compareControl"), "Compare 2")
        mouseClick(findChild(rowFor(view, ids[1]), "compareToggle"))
        compare(footerText(view, "compareControl"), "Select 1 more to compare")
        compare(findChild(view, "compareControl").clickable, false)
        compare(findChild(view, "compareControl").toolTip, "")
        mouseClick(findChild(rowFor(view, ids[2]), "compareToggle"))
        compare(footerText(view, "compareControl"), "Select to compare")
    }

    function test_moreLabelChevronAndPopover() {
        const view = makeView(fixtureStore(4))
        const more = findChild(view, "moreButton")
        const label = findChild(more, "moreLabel")
        const chevron = findChild(more, "moreChevron")
        compare(label.text, "More")
        compare(chevron.rotation, 0)

        mouseClick(more)
        compare(view.showMore, true)
        compare(view.busyWithSheet, true)
        const popover = findChild(view, "morePopover")
        tryCompare(popover, "opened", true)
        tryCompare(chevron, "rotation", 180, 1000)

        const item = findChild(popover.contentItem, "moreItem_Long context")
        verify(item)
        mouseClick(item)
        compare(view.filter, "Long context")
        compare(view.showMore, false)
        compare(label.text, "#long context")
        compare(more.active, true)
        tryCompare(chevron, "rotation", 0, 1000)
        tryCompare(popover, "visible", false)

        view.filter = "Open"
        compare(label.text, "Open")
        view.filter = "Coding"
        compare(label.text, "#coding")
        view.filter = "Fast"
        compare(label.text, "More")
        compare(more.active, false)

        // A second press on the button closes the popover again.
        mouseClick(more)
        tryCompare(popover, "opened", true)
        mouseClick(more)
        compare(view.showMore, false)
        tryCompare(popover, "visible", false)
    }

    // Opens the More popover ("more") or the first row's "Copy code" menu ("copyCode"), the
    // latter by expanding the row first.
    function openPopup(view, which) {
        let popup
        if (which === "more") {
            mouseClick(findChild(view, "moreButton"))
            popup = findChild(view, "morePopover")
        } else {
            const row = rowFor(view, view.listModel.ids[0])
            mouseClick(row, 8, 12)
            settle(view)
            popup = findChild(row, "snippetMenu")
            mouseClick(findChild(row, "copyCodeChip"))
        }
        tryCompare(popup, "opened", true)
        return popup
    }

    // With the More popover or a row's "Copy code" menu open, a click anywhere else only
    // closes it; the next click on the same place does what it always does.
    function test_clickOutsideAPopupOnlyClosesIt_data() {
        const rows = []
        for (const target of ["row", "compareToggle", "pinStar", "chip", "sortButton",
                              "searchToggle", "moreButton"])
            rows.push({ tag: "More, then " + target, popup: "more", target: target })
        for (const target of ["row", "chip", "sortButton", "moreButton"])
            rows.push({ tag: "Copy code, then " + target, popup: "copyCode", target: target })
        return rows
    }
    function test_clickOutsideAPopupOnlyClosesIt(data) {
        const view = makeView(fixtureStore(4))
        settle(view)
        const ids = view.listModel.ids
        // The row clicked: the first, or under an open menu the one after the menu's row.
        const target = rowFor(view, ids[data.popup === "more" ? 0 : 1])
        const state = () => JSON.stringify([view.expandedID, view.compareSelection, Pins.ids,
                                            view.filter, view.sortKey, view.searchVisible])
        const click = () => {
            if (data.target === "row")
                mouseClick(target, 8, 12)
            else if (data.target === "compareToggle" || data.target === "pinStar")
                mouseClick(findChild(target, data.target))
            else if (data.target === "chip")
                mouseClick(findChild(view, "chip_All"))
            else
                mouseClick(findChild(view, data.target))
        }
        const popup = openPopup(view, data.popup)
        const before = state()

        click()
        tryCompare(popup, "visible", false)
        compare(state(), before)
        compare(view.showMore, false)
        compare(view.busyWithSheet, false)

        click()
        verify(state() !== before || view.showMore, "the second click acts")
    }

    // Escape closes an open popup and nothing else; the keyboard then works as before.
    function test_escapeClosesAPopup_data() {
        return [
            { tag: "More", popup: "more" },
            { tag: "Copy code", popup: "copyCode" },
        ]
    }
    function test_escapeClosesAPopup(data) {
        const view = makeView(fixtureStore(4))
        settle(view)
        const popup = openPopup(view, data.popup)
        const expanded = view.expandedID
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(view.showMore, false)
        compare(view.busyWithSheet, false)
        compare(view.expandedID, expanded)
        keySequence("Ctrl+F")
        compare(view.searchVisible, true)
    }

    function test_subtitleAges_data() {
        return [
            { tag: "59 minutes", minutesAgo: 59, ending: "59m ago" },
            { tag: "60 minutes", minutesAgo: 60, ending: "1h ago" },
            { tag: "3 hours", minutesAgo: 185, ending: "3h ago" },
            { tag: "in the future", minutesAgo: -90, ending: "just now" },
            { tag: "seconds", minutesAgo: 0.2, ending: "just now" },
        ]
    }
    function test_subtitleAges(data) {
        const store = fixtureStore(data.minutesAgo)
        const view = makeView(store)
        const text = findChild(view, "subtitle").text
        compare(text, store.models.length + " models · updated " + data.ending)
    }

    // The popover as the app shows it: its own window, shown and hidden.
    Component {
        id: popoverComponent
        Window {
            id: popoverWindow
            property alias view: popoverView
            property var store
            property int ageRefreshMs: 60000
            width: 420
            height: 600
            ContentView {
                id: popoverView
                store: popoverWindow.store
                ageRefreshMs: popoverWindow.ageRefreshMs
            }
        }
    }

    // The catalogue fetched at noon, shown at 12:04 by the views' clock.
    function popoverAtFourMinutes(ageRefreshMs) {
        const fetched = new Date("2026-08-19T12:00:00Z")
        Fixtures.pinClock(new Date(fetched.getTime() + 4 * 60000))
        const store = Fixtures.loadStore("2026-08-19.json", fetched)
        tryVerify(() => store.models.length > 0, 5000, "the fixture catalogue loads")
        const popover = createTemporaryObject(popoverComponent, testCase,
                                              { store: store, ageRefreshMs: ageRefreshMs })
        popover.show()
        tryVerify(() => popover.view.shown)
        compare(findChild(popover.view, "subtitle").text, store.models.length + " models · updated 4m ago")
        return popover
    }

    function minutesAfterNoon(minutes) {
        return new Date(new Date("2026-08-19T12:00:00Z").getTime() + minutes * 60000)
    }

    // Between fetches the age still moves on: when the popover is shown again, while it stays
    // on screen, and when the view's own state changes.
    function test_subtitleAgeMovesOn_data() {
        return [
            { tag: "shown again", way: "reopen", ageRefreshMs: 60000 },
            { tag: "kept on screen", way: "wait", ageRefreshMs: 50 },
            { tag: "sort changed", way: "sort", ageRefreshMs: 60000 },
            { tag: "search opened", way: "search", ageRefreshMs: 60000 },
        ]
    }
    function test_subtitleAgeMovesOn(data) {
        const popover = popoverAtFourMinutes(data.ageRefreshMs)
        const subtitle = findChild(popover.view, "subtitle")
        const ending = " models · updated 34m ago"
        if (data.way === "reopen") {
            popover.hide()
            Fixtures.pinClock(minutesAfterNoon(34))
            popover.show()
            verify(subtitle.text.endsWith(ending), subtitle.text)
        } else {
            Fixtures.pinClock(minutesAfterNoon(34))
            if (data.way === "sort")
                mouseClick(findChild(popover.view, "sortButton"))
            else if (data.way === "search")
                mouseClick(findChild(popover.view, "searchToggle"))
            tryVerify(() => subtitle.text.endsWith(ending), 2000, subtitle.text)
        }
    }

    // Hidden, the popover does not tick; shown, it catches up at once.
    function test_subtitleRestsWhileHidden() {
        const popover = popoverAtFourMinutes(20)
        const subtitle = findChild(popover.view, "subtitle")
        popover.hide()
        Fixtures.pinClock(minutesAfterNoon(75))
        wait(200)
        verify(subtitle.text.endsWith(" models · updated 4m ago"), subtitle.text)
        popover.show()
        verify(subtitle.text.endsWith(" models · updated 1h ago"), subtitle.text)
    }

    // What the header and the list say while there is no row to show. "No models match" only
    // when a filter hides models that exist.
    function test_emptyStates_data() {
        return [
            { tag: "first fetch under way", loading: true, fetched: false, error: "",
              freshness: "offline", models: 0, badge: "OFFLINE", tone: "faint",
              subtitle: "loading frontier models…", list: "Loading the model catalogue…",
              unreachable: false },
            { tag: "trying again after a failure", loading: true, fetched: false,
              error: "Connection refused", freshness: "offline", models: 0, badge: "OFFLINE",
              tone: "faint", subtitle: "loading frontier models…",
              list: "Loading the model catalogue…", unreachable: false },
            { tag: "failed, no data", loading: false, fetched: false, error: "Connection refused",
              freshness: "offline", models: 0, badge: "OFFLINE", tone: "faint",
              subtitle: "no models to show", list: "", unreachable: true },
            { tag: "read, none of the models listed", loading: false, fetched: true, error: "",
              freshness: "live", models: 0, badge: "LIVE", tone: "dim",
              subtitle: "no models to show",
              list: "The catalogue lists none of the chosen models.", unreachable: false },
            { tag: "filter hides the models", loading: false, fetched: true, error: "",
              freshness: "live", models: 2, badge: "LIVE", tone: "dim",
              subtitle: "2 models · updated just now", list: "No models match this filter.",
              unreachable: false },
            { tag: "filter hides the models while fetching", loading: true, fetched: true,
              error: "", freshness: "stale", models: 2, badge: "STALE", tone: "warn",
              subtitle: "2 models · updated just now", list: "No models match this filter.",
              unreachable: false },
        ]
    }
    function test_emptyStates(data) {
        const models = []
        for (let i = 0; i < data.models; ++i)
            models.push(model("p/m" + i, { tier: "open" }))
        const store = createTemporaryObject(fakeStore, testCase, {
            models: models, isLoading: data.loading, freshness: data.freshness,
            lastError: data.error
        })
        if (data.fetched)
            store.lastFetch = new Date()
        const view = makeView(store)
        // The "Frontier" chip hides the "open" models.
        mouseClick(findChild(view, "chip_Frontier"))
        compare(view.listModel.count, 0)
        compare(findChild(view, "freshnessText").text, data.badge)
        compare(String(findChild(view, "freshnessText").color), String(Tokens[data.tone]))
        compare(findChild(view, "subtitle").text, data.subtitle)
        const empty = findChild(view, "emptyText")
        compare(empty.visible, data.list !== "")
        compare(empty.text, data.list)
        compare(findChild(view, "unreachableState").visible, data.unreachable)
    }

    function test_subtitleWhileLoading() {
        const store = createTemporaryObject(fakeStore, testCase, { isLoading: true, freshness: "offline" })
        const view = makeView(store)
        compare(findChild(view, "subtitle").text, "loading frontier models…")
        compare(findChild(view, "emptyText").visible, true)
        compare(findChild(view, "emptyText").text, "Loading the model catalogue…")
        store.models = [model("a/one", { score: 5 })]
        store.isLoading = false
        compare(findChild(view, "subtitle").text, "1 models · updated —")
        compare(findChild(view, "emptyText").visible, false)
    }

    function test_maxScore_data() {
        return [
            { tag: "no scores", scores: [null, null], expected: 1 },
            { tag: "at most 1", scores: [1, 0, null], expected: 1 },
            { tag: "largest", scores: [40, 97, null, 12], expected: 97 },
        ]
    }
    function test_maxScore(data) {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = data.scores.map((s, i) => model("p/m" + i, { score: s }))
        const view = makeView(store)
        view.filter = "All"
        compare(view.listModel.maxScore, data.expected)
        const row = rowFor(view, "p/m0")
        compare(row.maxScore, data.expected)
    }

    function test_scoreBarsFillOnce() {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = [model("p/a", { score: 80 }), model("p/b", { score: 100 }), model("p/c", {})]
        const view = makeView(store)
        const a = rowFor(view, "p/a")
        tryCompare(a, "barFill", 0.8, 3000)
        tryCompare(rowFor(view, "p/b"), "barFill", 1, 3000)
        compare(rowFor(view, "p/c").barFill, 0)
        // A new maximum does not re-run the fill of a row already shown.
        store.models = [model("p/a", { score: 80 }), model("p/b", { score: 160 }), model("p/c", {})]
        compare(view.listModel.maxScore, 160)
        wait(300)
        compare(rowFor(view, "p/a"), a)
        compare(a.barFill, 0.8)
    }

    function test_sortControlCycles() {
        const view = makeView(fixtureStore(4))
        const sort = findChild(view, "sortButton")
        const seen = []
        for (let i = 0; i < 5; ++i) {
            mouseClick(sort)
            seen.push(findChild(view, "sortKeyText").text)
        }
        compare(seen, ["popularity", "price", "speed", "context", "intelligence"])
        compare(view.listModel.sortKey, "intelligence")
    }

    function test_chipsSetTheFilter() {
        const view = makeView(fixtureStore(4))
        const before = view.listModel.count
        view.filter = "All"
        verify(view.listModel.count > before)
        view.filter = "Fast"
        for (let i = 0; i < view.listModel.count; ++i)
            compare(view.listModel.get(i).tier, "fast")
    }

    function test_pinningMovesARowToTheTop() {
        const view = makeView(fixtureStore(4))
        settle(view)
        // The fourth row: on screen, and below the others by score.
        const last = view.listModel.ids[3]
        const row = rowFor(view, last)
        mouseClick(findChild(row, "pinStar"))
        verify(Pins.ids.indexOf(last) >= 0)
        compare(view.listModel.ids[0], last)
        // The same delegate moved: its own state came along.
        compare(rowFor(view, last), row)
        compare(row.rank, 1)
        settle(view)
        mouseClick(findChild(row, "pinStar"))
        compare(Pins.ids.indexOf(last), -1)
        compare(view.listModel.ids[3], last)
    }

    // LIVE pulses green only while the data is current; otherwise STALE in the warning colour,
    // with the reason in its tool tip.
    function test_freshnessIndicator_data() {
        return [
            { tag: "live", freshness: "live", error: "", text: "LIVE", token: "dim", tip: "" },
            { tag: "stale by age", freshness: "stale", error: "", text: "STALE", token: "warn",
              tip: "Not updated for over twice the refresh interval" },
            { tag: "stale, fetch failed", freshness: "stale", error: "HTTP 503: busy",
              text: "STALE", token: "warn", tip: "HTTP 503: busy" },
            { tag: "no data yet", freshness: "offline", error: "", text: "OFFLINE",
              token: "faint", tip: "No model data yet" },
            { tag: "no data, fetch failed", freshness: "offline", error: "Connection refused",
              text: "OFFLINE", token: "faint", tip: "Connection refused" },
        ]
    }

    function test_freshnessIndicator(data) {
        const store = createTemporaryObject(fakeStore, testCase, {
            models: [model("a/one", {})], freshness: data.freshness, lastError: data.error
        })
        const view = makeView(store)
        const indicator = findChild(view, "freshnessIndicator")
        const text = findChild(view, "freshnessText")
        compare(text.text, data.text)
        compare(String(text.color), String(Tokens[data.token]))
        const dot = findChild(view, "freshnessDot")
        compare(dot.visible, data.text !== "LIVE")
        if (dot.visible)
            compare(String(dot.color), String(Tokens[data.token]))
        compare(indicator.ToolTip.text, data.tip)
        mouseMove(indicator, indicator.width / 2, indicator.height / 2)
        if (data.tip !== "")
            tryVerify(() => indicator.ToolTip.visible, 2000, "the reason shows on hover")
    }

    // No data and no way to get it: say so, show why, and offer to try again.
    function test_unreachableCatalogueOffersToTryAgain() {
        const store = createTemporaryObject(fakeStore, testCase, {
            freshness: "offline", lastError: "Connection refused"
        })
        const view = makeView(store)
        const state = findChild(view, "unreachableState")
        verify(state.visible)
        verify(!findChild(view, "emptyText").visible)
        compare(findChild(view, "unreachableError").text, "Connection refused")
        compare(findChild(view, "freshnessText").text, "OFFLINE")
        mouseClick(findChild(view, "tryAgainButton"))
        compare(store.refreshes, 1)
        // While the new try is under way the list says so; once data arrives, the state goes
        // away.
        store.isLoading = true
        verify(!state.visible)
        verify(findChild(view, "emptyText").visible)
        compare(findChild(view, "emptyText").text, "Loading the model catalogue…")
        compare(findChild(view, "freshnessText").text, "OFFLINE")
        store.isLoading = false
        store.freshness = "live"
        store.lastError = ""
        store.models = [model("a/one", {})]
        verify(!state.visible)
        compare(findChild(view, "freshnessText").text, "LIVE")
    }

    function test_refreshAsksTheStore() {
        const store = createTemporaryObject(fakeStore, testCase)
        const view = makeView(store)
        mouseClick(findChild(view, "refreshButton"))
        compare(store.refreshes, 1)
    }

    // Wheels the list until it rests at `end` ("end" or "beginning"). The list learns its
    // length as it builds rows, so it is only there once it has stopped there.
    function scrollList(view, end) {
        const list = findChild(view, "modelList")
        const atEnd = () => end === "end" ? list.atYEnd : list.atYBeginning
        for (let i = 0; i < 50 && !atEnd(); ++i) {
            for (let turn = 0; turn < 5; ++turn)
                mouseWheel(list, list.width / 2, list.height / 2, 0, end === "end" ? -1200 : 1200)
            tryVerify(() => !list.moving, 5000)
        }
        verify(atEnd(), "the list rests at its " + end)
    }

    // The list drops the row of `id` and builds it again, the way `way` says. The row must not
    // be the list's current row, which the list keeps whatever happens.
    function rebuildRow(view, id, way) {
        const dropped = () => rowFor(view, id) === null
        if (way === "scroll") {
            scrollList(view, "end")
            verify(dropped(), "the row was dropped")
            scrollList(view, "beginning")
        } else if (way === "filter") {
            // A chip whose models leave this one out, then back.
            const current = view.filter
            mouseClick(findChild(view, "chip_" + (rowFor(view, id).tier === "fast" ? "Frontier" : "Fast")))
            compare(view.listModel.indexOf(id), -1)
            tryVerify(dropped, 2000, "the row was dropped")
            mouseClick(findChild(view, "chip_" + current))
        } else {
            // Round the five sort orders; speed puts this slowest model last.
            const sort = findChild(view, "sortButton")
            for (let i = 0; i < 3; ++i)
                mouseClick(sort)
            compare(view.sortKey, "speed")
            compare(view.listModel.indexOf(id), view.listModel.count - 1)
            tryVerify(dropped, 2000, "the row was dropped")
            mouseClick(sort)
            mouseClick(sort)
            compare(view.sortKey, "intelligence")
        }
        tryVerify(() => !dropped(), 2000, "the row is back")
        return rowFor(view, id)
    }

    // A row's bar fills once per model and its copy confirmation lasts its time, however
    // often the list drops the row and builds it again.
    function test_rowStateOutlivesTheRow_data() {
        return [
            { tag: "scrolled to the end and back", way: "scroll" },
            { tag: "filtered out and back", way: "filter" },
            { tag: "sorted away and back", way: "sort" },
        ]
    }
    function test_rowStateOutlivesTheRow(data) {
        // A long confirmation, so that it outlasts the scrolling however slow the machine.
        const view = makeView(longStore(), { copyConfirmationMs: 60000 })
        mouseClick(findChild(view, "chip_All"))
        compare(view.listModel.count, 40)
        const ids = view.listModel.ids
        const row = rowFor(view, ids[0])
        const fill = row.score / view.listModel.maxScore
        tryCompare(row, "barFill", fill, 3000)
        mouseClick(row, 8, 12)
        settle(view)
        mouseClick(findChild(row, "copyIdChip"))
        compare(findChild(row, "copyIdChip").title, "✓ Copied")
        // Another row takes the expansion (and the list's current row).
        mouseClick(rowFor(view, ids[1]), 8, 12)
        compare(view.expandedID, ids[1])
        settle(view)

        const again = rebuildRow(view, ids[0], data.way)
        verify(again !== row, "a new row")
        compare(again.barFill, fill)
        settle(view)
        mouseClick(again, 8, 12)
        compare(view.expandedID, ids[0])
        tryVerify(() => findChild(again, "copyIdChip"), 1000)
        compare(findChild(again, "copyIdChip").title, "✓ Copied")
        compare(again.barFill, fill)
    }

    // A rebuilt row's confirmation ends with the press's own reset, 1.4 s after the press,
    // not 1.4 s after the row was built again.
    function test_rebuiltRowKeepsTheConfirmationDeadline() {
        const view = makeView(fixtureStore(4))
        const id = view.listModel.ids[0]
        const row = rowFor(view, id)
        mouseClick(row, 8, 12)
        settle(view)
        mouseClick(findChild(row, "copyIdChip"))
        const pressed = Date.now()
        wait(500)
        const again = rebuildRow(view, id, "filter")
        verify(again !== row, "a new row")
        compare(findChild(again, "copyIdChip").title, "✓ Copied")
        wait(Math.max(0, pressed + 1600 - Date.now()))
        compare(findChild(again, "copyIdChip").title, "Copy ID")
    }

    function test_copyIdConfirmationTiming() {
        const view = makeView(fixtureStore(4))
        const id = view.listModel.ids[0]
        const row = expand(view, id)
        const chip = findChild(row, "copyIdChip")
        mouseClick(chip)
        compare(Desktop.clipboardText(), id)
        compare(row.copied, true)
        compare(chip.title, "✓ Copied")
        compare(chip.icon, "")

        // A second press a second later: the first press's reset still ends the confirmation
        // 1.4 s after the first press, not 1.4 s after the second.
        wait(1000)
        const secondPress = Date.now()
        mouseClick(chip)
        compare(row.copied, true)
        tryCompare(row, "copied", false, 1300)
        verify(Date.now() - secondPress < 1300)
        compare(chip.title, "Copy ID")
    }

    function test_alertLineFollowsTheService() {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = [model("p/one", { score: 5, inputPrice: 1, outputPrice: 1, blendedPrice: 1.0 })]
        const view = makeView(store)
        const row = expand(view, "p/one")
        const button = findChild(row, "alertButton")
        compare(findChild(row, "alertText").text, "Set price-drop alert")
        compare(button.text, "Alert at $0.80")
        mouseClick(button)
        compare(NotificationService.alertFor("p/one").threshold, 0.8)
        compare(findChild(row, "alertText").text, "Alert when below $0.80")
        compare(button.text, "Remove")
        mouseClick(button)
        compare(NotificationService.alertFor("p/one"), undefined)
        compare(findChild(row, "alertText").text, "Set price-drop alert")
    }

    // An alert the price already meets is said at once, and so is a price that falls to an
    // alert while the row is on show.
    function test_alertLineSaysThePriceIsAlreadyBelow() {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = [model("p/cheap", { score: 9, inputPrice: 0.01, outputPrice: 0.01, blendedPrice: 0.01 }),
                        model("p/one", { score: 5, inputPrice: 1, outputPrice: 1, blendedPrice: 1.0 })]
        const view = makeView(store)
        let row = expand(view, "p/cheap")
        const button = findChild(row, "alertButton")
        compare(button.text, "Alert at $0.01")
        mouseClick(button)
        compare(NotificationService.alertFor("p/cheap").threshold, 0.01)
        compare(findChild(row, "alertText").text, "Alert when below $0.01 · already at $0.01")

        row = expand(view, "p/one")
        mouseClick(findChild(row, "alertButton"))
        compare(findChild(row, "alertText").text, "Alert when below $0.80")
        store.models = [store.models[0],
                        model("p/one", { score: 5, inputPrice: 0.5, outputPrice: 0.5, blendedPrice: 0.5 })]
        compare(findChild(rowFor(view, "p/one"), "alertText").text,
                "Alert when below $0.80 · already at $0.50")
    }

    function test_openRouterChipOpensTheModelPage() {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = [model("anthropic/claude-opus-4.1", { score: 5 })]
        const view = createTemporaryObject(viewComponent, testCase,
                                           { store: store, siteRoot: "https://example.test/" })
        Fixtures.clearOpenedUrls()
        const chip = findChild(expand(view, "anthropic/claude-opus-4.1"), "openPageChip")
        mouseClick(chip)
        compare(Fixtures.openedUrls, ["https://example.test/anthropic/claude-opus-4.1"])
    }

    function test_copyCodeMenu() {
        const store = createTemporaryObject(fakeStore, testCase)
        store.models = [model("p/one", { score: 5 })]
        const view = makeView(store)
        const row = expand(view, "p/one")
        const chip = findChild(row, "copyCodeChip")
        mouseClick(chip)
        tryCompare(view, "busyWithSheet", true)
        const menu = findChild(row, "snippetMenu")
        tryCompare(menu, "opened", true)
        compare(menu.count, 4)
        compare(menu.itemAt(0).text, "curl")
        compare(menu.itemAt(3).text, "Swift")
        menu.itemAt(1).triggered()
        verify(Desktop.clipboardText().startsWith("from openai import OpenAI\n"))
        verify(Desktop.clipboardText().indexOf('model="p/one"') > 0)
        tryCompare(view, "busyWithSheet", false)
    }

    function test_sheetsOpenAndReportBusy() {
        const view = makeView(fixtureStore(4))
        mouseClick(findChild(view, "calculatorButton"))
        compare(view.showCalculator, true)
        compare(view.busyWithSheet, true)
        const sheet = findChild(view, "calculatorSheet")
        tryCompare(sheet, "visible", true)
        verify(sheet.sheetItem)
        sheet.close()
        tryCompare(view, "showCalculator", false)
        compare(view.busyWithSheet, false)

        view.compareSelection = [view.listModel.ids[0], view.listModel.ids[1]]
        mouseClick(findChild(view, "compareControl"))
        compare(view.showCompareSheet, true)
        const compareSheet = findChild(view, "compareSheet")
        tryCompare(compareSheet, "visible", true)
        compare(compareSheet.sheetItem.selectedIds, [view.listModel.ids[0], view.listModel.ids[1]])
        // Escape alone leaves the sheet open; Ctrl+Escape is its Done.
        compareSheet.requestActivate()
        tryCompare(compareSheet, "active", true)
        keyClick(Qt.Key_Escape)
        wait(50)
        compare(compareSheet.visible, true)
        keyClick(Qt.Key_Escape, Qt.ControlModifier)
        tryCompare(view, "showCompareSheet", false)
        compare(compareSheet.visible, false)
        compare(view.compareSelection.length, 2)
    }
}
