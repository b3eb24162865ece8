import QtQuick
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
            property int refreshes: 0
            function refreshNow() { refreshes += 1 }
        }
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

    function fixtureStore(minutesAgo) {
        const store = Fixtures.loadStore("2026-08-19.json", new Date(Date.now() - minutesAgo * 60000))
        tryVerify(() => store.models.length > 0, 5000, "the fixture catalogue loads")
        return store
    }

    function makeView(store) {
        const view = createTemporaryObject(viewComponent, testCase, { store: store })
        verify(view)
        return view
    }

    function find(view, name) {
        return findChild(view, name)
    }

    function rowFor(view, id) {
        const list = find(view, "modelList")
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const child = list.contentItem.children[i]
            if (child.modelId === id)
                return child
        }
        return null
    }

    function cleanup() {
        for (const id of Pins.ids.slice())
            Pins.toggle(id)
    }

    function test_startsWithTop10BySoreAndNoSearch() {
        const view = makeView(fixtureStore(4))
        compare(view.filter, "Top 10")
        compare(view.sortKey, "intelligence")
        compare(view.listModel.count, 10)
        compare(view.searchVisible, false)
        compare(find(view, "searchBar").visible, false)
        compare(find(view, "sortKeyText").text, "intelligence")
    }
}
