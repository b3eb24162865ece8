// The figures that change as the user watches (prices, usage ranks and trends, costs) are drawn
// with digits of one width, in the face the model rows' prices use, so that columns of them do
// not jitter as values change.

#include "app/tray/QmlSetup.h"
#include "support/TestEnv.h"
#include "ui/quick_sheets/SheetStore.h"
#include "ui/quick_sheets/ViewProbe.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Each view as its parent shows it, with figures to draw. (No "//" in here: moc reads it as a
// comment even inside a raw string.)
const QByteArray modelRowWindow = R"(
import QtQuick
import Pricelark
Window {
    property alias view: view
    property var store
    width: 420
    height: 120
    visible: true
    ModelRow {
        id: view
        width: parent.width
        index: 0
        modelId: "maker/model"
        shortName: "Model"
        provider: "maker"
        contextLength: 131072
        modelMap: ({ id: "maker/model", name: "Maker: Model", inputPrice: 1.11, outputPrice: 10,
                     blendedPrice: 3.33, variablePrice: false })
        description: ""
        tier: "frontier"
        score: 80
        speed: 100
        usageRank: 3
        usageTrend7d: -14
        fromCatalogue: false
        hasCuratedFacts: true
        workloadPrice: null
    }
}
)";

// The card's model map carries a nonzero blended price, so its cardPrice text has figures to
// measure.
const QByteArray cardWindow = R"(
import QtQuick
import Pricelark
Window {
    property alias view: view
    property var store
    width: 140
    height: 60
    visible: true
    NarrowNewCard {
        id: view
        width: parent.width
        model: ({ id: "maker/new", name: "Maker: New", blendedPrice: 1.11, created: 0,
                  isNew: true })
    }
}
)";

// The calculator reads its rows from the store the window is given, the one loaded with the
// catalogue published in initTestCase.
const QByteArray calculatorWindow = R"(
import QtQuick
import Pricelark
Window {
    id: window
    property alias view: view
    property var store
    width: 460
    height: 520
    visible: true
    CostCalculatorView {
        id: view
        width: parent.width
        store: window.store
    }
}
)";

} // namespace

// Takes the font of the model row's blended price once. Then it loads each view and requires the
// figures there to share that family, a fixed pitch and equal widths for different digits.
class TestNumberFaces : public QObject {
    Q_OBJECT

    std::unique_ptr<SheetStore> m_catalogue;
    // Reference font taken in initTestCase; each data row compares its resolved family with this
    // one.
    QFont m_rowPriceFont;

    // The text item called `name` in the loaded view, once it is on screen.
    static QQuickItem* textIn(const probe::Loaded& loaded, const QString& name) {
        // Returns null, which makes the caller's QVERIFY fail, when loading failed or the window
        // never appeared.
        if (!loaded.window || !QTest::qWaitForWindowExposed(loaded.window.get()))
            return nullptr;
        auto* view = loaded.window->property("view").value<QQuickItem*>();
        QQuickItem* text = nullptr;
        // The named text may not exist yet when the window is exposed, so the search is retried
        // for up to five seconds.
        const bool found =
            QTest::qWaitFor([&] { return (text = probe::find(view, name)) != nullptr; }, 5000);
        return found ? text : nullptr;
    }

    // Every window declares a store property, and the catalogue's store is passed in as that
    // initial property, so m_catalogue must exist before the first load.
    probe::Loaded load(const QByteArray& qml) {
        return probe::loadWindow(
            qml, {{u"store"_s, QVariant::fromValue<QObject*>(&m_catalogue->store())}});
    }

private slots:
    void initTestCase() {
        app::setUpQml();
        // One curated model and its published entry give the views data to draw; if publish fails,
        // the test setup stops here.
        m_catalogue = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"a/alpha"_s, u"frontier"_s)});
        QVERIFY(m_catalogue->publish({{u"a/alpha"_s, u"A: Alpha"_s}}));

        const probe::Loaded row = load(modelRowWindow);
        QVERIFY2(row.window, qPrintable(row.error));
        QQuickItem* price = textIn(row, u"blendedPrice"_s);
        QVERIFY(price);
        m_rowPriceFont = price->property("font").value<QFont>();
        // A monospaced reference is required, since matching families alone would not keep columns
        // steady.
        QVERIFY2(QFontInfo(m_rowPriceFont).fixedPitch(), "the row prices use a monospaced face");
    }

    void digitsOfOneWidth_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("text");
        QTest::newRow("new-model card price") << cardWindow << u"cardPrice"_s;
        QTest::newRow("usage rank") << modelRowWindow << u"usageText"_s;
        QTest::newRow("usage trend") << modelRowWindow << u"trendText"_s;
        QTest::newRow("calculator, per month") << calculatorWindow << u"rowMonthly"_s;
        QTest::newRow("calculator, per call") << calculatorWindow << u"rowPerCall"_s;
    }

    void digitsOfOneWidth() {
        QFETCH(QByteArray, qml);
        QFETCH(QString, text);
        const probe::Loaded loaded = load(qml);
        QVERIFY2(loaded.window, qPrintable(loaded.error));
        QQuickItem* item = textIn(loaded, text);
        QVERIFY(item);
        // An empty text would pass the width comparisons without drawing any figure.
        QVERIFY(!item->property("text").toString().isEmpty());

        const QFont font = item->property("font").value<QFont>();
        const QFontInfo face(font);
        // QFontInfo reports the face actually resolved, not the one requested, so a fallback face
        // would show up here.
        QCOMPARE(face.family(), QFontInfo(m_rowPriceFont).family());
        QVERIFY(face.fixedPitch());
        const QFontMetricsF metrics(font);
        // Each pair differs only in its digits, so equal advances show that every digit takes the
        // same width.
        QCOMPARE(metrics.horizontalAdvance(u"$1.11"_s), metrics.horizontalAdvance(u"$0.00"_s));
        QCOMPARE(metrics.horizontalAdvance(u"#1"_s), metrics.horizontalAdvance(u"#8"_s));
    }
};

PRICELARK_VIEW_TEST_MAIN(TestNumberFaces)
#include "tst_number_faces.moc"
