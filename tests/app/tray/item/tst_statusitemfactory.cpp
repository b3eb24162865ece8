/*
 * Tests how the app chooses and drives its panel item. `createStatusItem` normally returns a
 * `StandInStatusItem`, which registers a status notifier item with a watcher on the session bus. A
 * `TrayIconFallback` shows only while no watcher holds the item and the tray probe says a tray
 * exists. Without a usable bus connection, the factory returns the tray icon itself. A
 * `FakeWatcher` plays the panel: tests start and stop it to move the item between bus and tray,
 * and call the item's and its menu's methods through it.
 */
#include "app/tray/item/StatusItemFactory.h"
#include "app/tray/item/TrayIconFallback.h"
#include "platform/panel/StarIcon.h"
#include "platform/panel/StatusNotifierItem.h"
#include "support/FakeWatcher.h"
#include "support/TestEnv.h"
#include "ui/theme/Tokens.h"

#include <QApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QtTest>

using platform::StatusItem;
using platform::StatusNotifierItem;

class TestStatusItemFactory : public QObject {
    Q_OBJECT

    testenv::FakeWatcher* m_watcher = nullptr;

private slots:
    // Each test gets a fresh watcher that is not yet started, so a watcher that one test started
    // or stopped never carries over into the next.
    void init() { m_watcher = new testenv::FakeWatcher(this); }

    void cleanup() {
        // The watcher is deleted here, not left to its parent, so it is gone before the next
        // `init` creates another.
        delete m_watcher;
        m_watcher = nullptr;
    }

