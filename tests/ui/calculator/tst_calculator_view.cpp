#include "app/tray/QmlSetup.h"
#include "platform/core/Settings.h"
#include "support/TestEnv.h"
#include "ui/calculator/CalculatorSettings.h"
#include "ui/quick_sheets/SheetStore.h"
#include "ui/quick_sheets/ViewProbe.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray calculatorWindow = R"(
import QtQuick
import Pricelark
Window {
    id: window
    property alias view: view
    property var store
    property QtObject settings
    property int doneCount: 0
    width: 460
    height: 520
    visible: true
    CostCalculatorView {
        id: view
        width: 460
        store: window.store
        settings: window.settings
        onDone: window.doneCount++
    }
}
)";

} // namespace

class TestCalculatorView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settingsFile;
    std::unique_ptr<WorkloadSettings> m_workload;
    std::unique_ptr<CalculatorSettings> m_settings;
    std::unique_ptr<SheetStore> m_sheet;
    probe::Loaded m_view;
    QQuickItem* m_root = nullptr;

    QQuickItem* item(const QString& name) { return probe::find(m_root, name); }
    QStringList rowTexts(const QString& name) { return probe::texts(probe::findAll(m_root, name)); }
    // Types into a field and confirms with Return, as a user would.
    void type(const QString& field, const QString& text) {
        QQuickItem* input = item(field);
        QVERIFY(input);
        input->forceActiveFocus();
        QVERIFY(input->hasActiveFocus());
        QTest::keyClick(m_view.window.get(), Qt::Key_A, Qt::ControlModifier);
        probe::typeText(m_view.window.get(), text);
        QTest::keyClick(m_view.window.get(), Qt::Key_Return);
    }

