#include "app/tray/QmlSetup.h"
#include "app/tray/windows/PreferencesWindow.h"
#include "support/TestEnv.h"
#include "tracking/WorkloadSettings.h"
#include "ui/quick_sheets/SheetStore.h"
#include "ui/quick_sheets/ViewProbe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The popover's view sorted by price, over the store it is given.
const QByteArray popoverWindow = R"(
import QtQuick
import Pricelark
Window {
    id: window
    property alias view: view
    property var store
    width: 420
    height: 600
    visible: true
    ContentView {
        id: view
        anchors.fill: parent
        store: window.store
        sortKey: "price"
    }
}
)";

} // namespace

// The workload set in Preferences, by keyboard and by click, prices the popover's list: its
// order by price and each row's price follow it, and the footer says it is in use. Two models:
// "Plain" at 1 in and 2 out per million tokens without a cache price, "Cached" at 2 and 2 with
// cache reads at 0.1. Blended, Plain is cheaper ($1.25 against $2.00); for a call of 50k tokens
// in, 2k out and 80 % cached, Cached is ((10k × 2 + 40k × 0.1 + 2k × 2) / 52k = $0.54) and Plain
// is not ((50k × 1 + 2k × 2) / 52k = $1.04, its cached input paid at the input price).
class TestWorkloadView : public QObject {
    Q_OBJECT

    std::unique_ptr<SheetStore> m_sheet;
    probe::Loaded m_popover;
    QQuickItem* m_view = nullptr;
    std::unique_ptr<app::PreferencesWindow> m_preferences;
    QQuickWindow* m_window = nullptr;

    QQuickItem* preference(const QString& name) {
        return probe::find(m_window->contentItem(), name);
    }

    QStringList order() {
        return m_view->property("listModel").value<QObject*>()->property("ids").toStringList();
    }

    // The large price of the row of `id`, and whether it carries the workload's mark.
    QString priceOf(const QString& id) {
        for (QQuickItem* row : probe::findAll(m_view, u"blendedPrice"_s)) {
            for (QQuickItem* i = row; i; i = i->parentItem())
                if (i->property("modelId").toString() == id) {
                    const QQuickItem* mark = probe::find(row, u"workloadMark"_s);
                    return row->property("text").toString() +
                           (mark && mark->isVisible() ? u" (marked)"_s : QString());
                }
        }
        return {};
    }

    void type(const QString& field, const QString& text) {
        preference(field)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        probe::typeText(m_window, text);
        QTest::keyClick(m_window, Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        app::setUpQml();
        m_sheet = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"a/plain"_s, u"open"_s),
                                SheetStore::curated(u"b/cached"_s, u"fast"_s)});
        SheetStore::Entry cached(u"b/cached"_s, u"B: Cached"_s, u"0.000002"_s, u"0.000002"_s);
        cached.morePricing.insert(u"input_cache_read"_s, u"0.0000001"_s);
        QVERIFY(m_sheet->publish({{u"a/plain"_s, u"A: Plain"_s}, cached}));
        m_popover = probe::loadWindow(
            popoverWindow, {{u"store"_s, QVariant::fromValue<QObject*>(&m_sheet->store())}});
        QVERIFY2(m_popover.window, qPrintable(m_popover.error));
        m_view = m_popover.window->property("view").value<QQuickItem*>();
        QVERIFY(QTest::qWaitForWindowExposed(m_popover.window.get()));
        m_preferences = std::make_unique<app::PreferencesWindow>(*m_popover.engine);
        m_window = m_preferences->present();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void init() {
        WorkloadSettings::shared().setWorkload({});
        WorkloadSettings::shared().setInUse(false);
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanupTestCase() {
        m_preferences.reset();
        m_popover = {};
    }

    void switchedByKeyboardOrClick_data() {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("keyboard") << false;
        QTest::newRow("click") << true;
    }

    void switchedByKeyboardOrClick() {
        QFETCH(bool, byClick);
        QCOMPARE(order(), (QStringList{u"a/plain"_s, u"b/cached"_s}));
        QCOMPARE(priceOf(u"a/plain"_s), u"$1.25"_s);

        // The numbers, typed; the list stays blended while the switch is off.
        type(u"workloadInputTokens"_s, u"50000"_s);
        type(u"workloadOutputTokens"_s, u"2000"_s);
        type(u"workloadCachedPercent"_s, u"80"_s);
        QCOMPARE(WorkloadSettings::shared().text(), u"in=50k,out=2k,cached=80"_s);
        QCOMPARE(order(), (QStringList{u"a/plain"_s, u"b/cached"_s}));
        QVERIFY(!probe::find(m_view, u"workloadLine"_s)->isVisible());

        QQuickItem* toggle = preference(u"workloadInUse"_s);
        if (byClick) {
            probe::click(toggle);
        } else {
            // From the last number field, the keyboard goes back to the switch.
            QTest::keyClick(m_window, Qt::Key_Backtab);
            QTest::keyClick(m_window, Qt::Key_Backtab);
            QTest::keyClick(m_window, Qt::Key_Backtab);
            QVERIFY(toggle->hasActiveFocus());
            QTest::keyClick(m_window, Qt::Key_Space);
        }
        QVERIFY(WorkloadSettings::shared().inUse());
        QTRY_COMPARE(order(), (QStringList{u"b/cached"_s, u"a/plain"_s}));
        QTRY_COMPARE(priceOf(u"b/cached"_s), u"$0.54 (marked)"_s);
        QCOMPARE(priceOf(u"a/plain"_s), u"$1.04 (marked)"_s);
        QQuickItem* line = probe::find(m_view, u"workloadLine"_s);
        QVERIFY(line->isVisible());
        QCOMPARE(probe::find(line, u"workloadText"_s)->property("text").toString(),
                 u"Priced for your workload: 50k in · 2k out · 80 % cached"_s);

        // Off again: blended, as before.
        if (byClick)
            probe::click(toggle);
        else
            QTest::keyClick(m_window, Qt::Key_Space);
        QTRY_COMPARE(order(), (QStringList{u"a/plain"_s, u"b/cached"_s}));
        QTRY_COMPARE(priceOf(u"a/plain"_s), u"$1.25"_s);
        QVERIFY(!line->isVisible());
    }
};

PRICELARK_VIEW_TEST_MAIN(TestWorkloadView)
#include "tst_workloadview.moc"
