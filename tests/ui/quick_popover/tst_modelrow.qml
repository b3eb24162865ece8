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
            contextLength: 131072, inputPrice: 3, outputPrice: 15, blendedPrice: 5.25,
            description: "", tier: "frontier", score: 80, speed: null, usageRank: null,
            usageTrend7d: null, maxScore: 100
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

    function test_prices_data() {
        return [
            { tag: "priced", blended: 5.25, input: 3, output: 15, big: "$5.25", small: "$3.00 / $15.00", token: "text" },
            { tag: "free", blended: 0, input: 0, output: 0.5, big: "free", small: "free / $0.50", token: "good" },
            { tag: "negative", blended: -0.5, input: -1, output: 0, big: "free", small: "$-1.00 / free", token: "good" },
        ]
    }
    function test_prices(data) {
        const row = makeRow({ blendedPrice: data.blended, inputPrice: data.input, outputPrice: data.output })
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

    function test_factTableRows() {
        const row = details({ speed: null, score: null, contextLength: null, inputPrice: 0 })
        const table = findChild(row, "factTable")
        const texts = []
        for (let i = 0; i < table.children.length; ++i) {
            if (table.children[i].visible)
                texts.push(table.children[i].text)
        }
        compare(texts, ["ID", "maker/model", "Context", "— tokens", "Input", "free / M", "Output", "$15.00 / M"])
        const full = details({ speed: 96, score: 75 })
        const fullTexts = []
        const fullTable = findChild(full, "factTable")
        for (let i = 0; i < fullTable.children.length; ++i) {
            if (fullTable.children[i].visible)
                fullTexts.push(fullTable.children[i].text)
        }
        compare(fullTexts.slice(8), ["Speed", "96 t/s", "Intelligence", "75 / 100"])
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

    function test_alertLine_data() {
        return [
            { tag: "priced", blended: 1.0, alert: null, icon: "bell", line: "Set price-drop alert", button: "Alert at $0.80" },
            { tag: "free", blended: 0, alert: null, icon: "bell", line: "Set price-drop alert", button: "Alert at $0.01" },
            { tag: "set", blended: 1.0, alert: 0.5, icon: "bell.fill", line: "Alert when below $0.50", button: "Remove" },
        ]
    }
    function test_alertLine(data) {
        const row = details({ blendedPrice: data.blended, alertThreshold: data.alert })
        const line = findChild(row, "alertLine")
        compare(findChild(line, "alertText").text, data.line)
        compare(findChild(line, "alertButton").text, data.button)
        compare(line.children[0].name, data.icon)
        const asked = []
        row.setAlert.connect(threshold => asked.push(["set", threshold]))
        row.removeAlert.connect(() => asked.push(["remove"]))
        findChild(line, "alertButton").clicked()
        compare(asked, data.alert === null ? [["set", Math.max(0.01, data.blended * 0.8)]] : [["remove"]])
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
