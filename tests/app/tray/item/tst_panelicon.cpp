// The price in the status item's icon: its short text for each kind of price, which model's
// price it shows, its colours (contrast of the text on the badge, and of the badge on light
// and dark panels), and when the item shows it instead of the label.

#include "app/terminal/BarFormats.h"
#include "app/tray/item/PanelIcon.h"
#include "platform/panel/PriceBadge.h"
#include "support/TestEnv.h"
#include "text/StatusLabel.h"
#include "tracking/Prefs.h"
#include "ui/theme/Tokens.h"

#include <QtTest>

#include <cmath>

using app::PanelForm;
using platform::LabelSupport;

// Registering these enums with Qt's metatype system lets them serve as QTest data columns;
// addColumn and QFETCH need registered types.
Q_DECLARE_METATYPE(LabelSupport)
Q_DECLARE_METATYPE(PanelForm)

namespace {

// The id is the lowercased name, so a pin written as "azure: gpt-5" matches the model named
// "Azure: GPT-5". The blended price comes from blendedPriceOf, so a row's shown price depends on
// how that function weighs input against output; for 1.25 in and 10 out, the row name gives $3.44.
AIModel priced(const QString& name, double input, double output) {
    AIModel m;
    m.id = name.toLower();
    m.name = name;
    m.inputPrice = input;
    m.outputPrice = output;
    m.blendedPrice = blendedPriceOf(input, output);
    return m;
}

// Sets the blended price to exactly `price`, so the rounding rows test the badge's thresholds
// directly, whatever weighting blendedPriceOf would apply.
AIModel blended(double price) {
    AIModel m = priced(QStringLiteral("P: M"), price, price);
    m.blendedPrice = price;
    return m;
}

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c) {
    // Turns an sRGB channel in 0..1 into linear light: below 0.04045 it is a straight division,
    // above it a 2.4 power curve.
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least, so pure green is far brighter than pure blue at the same
    // channel value.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 terms keep black from dividing by zero and bound the ratio to 1..21; black against
    // white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A colour with its alpha laid over an opaque background.
QColor over(const QColor& top, const QColor& bottom) {
    // Standard alpha compositing gives an opaque colour that contrast can measure; black at half
    // alpha over white comes out as mid grey (0.5, 0.5, 0.5).
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace

class TestPanelIcon : public QObject {
    Q_OBJECT

private slots:
    // The rows pin the rounding: whole dollars round to nearest (29.6 → $30, 999.4 → $999), and
    // 999.6 reaches a thousand, so it shows as $1K. Below a dollar the badge shows cents, and
    // 0.996 rounds to 100¢, so it shows as $1. Below half a cent it shows <1¢.
    void shortText_data() {
        QTest::addColumn<AIModel>("model");
        QTest::addColumn<QString>("text");
        QTest::newRow("GPT-5, $3.44")
            << priced(QStringLiteral("OpenAI: GPT-5"), 1.25, 10) << QStringLiteral("$3");
        QTest::newRow("$29.60 rounds up") << blended(29.6) << QStringLiteral("$30");
        QTest::newRow("$1.00") << blended(1) << QStringLiteral("$1");
        QTest::newRow("three digits") << blended(150) << QStringLiteral("$150");
        QTest::newRow("$999.40") << blended(999.4) << QStringLiteral("$999");
        QTest::newRow("$999.60 is a thousand") << blended(999.6) << QStringLiteral("$1K");
        QTest::newRow("thousands") << blended(12345) << QStringLiteral("$12K");
        QTest::newRow("cents") << blended(0.69) << QStringLiteral("69¢");
        QTest::newRow("99.4 cents") << blended(0.994) << QStringLiteral("99¢");
        QTest::newRow("99.6 cents is a dollar") << blended(0.996) << QStringLiteral("$1");
        QTest::newRow("a cent") << blended(0.006) << QStringLiteral("1¢");
        QTest::newRow("under half a cent") << blended(0.004) << QStringLiteral("<1¢");
        QTest::newRow("a hundredth of a cent") << blended(0.0001) << QStringLiteral("<1¢");

        // All these models cost nothing per token, so a marker picks the text: variable price
        // gives "var.", no extras gives "free", a per-image or per-search price is shown in its
        // place (0.04 → 4¢), and other charges give "$?".
        AIModel router = priced(QStringLiteral("OpenRouter: Auto"), 0, 0);
        router.variablePrice = true;
        QTest::newRow("variable") << router << QStringLiteral("var.");
        QTest::newRow("free") << priced(QStringLiteral("X: Free"), 0, 0) << QStringLiteral("free");
        AIModel image = priced(QStringLiteral("X: Image"), 0, 0);
        image.extraPrices.image = 0.04;
        QTest::newRow("per image") << image << QStringLiteral("4¢");
        AIModel search = priced(QStringLiteral("X: Search"), 0, 0);
        search.extraPrices.webSearch = 2;
        QTest::newRow("per search") << search << QStringLiteral("$2");
        AIModel other = priced(QStringLiteral("X: Audio"), 0, 0);
        other.otherCharges = true;
        QTest::newRow("other charges") << other << QStringLiteral("$?");
    }

    void shortText() {
        QFETCH(AIModel, model);
        QFETCH(QString, text);
        QCOMPARE(app::badgeText(&model), text);
        // Whatever the price, the badge can draw it, and it fits every size.
        QVERIFY(platform::badgeCanDraw(text));
        for (const int size : platform::badgeIconSizes())
            QVERIFY(platform::priceBadgeLayout(size, text).fits);
    }

    void noModelIsADash() { QCOMPARE(app::badgeText(nullptr), QStringLiteral("—")); }

    // The badge prices the model the label names, whichever style picked it.
    void followsTheLabel_data() {
        // The two GPT-5 models share the short name "GPT-5", and Azure's 40/40 makes its price
        // plainly different, so the pinned row shows which one was priced.
        const QList<AIModel> models{
            priced(QStringLiteral("OpenAI: GPT-5"), 1.25, 10),
            priced(QStringLiteral("Anthropic: Claude Haiku 4.5"), 1, 5),
            priced(QStringLiteral("Azure: GPT-5"), 40, 40),
        };
        QTest::addColumn<QList<AIModel>>("models");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<Freshness>("freshness");
        QTest::addColumn<QString>("text"); // null: none, the star stays
        // A null string, unlike an empty one, means the row expects no badge text at all (see the
        // has_value check below).
        const QString none;
        QTest::newRow("name and price") << models << QStringLiteral("name+price") << QStringList()
                                        << Freshness::Live << QStringLiteral("$3");
        // Haiku's 1 in and 5 out is the lowest blended price of the three, which the badge rounds
        // to $2.
        QTest::newRow("cheapest") << models << QStringLiteral("cheapest") << QStringList()
                                  << Freshness::Live << QStringLiteral("$2");
        // Two providers' GPT-5: the one pinned is the one priced.
        QTest::newRow("pinned, sharing a short name")
            << models << QStringLiteral("name+price") << QStringList{QStringLiteral("azure: gpt-5")}
            << Freshness::Live << QStringLiteral("$40");
        QTest::newRow("name only") << models << QStringLiteral("name") << QStringList()
                                   << Freshness::Live << QStringLiteral("$3");
        QTest::newRow("stale keeps the price")
            << models << QStringLiteral("name+price") << QStringList() << Freshness::Stale
            << QStringLiteral("$3");
        // With the icon-only style badgeTextFor returns nullopt, so the item keeps its plain icon.
        QTest::newRow("icon only")
            << models << QStringLiteral("iconOnly") << QStringList() << Freshness::Live << none;
        // Offline shows the dash even with priced models; with no models the dash shows even when
        // the freshness is only stale.
        QTest::newRow("offline") << models << QStringLiteral("name+price") << QStringList()
                                 << Freshness::Offline << QStringLiteral("—");
        QTest::newRow("no models") << QList<AIModel>() << QStringLiteral("name+price")
                                   << QStringList() << Freshness::Stale << QStringLiteral("—");
    }

    void followsTheLabel() {
        QFETCH(QList<AIModel>, models);
        QFETCH(QString, style);
        QFETCH(QStringList, pins);
        QFETCH(Freshness, freshness);
        QFETCH(QString, text);
        // badgeTextFor takes pins as a set, so the list from the data row is converted here.
        const QSet<QString> pinned(pins.begin(), pins.end());
        const std::optional<QString> badge = app::badgeTextFor(style, pinned, models, freshness);
        // An empty expected string would demand an empty badge; only a null one demands nullopt.
        QCOMPARE(badge.has_value(), !text.isNull());
        if (badge)
            QCOMPARE(*badge, text);
    }

    // While the workload is in use the badge prices for it, as the label does; the style
    // "cheapestWorkload" always does. A call of 1000 tokens in and 10000 out: GPT-5
    // (1000 × 1.25 + 10000 × 10) / 11000 = $9.20, Haiku (1000 + 50000) / 11000 = $4.64.
    void followsTheWorkload_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<QString>("text");
        // In use, GPT-5's workload price of $9.20 rounds to $9. Not in use, its blended price
        // shows as $3. The workload style picks Haiku at $4.64, shown as $5, even though inUse is
        // false.
        QTest::newRow("in use") << QStringLiteral("name+price") << true << QStringLiteral("$9");
        QTest::newRow("not in use")
            << QStringLiteral("name+price") << false << QStringLiteral("$3");
        QTest::newRow("cheapest for the workload")
            << app::cheapestForWorkloadStyle << false << QStringLiteral("$5");
    }

    void followsTheWorkload() {
        QFETCH(QString, style);
        QFETCH(bool, inUse);
        QFETCH(QString, text);
        const QList<AIModel> models{priced(QStringLiteral("OpenAI: GPT-5"), 1.25, 10),
                                    priced(QStringLiteral("Anthropic: Claude Haiku 4.5"), 1, 5)};
        // The first member carries the workload of 1000 tokens in and 10000 out; inUse decides
        // whether the name+price style prices for it.
        const app::LabelPricing pricing{{1000, 10000, 0, 0, {}}, inUse, QDateTime()};
        QCOMPARE(app::badgeTextFor(style, {}, models, Freshness::Live, pricing), text);
    }

    // The text reads on the badge in every state (WCAG's 4.5:1 for text), and the badge on
    // a light and a dark panel: its fill or its outline stands out from the panel (3:1, for
    // shapes). The badge does not follow the app's theme (the panel is not the app's), so
    // both themes' panels and plain black, white and grey panels are tried.
    void coloursContrast_data() {
        QTest::addColumn<Freshness>("freshness");
        QTest::addColumn<QColor>("panel");
        // Tokens is shared, so the test switches it to light only long enough to read the light
        // colours, then restores the previous mode so later tests see the theme they started with.
        Tokens& shared = Tokens::shared();
        const bool wasDark = shared.dark();
        shared.setDark(false);
        const QColor lightBg0 = shared.bg0();
        // The light panel colour may be translucent, so it is laid over the light background to
        // get the colour the badge actually sits on.
        const QColor lightPanel = over(shared.panel(), lightBg0);
        shared.setDark(wasDark);
        for (const auto& [state, freshness] :
             {std::pair{"live", Freshness::Live}, std::pair{"stale", Freshness::Stale},
              std::pair{"offline", Freshness::Offline}}) {
            // Three states times six panels give eighteen rows.
            QTest::addRow("%s, black", state) << freshness << QColor(Qt::black);
            QTest::addRow("%s, white", state) << freshness << QColor(Qt::white);
            QTest::addRow("%s, grey", state) << freshness << QColor(128, 128, 128);
            // The dark background comes from the dark palette directly, with no need to toggle the
            // shared instance.
            QTest::addRow("%s, dark theme", state) << freshness << Tokens::darkPalette().bg0();
            QTest::addRow("%s, light theme", state) << freshness << lightBg0;
            QTest::addRow("%s, light theme panel", state) << freshness << lightPanel;
        }
    }

    void coloursContrast() {
        QFETCH(Freshness, freshness);
        QFETCH(QColor, panel);
        const platform::BadgeColours colours = app::badgeColours(freshness);
        // All three colours must be opaque, because contrast() ignores alpha; a translucent badge
        // would blend with a panel this test cannot know.
        QVERIFY(colours.fill.alpha() == 255 && colours.text.alpha() == 255 &&
                colours.outline.alpha() == 255);
        QVERIFY2(contrast(colours.text, colours.fill) >= 4.5,
                 qPrintable(QString::number(contrast(colours.text, colours.fill))));
        // The badge passes if either its fill or its outline reaches 3:1 against the panel, so a
        // fill close to the panel colour is allowed when the outline stands out.
        const double onPanel =
            std::max(contrast(colours.fill, panel), contrast(colours.outline, panel));
        QVERIFY2(onPanel >= 3, qPrintable(QString::number(onPanel)));
    }

    // The states are told apart, with the bars' colours: amber while stale.
    void coloursOfTheStates() {
        const auto live = app::badgeColours(Freshness::Live);
        const auto stale = app::badgeColours(Freshness::Stale);
        const auto offline = app::badgeColours(Freshness::Offline);
        // The live badge uses the accent tokens. The stale fill's hex name must equal the bars'
        // stale colour string, so both read the same amber. Offline only has to differ from the
        // other two.
        QCOMPARE(live.fill, Tokens::accentFill());
        QCOMPARE(live.text, Tokens::onAccent());
        QCOMPARE(stale.fill.name(), app::barColour(Freshness::Stale));
        QVERIFY(offline.fill != live.fill && offline.fill != stale.fill);
    }

    void form_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<LabelSupport>("host");
        QTest::addColumn<PanelForm>("form");
        // An explicit label or icon preference wins whatever the host reports, checked for each of
        // the three host values.
        const auto draws = LabelSupport::Draws;
        const auto none = LabelSupport::DrawsNone;
        const auto unknown = LabelSupport::Unknown;
        for (const LabelSupport host : {draws, none, unknown}) {
            const int h = int(host);
            QTest::addRow("label, host %d", h)
                << Prefs::panelShowsLabel << host << PanelForm::Label;
            QTest::addRow("icon, host %d", h)
                << Prefs::panelShowsIcon << host << PanelForm::PriceIcon;
        }
        // On automatic the host decides: one that draws labels keeps the label, one that draws
        // none gets the price icon, and an unknown host keeps the label.
        QTest::newRow("automatic, draws labels")
            << Prefs::panelShowsAutomatic << draws << PanelForm::Label;
        QTest::newRow("automatic, draws none")
            << Prefs::panelShowsAutomatic << none << PanelForm::PriceIcon;
        // The host of a plain tray icon with no watcher must report a label support that leads
        // automatic to the price icon.
        QTest::newRow("automatic, a plain tray icon without a watcher")
            << Prefs::panelShowsAutomatic << platform::noWatcherHost().label
            << PanelForm::PriceIcon;
        QTest::newRow("automatic, unknown host keeps the label")
            << Prefs::panelShowsAutomatic << unknown << PanelForm::Label;
        // An unrecognised preference string behaves as automatic; with a host that draws no labels
        // this gives the price icon.
        QTest::newRow("unknown preference reads as automatic")
            << QStringLiteral("sideways") << none << PanelForm::PriceIcon;
    }

    void form() {
        QFETCH(QString, preference);
        QFETCH(LabelSupport, host);
        QFETCH(PanelForm, form);
        // panelForm takes the stored preference string and the host's label support and returns
        // the form the item shows.
        QCOMPARE(app::panelForm(preference, host), form);
    }
};

PRICELARK_TEST_MAIN(TestPanelIcon)

#include "tst_panelicon.moc"
