/*
 * Loads `CompareView` inside a small QML window and hands it the `SheetStore`'s store through a
 * window property. It then checks what the view's grid shows as the selection and the published
 * catalogue change. `init` curates three models and publishes them in a different order. Each test
 * sets `selectedIds` on the view and waits with QTRY for the grid's column count or contents.
 * `cells()` reads the grid's Text children in order, so expected lists run row by row, label cell
 * first. `cleanup` drops the window before the store it points at.
 */
#include "app/tray/QmlSetup.h"
#include "support/TestEnv.h"
#include "ui/quick_sheets/SheetStore.h"
#include "ui/quick_sheets/ViewProbe.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// `doneCount` counts the view's done signal, so tests can read how often the sheet ended. The
// store property is filled through `loadWindow`'s initial properties and passed down to the view.
const QByteArray compareWindow = R"(
import QtQuick
import Pricelark
Window {
    id: window
    property alias view: view
    property int doneCount: 0
    width: 600
    height: 480
    visible: true
    CompareView {
        id: view
        anchors.fill: parent
        store: window.store
        onDone: window.doneCount++
    }
    property var store
}
)";

} // namespace

class TestCompareView : public QObject {
    Q_OBJECT

    std::unique_ptr<SheetStore> m_sheet;
    probe::Loaded m_view;
    QQuickItem* m_root = nullptr;

    // Sets the selection as a property on the view's root item, the way QML would bind it.
    void select(const QStringList& ids) { m_root->setProperty("selectedIds", ids); }
    QQuickItem* grid() { return probe::find(m_root, u"compareGrid"_s); }
    // The grid's cell texts, row by row (the divider is an empty cell spanning the row).
    QStringList cells() {
        QStringList out;
        // Only Text children count, so the divider appears as an empty string and other grid
        // children are skipped.
        for (QQuickItem* child : grid()->childItems()) {
            if (child->inherits("QQuickText"))
                out.append(child->property("text").toString());
        }
        return out;
    }

private slots:
    void initTestCase() { app::setUpQml(); }

