import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtTest
import Pricelark
import PricelarkTest

// What the popover shows with the user's API key, against a loopback OpenRouter: a row's
// providers when it is expanded, and the key's spending in the footer.
TestCase {
    id: testCase
    name: "Providers"
    width: 420
    height: 600
    visible: true
    when: windowShown

    readonly property string key: "sk-or-v1-test"

    Component {
        id: viewComponent
        ContentView {}
    }

    // The popover as a window of its own, which the user closes.
    Component {
        id: popoverComponent
        Window {
            property alias view: view
            required property var catalogue
            required property var providers
            width: 420
            height: 600
            visible: true
            ContentView {
                id: view
                anchors.fill: parent
                store: catalogue
                providerStore: providers
            }
        }
    }

    SignalSpy {
        id: preferencesSpy
        signalName: "preferencesRequested"
    }

    function catalogue() {
        const store = Fixtures.loadStore("2026-08-19.json", new Date(Date.now() - 4 * 60000))
        tryVerify(() => store.models.length > 0, 5000, "the fixture catalogue loads")
        return store
    }

    function makeView(providerStore, keyStatus) {
        const view = createTemporaryObject(viewComponent, testCase, {
            store: catalogue(), providerStore: providerStore, keyStatus: keyStatus || null
        })
        verify(view)
        waitForRendering(view)
        return view
    }

    function rowFor(view, id) {
        const children = findChild(view, "modelList").contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].modelId === id)
                return children[i]
        }
        return null
    }

    // Clicks the row of `id` open (or shut) and waits until its details have slid into place.
    function clickRow(view, id) {
        const row = rowFor(view, id)
        mouseClick(row, 8, 12)
        const holder = findChild(row, "detailsHolder")
        if (view.expandedID === id)
            tryVerify(() => holder.opacity === 1 && holder.height > 0
                      && holder.height === holder.Layout.preferredHeight, 2000)
        else
            tryVerify(() => holder.height === 0, 2000)
        return row
    }

    function offersShown(row) {
        const shown = []
        const section = findChild(row, "providersSection")
        for (let i = 0; i < section.children.length; ++i) {
            const item = section.children[i]
            if (item.objectName === "providerOffer")
                shown.push({
                    name: findChild(item, "providerName").text,
                    prices: findChild(item, "offerPrices").text,
                    service: findChild(item, "offerService").text,
                    quantization: findChild(item, "quantizationText").text
                })
        }
        return shown
    }

    function test_anExpandedRowListsItsProviders_data() {
        const varies = JSON.stringify({ data: { endpoints: [
            { provider_name: "Router", pricing: { prompt: "-1", completion: "-1" } },
            { provider_name: "Priced", pricing: { prompt: "0.000003", completion: "0.000015" } }
        ] } })
        return [
            { tag: "the providers", status: 200, fixture: "endpoints-llama.json",
              state: "loaded", offers: 5, first: "Lambda", message: "" },
            { tag: "a router's price varies", status: 200, body: varies,
              state: "loaded", offers: 2, first: "Priced", message: "" },
            { tag: "none serves it", status: 200, body: '{"data": {"endpoints": []}}',
              state: "loaded", offers: 0, message: "No provider serves this model at the moment." },
            { tag: "key refused", status: 401, body: '{"error": {"code": 401}}',
              state: "keyRefused", offers: 0,
              message: "The API key was refused (HTTP 401). Check it in Preferences." },
            { tag: "key forbidden", status: 403, body: '{"error": {"code": 403}}',
              state: "keyRefused", offers: 0,
              message: "The API key was refused (HTTP 403). Check it in Preferences." },
            { tag: "unknown model", status: 404, body: '{"error": {"code": 404}}',
              state: "failed", offers: 0, message: "Providers could not be loaded: HTTP 404." },
            { tag: "garbage", status: 200, body: "<html>not json</html>",
              state: "failed", offers: 0, message: "Providers could not be loaded: " },
        ]
    }

    function test_anExpandedRowListsItsProviders(data) {
        const providers = Keyed.providerStore(key)
        const view = makeView(providers)
        const id = view.listModel.ids[0]
        const path = Keyed.endpointsPath(id)
        if (data.fixture)
            Keyed.serveFixture(path, data.fixture)
        else
            Keyed.serve(path, data.status, data.body)
        const before = Keyed.requestCount(path)

        const row = clickRow(view, id)
        const section = findChild(row, "providersSection")
        tryCompare(section, "phase", data.state, 5000)
        compare(Keyed.requestCount(path), before + 1)
        const shown = offersShown(row)
        compare(shown.length, data.offers)
        const message = findChild(row, "providersMessage")
        compare(message.visible, data.message !== "")
        verify(message.text.startsWith(data.message), message.text)
        compare(findChild(row, "providersProgress").visible, false)
        if (data.offers === 0)
            return

        compare(shown[0].name, data.first)
        // Cheapest first; a price that varies reads so, after every priced offer.
        const offers = section.offers
        for (let i = 1; i < offers.length; ++i)
            verify(offers[i].variablePrice || offers[i - 1].blendedPrice <= offers[i].blendedPrice)
        for (const offer of shown)
            verify(!offer.prices.includes("-"), offer.prices)
        if (data.tag === "a router's price varies") {
            compare(shown[1].prices, "varies")
            compare(shown[0].prices, "$3.00 / $15.00")
        } else {
            compare(shown[0].prices, "$0.12 / $0.30")
            compare(shown[0].quantization, "BF16")
            compare(shown[0].service, "uptime 97.2% (30 min) · 98.4% (day)")
            compare(shown[2].name, "DeepInfra")
            compare(shown[2].prices, "$0.23 / $0.40")
            verify(shown[2].service.endsWith(" · 38 t/s"), shown[2].service)
        }
    }

    // Shown again within the refresh interval, the providers come from memory.
    function test_providersAreLoadedOncePerInterval() {
        const view = makeView(Keyed.providerStore(key))
        const id = view.listModel.ids[1]
        const path = Keyed.endpointsPath(id)
        Keyed.serveFixture(path, "endpoints-llama.json")
        const before = Keyed.requestCount(path)
        let row = clickRow(view, id)
        tryCompare(findChild(row, "providersSection"), "phase", "loaded", 5000)
        clickRow(view, id)
        row = clickRow(view, id)
        compare(findChild(row, "providersSection").phase, "loaded")
        compare(offersShown(row).length, 5)
        compare(Keyed.requestCount(path), before + 1)
    }

    // While a slow answer is awaited the details say so; collapsing the row drops the request,
    // and opening it again asks anew.
    function test_collapsingTheRowDropsTheRequest() {
        const providers = Keyed.providerStore(key)
        const view = makeView(providers)
        const id = view.listModel.ids[2]
        const path = Keyed.endpointsPath(id)
        Keyed.serve(path, 200, '{"data": {"endpoints": []}}', 60000)
        const before = Keyed.requestCount(path)

        const row = clickRow(view, id)
        const section = findChild(row, "providersSection")
        compare(section.phase, "loading")
        verify(findChild(row, "providersProgress").visible)
        compare(findChild(row, "providersHeading").text, "Loading providers…")
        tryVerify(() => Keyed.requestCount(path) === before + 1, 5000, "the request is sent")

        clickRow(view, id)
        compare(providers.providers(id).state, "idle")

        Keyed.serve(path, 200, '{"data": {"endpoints": []}}')
        const again = clickRow(view, id)
        tryCompare(findChild(again, "providersSection"), "phase", "loaded", 5000)
        compare(Keyed.requestCount(path), before + 2)
    }

    function test_closingThePopoverDropsTheRequest() {
        const providers = Keyed.providerStore(key)
        const popover = createTemporaryObject(popoverComponent, testCase,
                                              { catalogue: catalogue(), providers: providers })
        verify(popover)
        const view = popover.view
        waitForRendering(view)
        const id = view.listModel.ids[3]
        Keyed.serve(Keyed.endpointsPath(id), 200, '{"data": {"endpoints": []}}', 60000)

        clickRow(view, id)
        compare(providers.providers(id).state, "loading")
        popover.visible = false
        compare(providers.providers(id).state, "idle")
    }

    // Without a key the details say where to add one, and the line takes the user there.
    function test_withoutAKeyTheDetailsLeadToPreferences() {
        const view = makeView(Keyed.providerStore(""))
        preferencesSpy.target = view
        preferencesSpy.clear()
        const id = view.listModel.ids[0]
        const before = Keyed.requestCount(Keyed.endpointsPath(id))
        const row = clickRow(view, id)
        compare(findChild(row, "providersSection").phase, "noKey")
        compare(findChild(row, "providersMessage").text,
                "Add an OpenRouter API key in Preferences to compare providers.")
        compare(findChild(row, "providersHeading").visible, false)
        compare(Keyed.requestCount(Keyed.endpointsPath(id)), before)
        mouseClick(findChild(row, "providersStatus"))
        compare(preferencesSpy.count, 1)
    }

    function test_footerShowsTheKeysSpending_data() {
        return [
            { tag: "with a limit", key: key, fixture: "key-info.json", visible: true,
              text: "$25.50 spent · $74.50 of $100.00 left", reset: "resets monthly" },
            { tag: "without a limit", key: key, body: '{"data": {"usage": 1.5, "limit": null}}',
              visible: true, text: "$1.50 spent · no limit", reset: "" },
            { tag: "key refused", key: key, status: 401, body: "{}", visible: true,
              text: "The API key was refused (HTTP 401).", reset: "" },
            { tag: "answer unreadable", key: key, body: "not json", visible: false },
            { tag: "no key", key: "", fixture: "key-info.json", visible: false },
        ]
    }

    function test_footerShowsTheKeysSpending(data) {
        if (data.fixture)
            Keyed.serveFixture("/api/v1/key", data.fixture)
        else
            Keyed.serve("/api/v1/key", data.status || 200, data.body)
        const keyStatus = Keyed.keyStatus(data.key)
        const view = makeView(Keyed.providerStore(data.key), keyStatus)
        if (data.key !== "")
            tryVerify(() => keyStatus.state !== "loading" && keyStatus.state !== "idle", 5000)
        const line = findChild(view, "keySpendLine")
        compare(line.visible, data.visible)
        if (!data.visible)
            return
        compare(findChild(view, "keySpendText").text, data.text)
        const reset = findChild(view, "keyResetText")
        compare(reset.visible, data.reset !== "")
        if (data.reset !== "")
            compare(reset.text, data.reset)
        // The line sits above the sort line, inside the footer.
        waitForRendering(view)
        const footer = findChild(view, "footer")
        const top = line.mapToItem(footer, 0, 0).y
        const sortTop = findChild(view, "sortKeyText").mapToItem(footer, 0, 0).y
        verify(top >= 0 && top + line.height <= sortTop, top + " + " + line.height + " > " + sortTop)
    }
}
