import QtQuick
import QtTest
import Pricelark

// One model row on its own, as the list builds it, with the fields the list model provides.
TestCase {
    id: testCase
    name: "ModelRow"
    width: 420
    height: 600
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        ModelRow {}
    }

    function makeRow(fields) {
        const properties = {
            index: 0, modelId: "maker/model", shortName: "Model", provider: "maker",
            contextLength: 131072, description: "", tier: "frontier", score: 80, speed: null,
            usageRank: null, usageTrend7d: null, maxScore: 100, fromCatalogue: false,
            hasCuratedFacts: true, workloadPrice: null,
            modelMap: { inputPrice: 3, outputPrice: 15, blendedPrice: 5.25 }
        }
        for (const key in fields)
            properties[key] = fields[key]
        const row = createTemporaryObject(rowComponent, testCase, properties)
        verify(row)
        return row
    }

    // Text keeps its colour at 8 bits a channel; the palette's are finer.
    function sameColour(actual, expected) {
        compare(actual.toString(), expected.toString())
    }

    function text(row, name) {
        return findChild(row, name).text
    }

    function test_rankColour_data() {
        return [
            { tag: "rank 1", index: 0, token: "accent" },
            { tag: "rank 3", index: 2, token: "accent" },
            { tag: "rank 4", index: 3, token: "faint" },
        ]
    }
    function test_rankColour(data) {
        const row = makeRow({ index: data.index })
        compare(row.rank, data.index + 1)
        sameColour(findChild(row, "rankText").color, Tokens[data.token])
    }

    function test_facts_data() {
        return [
            { tag: "999", fields: { contextLength: 999 }, context: "999 ctx" },
            { tag: "1000", fields: { contextLength: 1000 }, context: "1k ctx" },
            { tag: "1M", fields: { contextLength: 1000000 }, context: "1.0M ctx" },
            { tag: "absent", fields: { contextLength: null }, context: "— ctx" },
        ]
    }
    function test_facts(data) {
        const row = makeRow(data.fields)
        compare(text(row, "contextText"), data.context)
    }

    function test_tierPill_data() {
        return [
            { tag: "frontier", tier: "frontier", shown: "FRONTIER", token: "good" },
            { tag: "fast", tier: "fast", shown: "FAST", token: "warn" },
            { tag: "open", tier: "open", shown: "OPEN", token: "accent2" },
            { tag: "capitalised", tier: "Frontier", shown: "FRONTIER", token: "dim" },
            { tag: "absent", tier: null, shown: "—", token: "dim" },
        ]
    }
    function test_tierPill(data) {
        const row = makeRow({ tier: data.tier })
        const label = findChild(row, "tierText")
        compare(label.text, data.shown)
        sameColour(label.color, Tokens[data.token])
    }

    function test_usageBadge_data() {
        return [
            { tag: "rank 11", rank: 11, trend: null, badge: false },
            { tag: "rank 10", rank: 10, trend: 2, badge: true, token: "dim", arrow: "" },
            { tag: "rank 1, falling 3", rank: 1, trend: -3, badge: true, token: "warn",
              arrow: "arrow.down.right", arrowToken: "warn", magnitude: "3" },
            { tag: "rank 2, rising 5", rank: 2, trend: 5, badge: true, token: "accent",
              arrow: "arrow.up.right", arrowToken: "good", magnitude: "5" },
            { tag: "no rank", rank: null, trend: 9, badge: false },
        ]
    }
    function test_usageBadge(data) {
        const row = makeRow({ usageRank: data.rank, usageTrend7d: data.trend })
        const badge = findChild(row, "usageBadge")
        compare(badge.visible, data.badge)
        if (!data.badge)
            return
        sameColour(badge.tint, Tokens[data.token])
        compare(findChild(badge, "usageText").text, "#" + data.rank)
        const trend = findChild(badge, "trend")
        compare(trend.visible, data.arrow !== "")
        if (data.arrow !== "") {
            const arrow = findChild(badge, "trendArrow")
            compare(arrow.name, data.arrow)
            sameColour(arrow.color, Tokens[data.arrowToken])
            compare(findChild(badge, "trendText").text, data.magnitude)
        }
    }

    // The large price and the line under it. A router's negative catalogue price arrives as a
    // variable price; a model whose tokens cost nothing but which charges per image, per call
    // or for what the record does not itemise is never "free".
    function test_prices_data() {
        return [
            { tag: "priced", map: { blendedPrice: 5.25, inputPrice: 3, outputPrice: 15 },
              big: "$5.25", small: "$3.00 / $15.00", token: "text" },
            { tag: "input free", map: { blendedPrice: 0.125, inputPrice: 0, outputPrice: 0.5 },
              big: "$0.12", small: "free / $0.50", token: "text" },
            { tag: "free", map: { blendedPrice: 0, inputPrice: 0, outputPrice: 0 },
              big: "free", small: "free / free", token: "good" },
            { tag: "router", map: { variablePrice: true, blendedPrice: null, inputPrice: null, outputPrice: null },
              big: "varies", small: "varies / varies", token: "dim" },
            { tag: "per image", map: { blendedPrice: 0, inputPrice: 0, outputPrice: 0,
                                       extraPrices: { image: 0.04, request: 0.01 } },
              big: "$0.04", small: "per image", token: "text" },
            { tag: "per call, tiny", map: { blendedPrice: 0, inputPrice: 0, outputPrice: 0,
                                            extraPrices: { request: 0.0125, webSearch: 0 } },
              big: "$0.0125", small: "per call", token: "text" },
            { tag: "unitemised", map: { blendedPrice: 0, inputPrice: 0, outputPrice: 0, otherCharges: true },
              big: "—", small: "other charges", token: "dim" },
        ]
    }
    function test_prices(data) {
        const row = makeRow({ modelMap: data.map })
        compare(text(row, "blendedPrice"), data.big)
        sameColour(findChild(row, "blendedPrice").color, Tokens[data.token])
        compare(text(row, "ioPrices"), data.small)
    }

    function test_nameColourFollowsExpansion() {
        const row = makeRow({ shortName: "Llama 3.3 70B: Instruct" })
        const name = findChild(row, "nameText")
        compare(name.text, "Llama 3.3 70B: Instruct")
        sameColour(name.color, Tokens.text)
        row.isExpanded = true
        sameColour(name.color, Tokens.accent)
    }

    function test_pinAndCompareIcons() {
        const row = makeRow({})
        const compareToggle = findChild(row, "compareToggle")
        compare(compareToggle.name, "square.split.2x1")
        compare(compareToggle.opacity, 0.6)
        row.isSelectedForCompare = true
        compare(compareToggle.name, "square.split.2x1.fill")
        sameColour(compareToggle.color, Tokens.accent)
        compare(findChild(row, "pinStar").name, "star")
    }

    function test_scoreFill_data() {
        return [
            { tag: "80 of 100", score: 80, maxScore: 100, fill: 0.8, shown: "80" },
            { tag: "absent", score: null, maxScore: 100, fill: 0, shown: "0" },
        ]
    }
    function test_scoreFill(data) {
        const row = makeRow({ score: data.score, maxScore: data.maxScore })
        compare(row.barFill, 0)
        tryCompare(row, "barFill", data.fill, 3000)
        compare(text(row, "scoreText"), data.shown)
        const track = findChild(row, "scoreTrack")
        fuzzyCompare(findChild(row, "scoreFill").width, track.width * data.fill, 0.5)
    }

    // A row built again for a model whose bar has filled shows that fill at once, and does
    // not fill it again.
    function test_rememberedFillIsShownAsItWas() {
        const row = makeRow({ score: 80, maxScore: 100, rememberedFill: 0.5 })
        compare(row.barFill, 0.5)
        wait(400) // a fill would be under way by now
        compare(row.barFill, 0.5)
    }

    // The details, expanded at once.
    function details(fields) {
        fields.isExpanded = true
        const row = makeRow(fields)
        tryVerify(() => findChild(row, "factTable") !== null, 2000)
        return row
    }

    function test_description_data() {
        const a320 = "a".repeat(320)
        return [
            { tag: "320", description: a320, shown: a320, visible: true },
            { tag: "321", description: a320 + "b", shown: a320 + "…", visible: true },
            { tag: "markup stays text", description: "<b>x</b> [y](z)", shown: "<b>x</b> [y](z)", visible: true },
            { tag: "empty", description: "", shown: "", visible: false },
        ]
    }
    function test_description(data) {
        const row = details({ description: data.description })
        const label = findChild(row, "descriptionText")
        compare(label.text, data.shown)
        compare(label.visible, data.visible)
        compare(label.textFormat, Text.PlainText)
    }

    // The texts of the fact table's shown cells, in order.
    function factTexts(row) {
        const table = findChild(row, "factTable")
        const texts = []
        for (let i = 0; i < table.children.length; ++i) {
            const cell = table.children[i]
            if (cell.visible && cell.text !== undefined)
                texts.push(cell.text)
        }
        return texts
    }

    function test_factTableRows() {
        const row = details({ speed: null, score: null, contextLength: null,
                              modelMap: { inputPrice: 0, outputPrice: 15, blendedPrice: 3.75 } })
        compare(factTexts(row), ["ID", "maker/model", "Context", "— tokens", "Input", "free / M",
                                 "Output", "$15.00 / M", "Cache read", "n/a", "Cache write", "n/a",
                                 "Reasoning", "as output"])
        const full = details({ speed: 96, score: 75 })
        compare(factTexts(full).slice(14), ["Speed", "96 t/s", "Intelligence", "75 / 100"])
    }

    // The prices after input and output: cache prices ("n/a" when unknown), the one-hour
    // write, reasoning, the per-unit prices (a 0 is no price), and each long-context tier.
    function test_priceFacts_data() {
        return [
            { tag: "cache prices and a tier",
              map: { inputPrice: 3, outputPrice: 15, blendedPrice: 6,
                     extraPrices: { cacheRead: 0.3, cacheWrite: 3.75, cacheWrite1h: 6, webSearch: 0.01 },
                     tiers: [{ minPromptTokens: 200000, inputPrice: 6, outputPrice: 22.5, cacheRead: 0.6 }] },
              facts: ["Input", "$3.00 / M", "Output", "$15.00 / M", "Cache read", "$0.30 / M",
                      "Cache write", "$3.75 / M", "1 h write", "$6.00 / M", "Reasoning", "as output",
                      "Per search", "$0.01 / search", "Over 200k prompt tokens", "$6.00 / $22.50"] },
            { tag: "small prices and a zero",
              map: { inputPrice: 0.1, outputPrice: 0.4, blendedPrice: 0.175,
                     extraPrices: { cacheRead: 0.025, reasoning: 0, request: 0.005, image: 0.0125, webSearch: 0 } },
              facts: ["Input", "$0.10 / M", "Output", "$0.40 / M", "Cache read", "$0.025 / M",
                      "Cache write", "n/a", "Reasoning", "as output", "Per call", "$0.005 / call",
                      "Per image", "$0.0125 / image"] },
            { tag: "reasoning priced, two tiers",
              map: { inputPrice: 1.25, outputPrice: 10, blendedPrice: 3.4375,
                     extraPrices: { reasoning: 12 },
                     tiers: [{ minPromptTokens: 128000, inputPrice: 2.5, outputPrice: 15 },
                             { minPromptTokens: 1000000, inputPrice: 5, outputPrice: 20 }] },
              facts: ["Input", "$1.25 / M", "Output", "$10.00 / M", "Cache read", "n/a",
                      "Cache write", "n/a", "Reasoning", "$12.00 / M",
                      "Over 128k prompt tokens", "$2.50 / $15.00", "Over 1M prompt tokens", "$5.00 / $20.00"] },
            { tag: "router", map: { variablePrice: true, inputPrice: null, outputPrice: null, blendedPrice: null },
              facts: ["Input", "varies", "Output", "varies", "Cache read", "varies", "Cache write", "varies",
                      "Reasoning", "varies"] },
        ]
    }
    function test_priceFacts(data) {
        const row = details({ speed: null, score: null, modelMap: data.map })
        compare(factTexts(row).slice(4), data.facts)
    }

    function test_priceSection_data() {
        return [
            { tag: "no history", points: [], section: false },
            { tag: "one day", points: [3], section: false },
            { tag: "flat", points: [2, 2], section: true, change: "— 0.0%", token: "faint" },
            { tag: "fell", points: [10, 9, 8.766], section: true, change: "↓ 12.3%", token: "good" },
            { tag: "rose", points: [2, 3], section: true, change: "↑ 50.0%", token: "warn" },
            { tag: "from free", points: [0, 1], section: true, change: "" },
        ]
    }
    function test_priceSection(data) {
        const row = details({ pricePoints: data.points })
        compare(findChild(row, "priceSection").visible, data.section)
        if (!data.section)
            return
        const change = findChild(row, "changeText")
        compare(change.visible, data.change !== "")
        if (data.change !== "") {
            compare(change.text, data.change)
            sameColour(change.color, Tokens[data.token])
        }
    }

    // The one-click alert offers 80 % of the price alerts compare: for a model whose price
    // follows the time of day, its highest window price. A router offers none, but an alert
    // set before its price varied can still be removed.
    function test_alertLine_data() {
        const priced = { inputPrice: 1, outputPrice: 1, blendedPrice: 1 }
        const windowed = { inputPrice: 2, outputPrice: 6, blendedPrice: 3,
                           timeWindows: [{ utcStart: "0800", utcEnd: "2000", days: null,
                                           inputPrice: 4, outputPrice: 12, cacheRead: null }] }
        const router = { variablePrice: true, inputPrice: null, outputPrice: null, blendedPrice: null }
        return [
            { tag: "priced", map: priced, alert: null, icon: "bell", line: "Set price-drop alert",
              button: "Alert at $0.80", asked: [["set", 0.8]] },
            { tag: "free", map: { blendedPrice: 0 }, alert: null, icon: "bell", line: "Set price-drop alert",
              button: "Alert at $0.01", asked: [["set", 0.01]] },
            { tag: "set", map: priced, alert: 0.5, icon: "bell.fill", line: "Alert when below $0.50",
              button: "Remove", asked: [["remove"]] },
            { tag: "set at the price", map: priced, alert: 1, icon: "bell.fill",
              line: "Alert when below $1.00 · already at $1.00", button: "Remove", asked: [["remove"]] },
            { tag: "set above the price", map: priced, alert: 1.25, icon: "bell.fill",
              line: "Alert when below $1.25 · already at $1.00", button: "Remove", asked: [["remove"]] },
            { tag: "set on a free model", map: { blendedPrice: 0 }, alert: 0.01, icon: "bell.fill",
              line: "Alert when below $0.01 · already free", button: "Remove", asked: [["remove"]] },
            { tag: "time of day, below its dearest window", map: windowed, alert: 5, icon: "bell.fill",
              line: "Alert when below $5.00", button: "Remove", asked: [["remove"]] },
            { tag: "time of day", map: windowed, alert: null, icon: "bell", line: "Set price-drop alert",
              button: "Alert at $4.80", asked: [["set", 4.8]] },
            { tag: "router", map: router, alert: null, icon: "bell", line: "No alerts for variable prices",
              button: "", asked: [] },
            { tag: "router with an old alert", map: router, alert: 0.5, icon: "bell",
              line: "No alerts for variable prices", button: "Remove", asked: [["remove"]] },
        ]
    }
    function test_alertLine(data) {
        const row = details({ modelMap: data.map, alertThreshold: data.alert })
        const line = findChild(row, "alertLine")
        const button = findChild(line, "alertButton")
        compare(findChild(line, "alertText").text, data.line)
        compare(button.visible, data.button !== "")
        compare(line.children[0].name, data.icon)
        const asked = []
        row.setAlert.connect(threshold => asked.push(["set", threshold]))
        row.removeAlert.connect(() => asked.push(["remove"]))
        if (data.button === "")
            return
        compare(button.text, data.button)
        mouseClick(button)
        compare(asked.length, data.asked.length)
        compare(asked[0][0], data.asked[0][0])
        if (data.asked[0][0] === "set")
            fuzzyCompare(asked[0][1], data.asked[0][1], 1e-9)
    }

    // "Copy ID" puts the id on the clipboard and tells the list, which decides how long the
    // chip confirms.
    function test_copyIdChip() {
        const row = details({})
        const chip = findChild(row, "copyIdChip")
        let told = 0
        row.idCopied.connect(() => told += 1)
        mouseClick(chip)
        compare(Desktop.clipboardText(), "maker/model")
        compare(told, 1)
        compare(chip.title, "Copy ID")
        compare(chip.icon, "doc.on.doc")
        row.copied = true
        compare(chip.title, "✓ Copied")
        compare(chip.icon, "")
        sameColour(chip.tint, Tokens.good)
    }
}