    void init() {
        // The curated entries supply tier, intelligence, speed and tags. The published catalogue
        // then adds names, per-token prices as strings and context.
        m_sheet = std::make_unique<SheetStore>(QList<CuratedModel>{
            SheetStore::curated(u"a/alpha"_s, u"frontier"_s, 91, 60, {u"coding"_s, u"vision"_s}),
            SheetStore::curated(u"b/beta"_s, u"open"_s, 70, 150),
            SheetStore::curated(u"c/gamma"_s, u"fast"_s, 55, 300)});
        // Prices are per token: "0.000003" shows as $3.00 per million. Beta's negative input price
        // shows "varies" and gamma's zeros show "free", as the expected cells below record.
        QVERIFY(m_sheet->publish({
            {u"c/gamma"_s, u"C: Gamma"_s, u"0"_s, u"0"_s, 8192},
            {u"a/alpha"_s, u"A: Alpha"_s, u"0.000003"_s, u"0.000015"_s, 999999},
            {u"b/beta"_s, u"B: Beta"_s, u"-0.000001"_s, u"0.0000000004"_s, 1000000},
        }));
        m_view = probe::loadWindow(
            compareWindow, {{u"store"_s, QVariant::fromValue<QObject*>(&m_sheet->store())}});
        QVERIFY2(m_view.window, qPrintable(m_view.error));
        m_root = m_view.window->property("view").value<QQuickItem*>();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window.get()));
    }

    // The window goes first because the view holds a pointer to the sheet's store.
    void cleanup() {
        m_view = {};
        m_sheet.reset();
    }

    // Picked C, A, B; the store lists A, B, C: the columns read A, B, C, with every row's
    // texts in place.
    void threeModelsInStoreOrder() {
        select({u"c/gamma"_s, u"a/alpha"_s, u"b/beta"_s});
        // One label column plus one per selected model, so three models give 4.
        QTRY_COMPARE(grid()->property("columns").toInt(), 4);
        QVERIFY(!probe::shown(probe::find(m_root, u"emptyText"_s)));
        const QStringList expected{
            u""_s,
            u"Alpha"_s,
            u"Beta"_s,
            u"Gamma"_s,
            u""_s, // the divider
            u"Provider"_s,
            u"a"_s,
            u"b"_s,
            u"c"_s,
            u"Tier"_s,
            u"FRONTIER"_s,
            u"OPEN"_s,
            u"FAST"_s,
            u"Intelligence"_s,
            u"91 / 100"_s,
            u"70 / 100"_s,
            u"55 / 100"_s,
            u"Speed"_s,
            u"60 t/s"_s,
            u"150 t/s"_s,
            u"300 t/s"_s,
            u"Context"_s,
            u"999k"_s,
            u"1.0M"_s,
            u"8k"_s,
            u"$/M input"_s,
            u"$3.00"_s,
            u"varies"_s, // a negative price: the router picks the model
            u"free"_s,
            u"$/M output"_s,
            u"$15.00"_s,
            u"varies"_s,
            u"free"_s,
            u"$/M blended"_s,
            u"$6.00"_s,
            u"varies"_s,
            u"free"_s,
            u"Tags"_s,
            u"coding, vision"_s,
            u""_s,
            u""_s,
        };
        QTRY_COMPARE(cells(), expected);
    }

    // One model: labels and one column, with the divider spanning both.
    void oneModelTwoColumns() {
        select({u"b/beta"_s});
        QTRY_COMPARE(grid()->property("columns").toInt(), 2);
        QList<QQuickItem*> texts;
        for (QQuickItem* child : grid()->childItems()) {
            if (child->inherits("QQuickText"))
                texts.append(child);
        }
        // Two heading cells (the blank corner and Beta), one divider, then nine rows of a label
        // and a value each.
        QCOMPARE(texts.size(), 2 + 1 + 9 * 2);
        QQuickItem* divider = texts[2];
        QCOMPARE(divider->property("text").toString(), QString());
        // Being wider than a row's two cells together shows the divider spans both columns.
        QTRY_VERIFY(divider->width() > texts[3]->width() + texts[4]->width());
        QCOMPARE(divider->height(), 1.0);
    }

    // The sheet follows the store: a refresh updates the figures in place, a model that left
    // the catalogue drops its column, and with none left the empty text shows.
    void followsTheStore() {
        select({u"a/alpha"_s, u"c/gamma"_s});
        QTRY_COMPARE(grid()->property("columns").toInt(), 3);
        // The new catalogue lacks gamma, so only alpha's column stays beside the labels. Alpha's
        // input price of 0.000002 now reads $2.00.
        QVERIFY(m_sheet->publish({{u"a/alpha"_s, u"A: Alpha"_s, u"0.000002"_s, u"0.000015"_s},
                                  {u"b/beta"_s, u"B: Beta"_s}}));
        QTRY_COMPARE(grid()->property("columns").toInt(), 2);
        QVERIFY(cells().contains(u"$2.00"_s));
        QVERIFY(!cells().contains(u"Gamma"_s));
        // Beta was never selected, so no selected id remains in the store and the empty text
        // replaces the scroller.
        QVERIFY(m_sheet->publish({{u"b/beta"_s, u"B: Beta"_s}}));
        QTRY_VERIFY(probe::shown(probe::find(m_root, u"emptyText"_s)));
        QCOMPARE(probe::find(m_root, u"emptyText"_s)->property("text").toString(),
                 u"No models selected."_s);
        QVERIFY(!probe::find(m_root, u"compareScroller"_s)->isVisible());
    }

    void nothingSelected() {
        // An id the store does not hold counts as no selection.
        select({u"gone/model"_s});
        QTRY_VERIFY(probe::shown(probe::find(m_root, u"emptyText"_s)));
    }

    // Done, and Ctrl+Escape, end the sheet; Escape alone does not.
    void doneAndShortcut() {
        QQuickWindow* window = m_view.window.get();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        probe::click(probe::find(m_root, u"doneButton"_s));
        QCOMPARE(window->property("doneCount").toInt(), 1);
        // Escape alone leaves `doneCount` at 1; only Ctrl+Escape raises it to 2.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(window->property("doneCount").toInt(), 1);
        QTest::keyClick(window, Qt::Key_Escape, Qt::ControlModifier);
        QCOMPARE(window->property("doneCount").toInt(), 2);
    }
};

PRICELARK_VIEW_TEST_MAIN(TestCompareView)
#include "tst_compare_view.moc"