private slots:
    void initTestCase() { app::setUpQml(); }

    void init() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_settingsFile = platform::settingsAt(m_dir.filePath(u"calc.conf"_s));
        m_settingsFile->clear();
        m_workload = std::make_unique<WorkloadSettings>(*m_settingsFile);
        m_settings = std::make_unique<CalculatorSettings>(*m_settingsFile, *m_workload);
        m_sheet = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"a/alpha"_s, u"frontier"_s),
                                SheetStore::curated(u"b/beta"_s, u"open"_s),
                                SheetStore::curated(u"c/free"_s, u"open"_s),
                                SheetStore::curated(u"d/delta"_s, u"fast"_s)});
        QVERIFY(m_sheet->publish({
            {u"a/alpha"_s, u"A: Alpha"_s, u"0.000002"_s, u"0.00001"_s},
            {u"b/beta"_s, u"B: Beta"_s, u"0.000002"_s, u"0.00001"_s},
            {u"c/free"_s, u"C: Free"_s, u"0"_s, u"0"_s},
            {u"d/delta"_s, u"D: Delta"_s, u"0.0000001"_s, u"0.0000004"_s},
        }));
        load();
    }

    void load() {
        m_view = probe::loadWindow(
            calculatorWindow, {{u"store"_s, QVariant::fromValue<QObject*>(&m_sheet->store())},
                               {u"settings"_s, QVariant::fromValue<QObject*>(m_settings.get())}});
        QVERIFY2(m_view.window, qPrintable(m_view.error));
        m_root = m_view.window->property("view").value<QQuickItem*>();
        m_view.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.window.get()));
    }

    void cleanup() {
        m_view = {};
        m_sheet.reset();
        m_settings.reset();
        m_workload.reset();
        QLocale::setDefault(QLocale::c());
    }

    // The default workload, cheapest first, equal costs in curated order, the free model left
    // out; the fields show the numbers in the user's format.
    void defaultList() {
        QCOMPARE(item(u"inputTokensField"_s)->property("text").toString(), u"5,000"_s);
        QCOMPARE(item(u"outputTokensField"_s)->property("text").toString(), u"1,500"_s);
        QCOMPARE(item(u"callsPerMonthField"_s)->property("text").toString(), u"10,000"_s);
        QTRY_COMPARE(rowTexts(u"rowName"_s), (QStringList{u"Delta"_s, u"Alpha"_s, u"Beta"_s}));
        QCOMPARE(rowTexts(u"rowBadge"_s), (QStringList{u"FAST"_s, u"FRONTIER"_s, u"OPEN"_s}));
        QCOMPARE(rowTexts(u"rowMonthly"_s),
                 (QStringList{u"$11.00 / mo"_s, u"$250.00 / mo"_s, u"$250.00 / mo"_s}));
        QCOMPARE(rowTexts(u"rowPerCall"_s),
                 (QStringList{u"$0.0011 / call"_s, u"$0.025 / call"_s, u"$0.025 / call"_s}));
    }

    // Typing a number saves it at once; zero calls empty the list.
    void typingSavesAndRecomputes() {
        type(u"callsPerMonthField"_s, u"0"_s);
        QCOMPARE(m_settings->callsPerMonth(), 0.0);
        QCOMPARE(m_settingsFile->value(CalculatorSettings::callsPerMonthKey).toDouble(), 0.0);
        QTRY_VERIFY(rowTexts(u"rowName"_s).isEmpty());
        type(u"callsPerMonthField"_s, u"2,000"_s);
        QCOMPARE(m_settings->callsPerMonth(), 2000.0);
        QTRY_COMPARE(rowTexts(u"rowMonthly"_s).value(1), u"$50.00 / mo"_s);
    }

    // Text that is not a number is refused: the stored value stays and the field shows it again.
    void refusesText() {
        type(u"inputTokensField"_s, u"12k"_s);
        QCOMPARE(m_settings->inputTokens(), 5000.0);
        QCOMPARE(m_settingsFile->contains(CalculatorSettings::inputTokensKey), false);
        QCOMPARE(item(u"inputTokensField"_s)->property("text").toString(), u"5,000"_s);
        QVERIFY(item(u"inputTokensField"_s)->property("refused").toBool());
        type(u"inputTokensField"_s, u"-20"_s);
        QCOMPARE(m_settings->inputTokens(), 5000.0);
    }

    // The stepper's step follows the value: 99 goes up by 10, 100 down by 50.
    void stepper() {
        m_settings->setOutputTokens(99);
        probe::click(item(u"outputTokensUp"_s));
        QCOMPARE(m_settings->outputTokens(), 109.0);
        m_settings->setOutputTokens(100);
        probe::click(item(u"outputTokensDown"_s));
        QCOMPARE(m_settings->outputTokens(), 50.0);
        QCOMPARE(item(u"outputTokensField"_s)->property("text").toString(), u"50"_s);
        m_settings->setOutputTokens(0);
        probe::click(item(u"outputTokensDown"_s));
        QCOMPARE(m_settings->outputTokens(), 0.0);
    }

    // Typing a cached share prices it at each model's cache read price, or marks the models
    // without one; a model the workload exceeds and a router say so, after the priced ones.
    void cachedShareAndWhatCannotBePriced() {
        m_view = {};
        m_sheet = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"r/auto"_s, u"fast"_s),
                                SheetStore::curated(u"a/alpha"_s, u"frontier"_s),
                                SheetStore::curated(u"s/small"_s, u"open"_s),
                                SheetStore::curated(u"b/beta"_s, u"open"_s)});
        SheetStore::Entry alpha{u"a/alpha"_s, u"A: Alpha"_s, u"0.000002"_s, u"0.00001"_s};
        alpha.morePricing = {{u"input_cache_read"_s, u"0.0000002"_s}};
        QVERIFY(m_sheet->publish({
            {u"r/auto"_s, u"R: Auto Router"_s, u"-1"_s, u"-1"_s, 2'000'000},
            alpha,
            {u"s/small"_s, u"S: Small"_s, u"0.0000001"_s, u"0.0000001"_s, 4096},
            {u"b/beta"_s, u"B: Beta"_s, u"0.000002"_s, u"0.00001"_s},
        }));
        load();
        QCOMPARE(item(u"cachedPercentField"_s)->property("text").toString(), u"0"_s);
        type(u"cachedPercentField"_s, u"40"_s);
        QCOMPARE(m_settings->cachedPercent(), 40.0);
        QCOMPARE(m_settingsFile->value(CalculatorSettings::cachedPercentKey).toDouble(), 40.0);
        QTRY_COMPARE(rowTexts(u"rowName"_s),
                     (QStringList{u"Alpha"_s, u"Beta"_s, u"Small"_s, u"Auto Router"_s}));
        QCOMPARE(rowTexts(u"rowMonthly"_s), (QStringList{u"$214.00 / mo"_s, u"$250.00 / mo"_s,
                                                         u"exceeds context"_s, u"varies"_s}));
        QCOMPARE(rowTexts(u"rowPerCall"_s),
                 (QStringList{u"$0.021 / call"_s, u"$0.025 / call"_s, u"4k ctx"_s, QString()}));
        QCOMPARE(rowTexts(u"rowNote"_s),
                 (QStringList{QString(), u"no cache price"_s, QString(), QString()}));
        // A share above 100 is refused; the stepper stops at 100.
        type(u"cachedPercentField"_s, u"120"_s);
        QCOMPARE(m_settings->cachedPercent(), 40.0);
        QVERIFY(item(u"cachedPercentField"_s)->property("refused").toBool());
        m_settings->setCachedPercent(95);
        probe::click(item(u"cachedPercentUp"_s));
        QCOMPARE(m_settings->cachedPercent(), 100.0);
        QVERIFY(!item(u"cachedPercentUp"_s)->property("enabledStep").toBool());
    }

    // While the workload is in use the calculator also takes the share written to the cache,
    // once a lifetime is chosen with a click, at each model's write price: Alpha writes at 2.5,
    // Beta has no write price and pays its input price (marked). 5000 tokens in, 40 % written,
    // 1500 out: Alpha (2 × 3000 + 2.5 × 2000 + 10 × 1500) / 1e6 = $0.026 a call.
    void writtenShareWhileTheWorkloadIsInUse() {
        m_view = {};
        m_sheet = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"a/alpha"_s, u"frontier"_s),
                                SheetStore::curated(u"b/beta"_s, u"open"_s)});
        SheetStore::Entry alpha{u"a/alpha"_s, u"A: Alpha"_s, u"0.000002"_s, u"0.00001"_s};
        alpha.morePricing = {{u"input_cache_write"_s, u"0.0000025"_s}};
        QVERIFY(
            m_sheet->publish({alpha, {u"b/beta"_s, u"B: Beta"_s, u"0.000002"_s, u"0.00001"_s}}));
        load();
        QVERIFY(!probe::shown(item(u"writtenPercentField"_s)));
        m_workload->setInUse(true);
        QTRY_VERIFY(probe::shown(item(u"writtenPercentField"_s)));
        QVERIFY(!item(u"writtenPercentField"_s)->isEnabled()); // no lifetime, no writes
        probe::click(item(u"cacheLifetime_5m"_s));
        QCOMPARE(m_workload->cacheLifetime(), u"5m"_s);
        type(u"writtenPercentField"_s, u"40"_s);
        QCOMPARE(m_workload->writtenPercent(), 40.0);
        QTRY_COMPARE(rowTexts(u"rowPerCall"_s),
                     (QStringList{u"$0.025 / call"_s, u"$0.026 / call"_s}));
        QCOMPARE(rowTexts(u"rowName"_s), (QStringList{u"Beta"_s, u"Alpha"_s}));
        QCOMPARE(rowTexts(u"rowNote"_s), (QStringList{u"no write price"_s, QString()}));
        // Off again: the calculator is as it was, whatever is written in the settings.
        m_workload->setInUse(false);
        QTRY_COMPARE(rowTexts(u"rowName"_s), (QStringList{u"Alpha"_s, u"Beta"_s}));
        QVERIFY(!probe::shown(item(u"writtenPercentField"_s)));
    }

    // Grouping and decimal marks follow the locale, in both directions.
    void localeFormat() {
        m_view = {};
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        load();
        QCOMPARE(item(u"inputTokensField"_s)->property("text").toString(), u"5.000"_s);
        type(u"inputTokensField"_s, u"1.234,5"_s);
        QCOMPARE(m_settings->inputTokens(), 1234.5);
        QCOMPARE(item(u"inputTokensField"_s)->property("text").toString(), u"1.234,5"_s);
        // Money stays in the one locale-independent format.
        QTRY_COMPARE(rowTexts(u"rowPerCall"_s).value(0), u"$0.0007 / call"_s);
    }

    // Done, and Ctrl+Escape; Escape alone does nothing. A number typed but not confirmed
    // counts when Done is pressed.
    void done() {
        QQuickWindow* window = m_view.window.get();
        QQuickItem* field = item(u"callsPerMonthField"_s);
        field->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        probe::typeText(window, u"300"_s);
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(window->property("doneCount").toInt(), 0);
        QTest::keyClick(window, Qt::Key_Escape, Qt::ControlModifier);
        QCOMPARE(window->property("doneCount").toInt(), 1);
        QCOMPARE(m_settings->callsPerMonth(), 300.0);
        probe::click(item(u"doneButton"_s));
        QCOMPARE(window->property("doneCount").toInt(), 2);
    }
};

PRICELARK_VIEW_TEST_MAIN(TestCalculatorView)
#include "tst_calculator_view.moc"
