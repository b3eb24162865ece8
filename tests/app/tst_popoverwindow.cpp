#include "WidgetTestMain.h"
#include "app/PopoverWindow.h"
#include "app/QmlSetup.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using app::PopoverWindow;

class TestPopoverWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QUrl m_viewUrl;
    QUrl m_plainViewUrl;
    std::unique_ptr<QQmlEngine> m_engine;

    QUrl writeView(const QString& name, const QByteArray& qml) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
            qFatal("cannot write %s", qPrintable(name));
        return QUrl::fromLocalFile(file.fileName());
    }

    std::unique_ptr<PopoverWindow> makePopover(QObject* store, const QUrl& view) {
        auto popover = std::make_unique<PopoverWindow>(
            *m_engine,
            QVariantMap{{QStringLiteral("store"), QVariant::fromValue(store)},
                        {QStringLiteral("siteRoot"), QStringLiteral("http://127.0.0.1:1/")}},
            view);
        return popover;
    }

    // Another window taking the focus, as a click on another application does.
    static void focusElsewhere(QWindow& other) {
        other.resize(100, 100);
        other.show();
        other.requestActivate();
    }

private slots:
    void initTestCase() {
        app::setUpQml();
        m_engine = std::make_unique<QQmlEngine>();
        // A stand-in for the main view with the properties the popover relies on.
        m_viewUrl = writeView(QStringLiteral("View.qml"), R"(
import QtQuick
Rectangle {
    required property var store
    property string siteRoot
    property bool busyWithSheet: false
    width: 420; height: 600
    color: "red"
})");
        // A view that declares no site root and no sheets.
        m_plainViewUrl = writeView(QStringLiteral("Plain.qml"), R"(
import QtQuick
Rectangle { required property var store; width: 420; height: 600 })");
    }

    void placement_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QPoint>("expected");
        // 1920 × 1080 screens; the popover is 420 × 600, 6 px from the click, 8 px from edges.
        QTest::newRow("top panel, middle")
            << QRect(0, 28, 1920, 1052) << QPoint(960, 14) << QPoint(750, 36);
        QTest::newRow("top panel, right corner")
            << QRect(0, 28, 1920, 1052) << QPoint(1850, 14) << QPoint(1492, 36);
        QTest::newRow("bottom panel, left corner")
            << QRect(0, 0, 1920, 1040) << QPoint(30, 1060) << QPoint(8, 432);
        QTest::newRow("bottom panel, room above the click")
            << QRect(0, 0, 1920, 1040) << QPoint(1000, 1000) << QPoint(790, 394);
        QTest::newRow("left panel, upper half")
            << QRect(48, 0, 1872, 1080) << QPoint(24, 300) << QPoint(56, 306);
        QTest::newRow("right panel, lower half")
            << QRect(0, 0, 1872, 1080) << QPoint(1896, 900) << QPoint(1444, 294);
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 1280, 1024) << QPoint(3100, 10) << QPoint(2772, 16);
        QTest::newRow("no position from the host")
            << QRect(0, 0, 1920, 1080) << QPoint(0, 0) << QPoint(8, 8);
        QTest::newRow("screen smaller than the popover")
            << QRect(0, 0, 400, 500) << QPoint(200, 10) << QPoint(0, 0);
        QTest::newRow("smaller screen, offset")
            << QRect(100, 50, 400, 500) << QPoint(300, 500) << QPoint(100, 50);
    }

    void placement() {
        QFETCH(QRect, available);
        QFETCH(QPoint, anchor);
        QFETCH(QPoint, expected);
        const QSize size(420, 600);
        const QRect placed = app::popoverGeometry(anchor, size, available);
        QCOMPARE(placed.topLeft(), expected);
        QCOMPARE(placed.size(), size);
        if (available.width() >= size.width() && available.height() >= size.height())
            QVERIFY(available.contains(placed));
    }

    void viewGetsTheStoreAndSiteRoot() {
        QObject store;
        auto popover = makePopover(&store, m_viewUrl);
        QVERIFY(popover->ensureView());
        QCOMPARE(popover->view()->property("store").value<QObject*>(), &store);
        QCOMPARE(popover->view()->property("siteRoot").toString(),
                 QStringLiteral("http://127.0.0.1:1/"));
        QCOMPARE(popover->view()->parentItem(), popover->contentItem());

        // A view without a site root still loads; the property it lacks is left out.
        auto plain = makePopover(&store, m_plainViewUrl);
        QVERIFY(plain->ensureView());
        QCOMPARE(plain->view()->property("store").value<QObject*>(), &store);
        QVERIFY(!plain->busyWithSheet());
    }

    void brokenViewLeavesAnEmptyWindow() {
        const QUrl broken = writeView(QStringLiteral("Broken.qml"), "import QtQuick\nItem {");
        QObject store;
        auto popover = makePopover(&store, broken);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("popover view failed to load")));
        QVERIFY(!popover->ensureView());
        QVERIFY(!popover->view());
        popover->toggle(QPoint(200, 10));
        QVERIFY(popover->isVisible()); // the background still opens and closes
        popover->toggle(QPoint(200, 10));
        QVERIFY(!popover->isVisible());
    }

    void toggleShowsAndHides() {
        QObject store;
        auto popover = makePopover(&store, m_viewUrl);
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->size(), QSize(420, 600));
        QVERIFY(popover->flags().testFlag(Qt::Tool));
        QVERIFY(popover->flags().testFlag(Qt::FramelessWindowHint));
        QQuickItem* view = popover->view();
        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->view(), view); // the same view tree, kept between openings
    }

    void hidesWhenFocusMovesAwayUnlessASheetIsOpen() {
        QObject store;
        auto popover = makePopover(&store, m_viewUrl);
        popover->toggle(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());

        QWindow other;
        focusElsewhere(other);
        QTRY_VERIFY(!popover->isVisible());
        // The click that took the focus was most likely on the status item: it closes, and
        // does not open again at once.
        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());
        QTRY_VERIFY(popover->isActive());

        // With a sheet open the popover stays while its sheet has the focus.
        QSignalSpy busy(popover.get(), &PopoverWindow::busyWithSheetChanged);
        popover->view()->setProperty("busyWithSheet", true);
        QCOMPARE(busy.count(), 1);
        QWindow sheet;
        focusElsewhere(sheet);
        QTRY_VERIFY(sheet.isActive());
        QVERIFY(popover->isVisible());
        // A click on the status item brings it forward rather than closing it under the sheet.
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());

        // Once the sheet is gone the popover takes the focus back and closes as usual.
        sheet.hide();
        popover->view()->setProperty("busyWithSheet", false);
        QTRY_VERIFY(popover->isActive());
        focusElsewhere(other);
        QTRY_VERIFY(!popover->isVisible());
    }

    void escapeHidesUnlessASheetIsOpen() {
        QObject store;
        auto popover = makePopover(&store, m_viewUrl);
        popover->toggle(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());

        popover->view()->setProperty("busyWithSheet", true);
        QTest::keyClick(popover.get(), Qt::Key_Escape);
        QVERIFY(popover->isVisible());

        popover->view()->setProperty("busyWithSheet", false);
        QTest::keyClick(popover.get(), Qt::Key_A);
        QVERIFY(popover->isVisible());
        QTest::keyClick(popover.get(), Qt::Key_Escape);
        QVERIFY(!popover->isVisible());
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestPopoverWindow)

#include "tst_popoverwindow.moc"