    void statusNotifierItemWhenAWatcherRuns() {
        QVERIFY(m_watcher->start());
        const std::unique_ptr<StatusItem> item = app::createStatusItem();
        auto* standIn = qobject_cast<app::StandInStatusItem*>(item.get());
        QVERIFY(standIn);
        // Once the watcher has seen the item, registration still completes asynchronously, hence
        // the `QTRY` below.
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(standIn->statusNotifierItem()->isRegistered());
        item->setLabel(QStringLiteral("✦ Lumenrow"));
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("✦ Lumenrow"));
        // While the watcher has the item, nothing stands in and the tray is never asked about.
        QCOMPARE(standIn->fallback(), nullptr);
    }

    void standInWithoutAWatcher() {
        // This is set before the item exists, since the warning may come during creation or the
        // first failed registration.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Neither a status notifier")));
        const std::unique_ptr<StatusItem> item = app::createStatusItem();
        auto* standIn = qobject_cast<app::StandInStatusItem*>(item.get());
        QVERIFY(standIn);
        // The offscreen platform has no system tray, so nothing stands in.
        QTest::qWait(100); // the first attempt to register finds no watcher
        QCOMPARE(standIn->fallback(), nullptr);
        QVERIFY(m_watcher->start());
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(standIn->statusNotifierItem()->isRegistered());
    }

    // With no watcher at start the tray icon stands in; once a watcher shows up the label,
    // clicks and menu reach the app through the status notifier item.
    void standInUntilAWatcherStarts() {
        // The probe answers true, so this item acts as if the desktop had a system tray, which the
        // offscreen platform lacks.
        const auto item = std::make_unique<app::StandInStatusItem>(
            QDBusConnection::sessionBus(), [] { return true; }, nullptr);
        item->setLabel(QStringLiteral("✦ Claude Sonnet 4 $6"));
        item->setMenuProvider([] {
            return QList<platform::MenuEntry>{
                {QStringLiteral("refresh"), QStringLiteral("Refresh Now"), {}}};
        });
        // The fallback appears only after the first registration attempt fails, so the test polls
        // for it.
        QTRY_VERIFY(item->fallback());
        app::TrayIconFallback* tray = item->fallback();
        QVERIFY(tray->isVisible());
        // The tray tool tip mirrors the item's label.
        QCOMPARE(tray->trayIcon()->toolTip(), item->label());
        QCOMPARE(tray->menuProvider()().size(), 1);

        QVERIFY(m_watcher->start());
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(item->statusNotifierItem()->isRegistered());
        // The tray icon is hidden, not deleted, so `tray` stays valid for the checks further down.
        QVERIFY(!tray->isVisible());
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("✦ Claude Sonnet 4 $6"));

        QSignalSpy activated(item.get(), &StatusItem::activated);
        QSignalSpy context(item.get(), &StatusItem::contextMenuRequested);
        QSignalSpy triggered(item.get(), &StatusItem::menuTriggered);
        // The watcher's Activate call with x 10 and y 20 must reach the app as
        // `activated(QPoint(10, 20))`.
        m_watcher->callItem(QStringLiteral("Activate"), {10, 20});
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toPoint(), QPoint(10, 20));
        m_watcher->callItem(QStringLiteral("ContextMenu"), {5, 6});
        QTRY_COMPARE(context.size(), 1);
        QCOMPARE(context.at(0).at(0).toPoint(), QPoint(5, 6));
        const QDBusMessage layout =
            m_watcher->callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        const auto root = qdbus_cast<platform::DBusMenuLayoutItem>(
            layout.arguments().at(1).value<QDBusArgument>());
        QCOMPARE(root.children.size(), 1);
        // A "clicked" event on the first child's numeric id must come back as `menuTriggered` with
        // the entry's string id, "refresh".
        m_watcher->callMenu(QStringLiteral("Event"),
                            {root.children.at(0).id, QStringLiteral("clicked"),
                             QVariant::fromValue(QDBusVariant(0)), 0u});
        QTRY_COMPARE(triggered.size(), 1);
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("refresh"));

        // Clicks on the tray icon count as the item's too.
        emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
        // No `QTRY` is needed here: a tray activation is forwarded at once.
        QCOMPARE(activated.size(), 2);

        // The panel goes away: the tray icon stands in again.
        m_watcher->stop();
        // Losing the watcher unregisters the item, and the same tray icon is shown again.
        QTRY_VERIFY(!item->statusNotifierItem()->isRegistered());
        QVERIFY(tray->isVisible());
    }

    // A watcher that runs at start and goes away later (Cinnamon's xapp-sn-watcher, a crashed
    // kded): the tray icon stands in, with the label and detail, until a watcher returns.
    void standInWhenTheWatcherGoesAway() {
        QVERIFY(m_watcher->start());
        // This counts calls of the tray probe.
        int probes = 0;
        const auto item = std::make_unique<app::StandInStatusItem>(
            QDBusConnection::sessionBus(),
            [&] {
                ++probes;
                return true;
            },
            nullptr);
        item->setLabel(QStringLiteral("✦ GPT-5 $3"));
        item->setToolTipDetail(QStringLiteral("Last updated 3h ago"));
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(item->statusNotifierItem()->isRegistered());
        QCOMPARE(item->fallback(), nullptr);
        // While a watcher holds the item, the probe is never asked.
        QCOMPARE(probes, 0);

        m_watcher->stop();
        QTRY_VERIFY(item->fallback());
        // The first loss of the watcher probes once and creates the fallback.
        QCOMPARE(probes, 1);
        QVERIFY(item->fallback()->isVisible());
        // The tool tip is the label, a newline, then the detail.
        QCOMPARE(item->fallback()->trayIcon()->toolTip(),
                 QStringLiteral("✦ GPT-5 $3\nLast updated 3h ago"));

        QVERIFY(m_watcher->start());
        QTRY_VERIFY(item->statusNotifierItem()->isRegistered());
        QVERIFY(!item->fallback()->isVisible());
        m_watcher->stop();
        QTRY_VERIFY(item->fallback()->isVisible());
        // Still one probe: a later loss reuses the existing fallback without probing again.
        QCOMPARE(probes, 1);
    }

    void trayIconWithoutASessionBus() {
        const std::unique_ptr<StatusItem> item =
            app::createStatusItem(QDBusConnection(QStringLiteral("no-such-connection")), nullptr);
        QVERIFY(qobject_cast<app::TrayIconFallback*>(item.get()));
    }

    void fallbackReportsClicksAtThePointer() {
        app::TrayIconFallback fallback;
        fallback.setLabel(QStringLiteral("✦ Lumenrow"));
        QCOMPARE(fallback.label(), QStringLiteral("✦ Lumenrow"));
        QCOMPARE(fallback.trayIcon()->toolTip(), QStringLiteral("✦ Lumenrow"));
        QVERIFY(!fallback.trayIcon()->icon().isNull());

        QSignalSpy activated(&fallback, &StatusItem::activated);
        QSignalSpy context(&fallback, &StatusItem::contextMenuRequested);
        // The expected point is read back rather than assumed, in case the platform does not move
        // the cursor exactly.
        QCursor::setPos(123, 45);
        const QPoint pointer = QCursor::pos();
        emit fallback.trayIcon()->activated(QSystemTrayIcon::Trigger);
        emit fallback.trayIcon()->activated(QSystemTrayIcon::Context);
        // A middle click emits neither signal, so both counts stay at one.
        emit fallback.trayIcon()->activated(QSystemTrayIcon::MiddleClick);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toPoint(), pointer);
        QCOMPARE(context.size(), 1);
        QCOMPARE(context.at(0).at(0).toPoint(), pointer);
    }

    // The star is drawn outside the QML palette; its colours must stay the palette's.
    void starColoursComeFromThePalette() {
        QCOMPARE(platform::starFillColour(), Tokens::shared().accentFill());
        QCOMPARE(platform::starRimColour(), Tokens::shared().onAccent());
    }
};

int main(int argc, char** argv) {
    testenv::isolate();
    QApplication application(argc, argv); // QSystemTrayIcon needs the widgets application
    TestStatusItemFactory test;
    // This lets `QFINDTESTDATA` resolve paths relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statusitemfactory.moc"
