#include "app/tray/QmlSetup.h"
#include "app/tray/windows/PopoverWindow.h"
#include "platform/desktop/ApplicationService.h"
#include "support/TestEnv.h"
#include "support/WidgetTestMain.h"
#include "ui/quick_sheets/SheetStore.h"
#include "ui/quick_sheets/ViewProbe.h"
#include "ui/theme/Placement.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <utility>

using app::PopoverWindow;
using namespace Qt::StringLiterals;

namespace {

// What shows through a translucent window in the pictures below: the offscreen platform
// composes nothing, and its pictures have no alpha channel.
const QColor backdrop(255, 0, 255);

// The window's picture, with `backdrop` behind it where it is translucent.
QImage grabOverBackdrop(QQuickWindow& window) {
    const QColor color = window.color();
    if (color.alpha() < 255)
        window.setColor(backdrop);
    QImage picture = window.grabWindow();
    window.setColor(color);
    return picture;
}

} // namespace

class TestPopoverWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QUrl m_viewUrl;
    QUrl m_plainViewUrl;
    std::unique_ptr<QQmlEngine> m_engine;
    // A catalogue of three curated models for the app's own view.
    std::unique_ptr<SheetStore> m_catalogue;

    QUrl writeView(const QString& name, const QByteArray& qml) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size())
            qFatal("cannot write %s", qPrintable(name));
        return QUrl::fromLocalFile(file.fileName());
    }

    // A popover on a desktop that composites windows or not, as `composites` says at each
    // opening.
    std::unique_ptr<PopoverWindow> makePopover(
        QObject* store, const QUrl& view,
        PopoverWindow::CompositingProbe composites = [] { return false; }) {
        return std::make_unique<PopoverWindow>(
            *m_engine,
            QVariantMap{{QStringLiteral("store"), QVariant::fromValue(store)},
                        {QStringLiteral("siteRoot"), QStringLiteral("http://127.0.0.1:1/")}},
            view, std::move(composites));
    }

    // The app's own view over the three-model catalogue.
    std::unique_ptr<PopoverWindow> appPopover(bool composites) {
        return makePopover(&m_catalogue->store(), PopoverWindow::viewUrl,
                           [composites] { return composites; });
    }

    // The two kinds of desktop, as a table.
    static void desktops() {
        QTest::addColumn<bool>("composites");
        QTest::newRow("compositing desktop") << true;
        QTest::newRow("no compositor") << false;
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
    property bool sheetOpen: false
    property bool rounded: false
    width: 420; height: 600
    color: "red"
})");
        // A view that declares no site root and no sheets.
        m_plainViewUrl = writeView(QStringLiteral("Plain.qml"), R"(
import QtQuick
Rectangle { required property var store; width: 420; height: 600 })");

        m_catalogue = std::make_unique<SheetStore>(
            QList<CuratedModel>{SheetStore::curated(u"a/alpha"_s, u"frontier"_s),
                                SheetStore::curated(u"b/beta"_s, u"open"_s),
                                SheetStore::curated(u"c/gamma"_s, u"fast"_s)});
        QVERIFY(m_catalogue->publish({{u"a/alpha"_s, u"A: Alpha"_s},
                                      {u"b/beta"_s, u"B: Beta"_s},
                                      {u"c/gamma"_s, u"C: Gamma"_s}}));
    }

    void cleanupTestCase() { m_catalogue.reset(); }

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

    // Opened from the panel's menu with no click on the item known: against the panel, beside
    // the pointer.
    void panelAnchor_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("anchor");
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("top panel")
            << QPoint(1700, 60) << QRect(0, 28, 1920, 1052) << QPoint(1700, 28);
        QTest::newRow("bottom panel")
            << QPoint(1800, 900) << QRect(0, 0, 1920, 1040) << QPoint(1800, 1039);
        QTest::newRow("left dock")
            << QPoint(120, 500) << QRect(64, 0, 1856, 1080) << QPoint(64, 500);
        QTest::newRow("right panel")
            << QPoint(1700, 300) << QRect(0, 0, 1880, 1080) << QPoint(1879, 300);
        QTest::newRow("top and a thicker bottom")
            << QPoint(900, 700) << QRect(0, 24, 1920, 1008) << QPoint(900, 1031);
        QTest::newRow("pointer on the panel")
            << QPoint(1700, 10) << QRect(0, 28, 1920, 1052) << QPoint(1700, 28);
        QTest::newRow("no panel") << QPoint(700, 400) << screen << QPoint(700, 400);
    }

    void panelAnchor() {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(QPoint, anchor);
        QCOMPARE(app::panelAnchor(pointer, QRect(0, 0, 1920, 1080), available), anchor);
    }

    void openingSlide_data() {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("popover");
        QTest::addColumn<QPoint>("from");
        // The popovers placed for the clicks of the table above.
        QTest::newRow("top panel") << QPoint(960, 14) << QRect(750, 36, 420, 600) << QPoint(0, -6);
        QTest::newRow("top panel, click past the popover's side")
            << QPoint(1915, 14) << QRect(1492, 36, 420, 600) << QPoint(0, -6);
        QTest::newRow("bottom panel")
            << QPoint(1000, 1000) << QRect(790, 394, 420, 600) << QPoint(0, 6);
        QTest::newRow("left panel") << QPoint(24, 300) << QRect(56, 306, 420, 600) << QPoint(-6, 0);
        QTest::newRow("right panel")
            << QPoint(1896, 900) << QRect(1444, 294, 420, 600) << QPoint(6, 0);
        QTest::newRow("click inside the popover")
            << QPoint(100, 100) << QRect(0, 0, 420, 600) << QPoint(0, 0);
    }

    // The content starts a few pixels towards the panel, on the side of the click.
    void openingSlide() {
        QFETCH(QPoint, anchor);
        QFETCH(QRect, popover);
        QFETCH(QPoint, from);
        QCOMPARE(app::openingOffset(anchor, popover, 6), from);
    }

    void sheetPlacement_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QPoint>("expected");
        const QRect screen1280(0, 28, 1280, 996); // a 1280 × 1024 screen below a top panel
        const QSize compare(600, 480);
        const QSize calculator(460, 482);
        QTest::newRow("compare, room all round")
            << screen1280 << QRect(400, 36, 420, 600) << compare << QMargins() << QPoint(310, 96);
        QTest::newRow("compare, popover at the right edge")
            << screen1280 << QRect(852, 36, 420, 600) << compare << QMargins() << QPoint(672, 96);
        QTest::newRow("calculator, popover at the right edge")
            << screen1280 << QRect(852, 36, 420, 600) << calculator << QMargins()
            << QPoint(812, 95);
        QTest::newRow("compare, popover at the left edge")
            << screen1280 << QRect(8, 36, 420, 600) << compare << QMargins() << QPoint(8, 96);
        QTest::newRow("compare with a window frame, right edge")
            << screen1280 << QRect(852, 36, 420, 600) << compare << QMargins(4, 30, 4, 4)
            << QPoint(668, 96);
        QTest::newRow("compare with a window frame, short screen")
            << QRect(0, 0, 1280, 560) << QRect(852, 0, 420, 552) << compare << QMargins(4, 30, 4, 4)
            << QPoint(668, 38);
        QTest::newRow("popover above a bottom panel")
            << QRect(0, 0, 1280, 996) << QRect(852, 388, 420, 600) << compare << QMargins()
            << QPoint(672, 448);
        QTest::newRow("second screen") << QRect(1280, 0, 1920, 1080) << QRect(2692, 16, 420, 600)
                                       << compare << QMargins() << QPoint(2592, 76);
        QTest::newRow("screen smaller than the sheet")
            << QRect(0, 0, 500, 400) << QRect(0, 0, 420, 400) << compare << QMargins()
            << QPoint(0, 0);
    }

    // A sheet opens centred on the popover, and moves as little as needed to stay inside the
    // screen's usable area, frame and all.
    void sheetPlacement() {
        QFETCH(QRect, available);
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QMargins, frame);
        QFETCH(QPoint, expected);
        const QRect placed = ui::sheetGeometry(owner, size, frame, available);
        QCOMPARE(placed.topLeft(), expected);
        QCOMPARE(placed.size(), size);
        if (available.width() >= size.width() && available.height() >= size.height())
            QVERIFY(available.contains(placed.marginsAdded(frame)));
    }

    // A sheet that grows where it stands (the calculator's list filling up) is moved back
    // inside the screen.
    void grownSheetMovesBackOnScreen() {
        QWindow window;
        const QRect available = window.screen()->availableGeometry();
        window.setGeometry(QRect(available.bottomRight() - QPoint(100, 100), QSize(300, 300)));
        const QPoint kept = Placement().keptOnScreen(&window);
        QCOMPARE(kept, available.bottomRight() - QPoint(307, 307));
        window.setGeometry(QRect(available.topLeft() + QPoint(20, 20), QSize(300, 300)));
        QCOMPARE(Placement().keptOnScreen(&window), window.position());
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
        // Users' window rules (sway, Hyprland, KWin) match this title: it stays.
        QCOMPARE(popover->title(), QStringLiteral("Lumenrow"));
        QQuickItem* view = popover->view();
        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->view(), view); // the same view tree, kept between openings
    }

    // The window manager is asked to keep the popover out of task bars and pagers before each
    // opening, while the window is still unmapped (it forgets the request when the window is
    // hidden); moving the open popover asks nothing.
    void keptOffTheTaskbarAtEveryOpening() {
        QObject store;
        QList<bool> visibleWhenAsked;
        PopoverWindow popover(
            *m_engine, QVariantMap{{QStringLiteral("store"), QVariant::fromValue(&store)}},
            m_viewUrl, [] { return false; },
            [&](QWindow& window) {
                visibleWhenAsked << window.isVisible();
                return true;
            });
        popover.toggle(QPoint(100, 5));
        QVERIFY(popover.isVisible());
        QCOMPARE(visibleWhenAsked, QList<bool>{false});
        popover.showAt(QPoint(200, 5));
        QCOMPARE(visibleWhenAsked.size(), 1);
        popover.toggle(QPoint(100, 5));
        QVERIFY(!popover.isVisible());
        popover.toggle(QPoint(100, 5));
        QCOMPARE(visibleWhenAsked, (QList<bool>{false, false}));
        // Offscreen there is no task bar to ask: the platform's own hint does nothing there.
        QVERIFY(!platform::keepOffTaskbar(popover));
    }

    // A request judged by the time of its click (a bar's click that started `pricelark --open`,
    // however long that took to arrive): a click made before the focus loss, or just after it,
    // is the one that took the focus and closed the popover; one made later opens it again.
    void clickThatClosedItDoesNotReopen_data() {
        QTest::addColumn<qint64>("clickedBeforeTheHide"); // ms; negative: after it
        QTest::addColumn<bool>("opens");
        QTest::newRow("two seconds before") << qint64(2000) << false;
        QTest::newRow("at once") << qint64(0) << false;
        QTest::newRow("just after") << qint64(-100) << false;
        QTest::newRow("a second after") << qint64(-1000) << true;
    }

    void clickThatClosedItDoesNotReopen() {
        QFETCH(qint64, clickedBeforeTheHide);
        QFETCH(bool, opens);
        QObject store;
        auto popover = makePopover(&store, m_viewUrl);
        popover->toggle(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());
        QWindow other;
        const qint64 beforeTheHide = platform::ApplicationService::monotonicNowMs();
        focusElsewhere(other);
        QTRY_VERIFY(!popover->isVisible());
        const qint64 afterTheHide = platform::ApplicationService::monotonicNowMs();
        // Bounds of the hide's time, whichever the row needs.
        const qint64 clickedAt = clickedBeforeTheHide >= 0 ? beforeTheHide - clickedBeforeTheHide
                                                           : afterTheHide - clickedBeforeTheHide;
        popover->toggle(QPoint(100, 5), clickedAt);
        QCOMPARE(popover->isVisible(), opens);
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
        QSignalSpy sheetOpen(popover.get(), &PopoverWindow::sheetOpenChanged);
        popover->view()->setProperty("busyWithSheet", true);
        popover->view()->setProperty("sheetOpen", true);
        QCOMPARE(busy.count(), 1);
        QCOMPARE(sheetOpen.count(), 1);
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
        popover->view()->setProperty("sheetOpen", false);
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

    // Translucent with a rounded outline where the desktop composites, an opaque square where
    // it does not; decided again at each opening, never while the popover is up.
    void outlineFollowsTheDesktop() {
        QObject store;
        bool composites = true;
        auto popover = makePopover(&store, m_viewUrl, [&composites] { return composites; });
        QVERIFY(popover->format().hasAlpha());

        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->translucent());
        QCOMPARE(popover->color().alpha(), 0);
        QCOMPARE(popover->view()->property("rounded").toBool(), true);

        composites = false; // the compositor stops while the popover is up
        popover->showAt(QPoint(100, 5));
        QVERIFY(popover->translucent());
        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());

        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->translucent());
        QCOMPARE(popover->color().alpha(), 255);
        QCOMPARE(popover->view()->property("rounded").toBool(), false);
        popover->toggle(QPoint(100, 5));

        composites = true;
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->translucent());
        QCOMPARE(popover->view()->property("rounded").toBool(), true);
    }

    void cornersOfTheView_data() { desktops(); }

    // The app's view as drawn: with a compositor the corners outside the radius-14 outline
    // are left transparent, top and bottom; without one the corners are square, the footer's
    // as well as the header's, with no wedge of another colour.
    void cornersOfTheView() {
        QFETCH(bool, composites);
        auto popover = appPopover(composites);
        popover->showAt(QPoint(100, 5));
        QVERIFY(QTest::qWaitForWindowExposed(popover.get()));
        QTRY_VERIFY(!popover->fading());
        const QImage shot = grabOverBackdrop(*popover);
        QCOMPARE(shot.size(), QSize(420, 600));

        const QList<QPoint> corners{{0, 0}, {419, 0}, {0, 599}, {419, 599}};
        const QPoint topMiddle(210, 0);
        const QPoint bottomMiddle(210, 599);
        if (composites) {
            for (const QPoint corner : corners)
                QCOMPARE(shot.pixelColor(corner), backdrop);
            // Inside the outline: the middle of each edge, and the edges just past the corners.
            for (const QPoint inside : {topMiddle, bottomMiddle, QPoint(0, 300), QPoint(419, 300),
                                        QPoint(16, 0), QPoint(403, 599)})
                QVERIFY2(shot.pixelColor(inside) != backdrop,
                         qPrintable(u"%1,%2"_s.arg(inside.x()).arg(inside.y())));
        } else {
            QCOMPARE(shot.pixelColor(0, 0), shot.pixelColor(topMiddle));
            QCOMPARE(shot.pixelColor(419, 0), shot.pixelColor(topMiddle));
            QCOMPARE(shot.pixelColor(0, 599), shot.pixelColor(bottomMiddle));
            QCOMPARE(shot.pixelColor(419, 599), shot.pixelColor(bottomMiddle));
            QVERIFY(shot.pixelColor(topMiddle) != shot.pixelColor(bottomMiddle)); // the footer
        }
    }

    void fadeNeverHoldsUpInput_data() { desktops(); }

    // Where a compositor runs the popover fades in, sliding from the panel; it is up and takes
    // keys from the start, and it closes at once, fade or not, leaving nothing running.
    void fadeNeverHoldsUpInput() {
        QFETCH(bool, composites);
        QObject store;
        auto popover = makePopover(&store, m_viewUrl, [composites] { return composites; });
        QQuickItem* content = popover->contentItem();

        popover->showAt(QPoint(100, 5)); // a click on a top panel
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->fading(), composites);
        if (composites) {
            QCOMPARE(content->opacity(), PopoverWindow::fadeInFrom);
            QCOMPARE(content->position(), QPointF(0, -PopoverWindow::slideDistance));
            QTRY_VERIFY(!popover->fading());
        }
        QCOMPARE(content->opacity(), 1.0);
        QCOMPARE(content->position(), QPointF());
        QTRY_VERIFY(popover->isActive());
        popover->dismiss();

        // Escape during the fade closes it there and then.
        popover->showAt(QPoint(100, 5));
        QTest::keyClick(popover.get(), Qt::Key_Escape);
        QVERIFY(!popover->isVisible());
        QVERIFY(!popover->fading());
        QCOMPARE(content->opacity(), 1.0);
        QCOMPARE(content->position(), QPointF());
        QTRY_VERIFY(!popover->closingFade());

        // So does a click on the status item.
        popover->showAt(QPoint(100, 5));
        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());
        QVERIFY(!popover->fading());
    }

    void closingFade_data() {
        QTest::addColumn<bool>("composites");
        QTest::addColumn<QString>("how");
        for (const bool composites : {true, false}) {
            for (const char* how : {"Escape", "status item", "focus elsewhere"})
                QTest::addRow("%s, %s", composites ? "compositing desktop" : "no compositor", how)
                    << composites << QString::fromLatin1(how);
        }
    }

    // Where a compositor runs the popover fades out sliding towards the panel, as it came in.
    // The popover itself is gone at once, so the focus goes back at once: what fades is its
    // picture, where it stood, in a window that takes neither the focus nor a click. Without
    // a compositor it just goes.
    void closingFade() {
        QFETCH(bool, composites);
        QFETCH(QString, how);
        QObject store;
        auto popover = makePopover(&store, m_viewUrl, [composites] { return composites; });
        popover->showAt(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());
        QTRY_VERIFY(!popover->fading());
        const QRect placed = popover->geometry();

        QWindow other;
        if (how == u"Escape"_s)
            QTest::keyClick(popover.get(), Qt::Key_Escape);
        else if (how == u"status item"_s)
            popover->toggle(QPoint(100, 5));
        else
            focusElsewhere(other);
        if (how == u"focus elsewhere"_s)
            QTRY_VERIFY(!popover->isVisible());
        else
            QVERIFY(!popover->isVisible()); // at once, fade or not

        QWindow* fade = popover->closingFade();
        QCOMPARE(fade != nullptr, composites);
        if (!fade)
            return;
        QVERIFY(fade->isVisible());
        QCOMPARE(fade->geometry(), placed);
        QVERIFY(fade->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(fade->flags().testFlag(Qt::WindowTransparentForInput));
        QVERIFY(!fade->isActive());
        // It runs to its end and leaves nothing behind.
        QPointer<QWindow> gone(fade);
        QTRY_VERIFY(!popover->closingFade());
        QVERIFY(gone.isNull());
    }

    // Opened again while its picture still fades out, the popover is there at once, fully
    // opaque and in its place; the fading picture is gone.
    void reopeningDuringTheClosingFade() {
        QObject store;
        auto popover = makePopover(&store, m_viewUrl, [] { return true; });
        QQuickItem* content = popover->contentItem();
        popover->showAt(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());
        QTRY_VERIFY(!popover->fading());

        popover->toggle(QPoint(100, 5));
        QVERIFY(!popover->isVisible());
        QPointer<QWindow> fade(popover->closingFade());
        QVERIFY(fade);
        popover->toggle(QPoint(100, 5));
        QVERIFY(popover->isVisible());
        QVERIFY(fade.isNull());
        QVERIFY(!popover->closingFade());
        QVERIFY(!popover->fading());
        QCOMPARE(content->opacity(), 1.0);
        QCOMPARE(content->position(), QPointF());
        QTRY_VERIFY(popover->isActive());

        // An opening after the closing fade has ended fades in as usual.
        popover->dismiss();
        QTRY_VERIFY(!popover->closingFade());
        popover->showAt(QPoint(100, 5));
        QVERIFY(popover->fading());
    }

    void focusLossClosesPopups_data() {
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("how");
        for (const char* popup : {"More", "Copy code"}) {
            for (const char* how : {"another window", "the application loses the focus"})
                QTest::addRow("%s, %s", popup, how)
                    << QString::fromLatin1(popup) << QString::fromLatin1(how);
        }
    }

    // With the More popover or a "Copy code" menu open, the focus going to another
    // application closes the menu and the popover, which opens again without it.
    void focusLossClosesPopups() {
        QFETCH(QString, popup);
        QFETCH(QString, how);
        auto popover = appPopover(false);
        popover->showAt(QPoint(100, 5));
        QVERIFY(QTest::qWaitForWindowExposed(popover.get()));
        QTRY_VERIFY(popover->isActive());
        QQuickItem* view = popover->view();

        const char* openProperty = popup == u"More"_s ? "showMore" : "openMenus";
        if (popup == u"More"_s) {
            probe::click(probe::find(view, u"moreButton"_s));
            QTRY_VERIFY(probe::shown(probe::find(popover->contentItem(), u"moreItem_Open"_s)));
        } else {
            probe::click(probe::findAll(view, u"nameText"_s).first());
            // The details slide open: the chip is clicked where it comes to rest.
            QQuickItem* holder = nullptr;
            QTRY_VERIFY((holder = probe::find(view, u"detailsHolder"_s)) &&
                        holder->opacity() == 1.0 && holder->height() > 0);
            QQuickItem* chip = probe::find(holder, u"copyCodeChip"_s);
            QVERIFY(chip);
            QPointF last(-1, -1);
            const auto resting = [&] {
                const QPointF now = chip->mapToScene(QPointF());
                return std::exchange(last, now) == now;
            };
            QTRY_VERIFY(resting());
            probe::click(chip);
        }
        QTRY_VERIFY(view->property(openProperty).toInt() > 0);
        QVERIFY(popover->busyWithSheet());
        QVERIFY(!popover->sheetOpen());

        QWindow other;
        if (how == u"another window"_s)
            focusElsewhere(other);
        else
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QTRY_VERIFY(!popover->isVisible());
        QTRY_COMPARE(view->property(openProperty).toInt(), 0);
        QVERIFY(!popover->busyWithSheet());

        // The next opening shows the popover without the menu, and a click elsewhere closes
        // it as usual.
        other.hide();
        popover->showAt(QPoint(100, 5));
        QTRY_VERIFY(popover->isActive());
        QCOMPARE(view->property(openProperty).toInt(), 0);
        focusElsewhere(other);
        QTRY_VERIFY(!popover->isVisible());
    }

    void sheetsOpenOnScreenAtTheirOwnSize_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("anchorX"); // across the screen, from its left edge
        QTest::addColumn<QSize>("size");  // 0 for a height that follows the content
        const QSize compare(600, 480);
        const QSize calculator(460, 0);
        for (const auto& [name, size] :
             {std::pair{u"compareSheet"_s, compare}, std::pair{u"calculatorSheet"_s, calculator}}) {
            QTest::addRow("%s, left edge", qPrintable(name)) << name << 5 << size;
            QTest::addRow("%s, middle", qPrintable(name)) << name << 50 << size;
            QTest::addRow("%s, right edge", qPrintable(name)) << name << 95 << size;
        }
    }

    // Opened from the footer as a user does, each sheet lies inside the screen's usable area,
    // centred on the popover where there is room, at the one size it is laid out for.
    void sheetsOpenOnScreenAtTheirOwnSize() {
        QFETCH(QString, sheet);
        QFETCH(int, anchorX);
        QFETCH(QSize, size);
        auto popover = appPopover(false);
        const QRect available = popover->screen()->availableGeometry();
        popover->showAt(QPoint(available.x() + available.width() * anchorX / 100, 5));
        QVERIFY(QTest::qWaitForWindowExposed(popover.get()));
        QQuickItem* view = popover->view();

        if (sheet == u"compareSheet"_s) {
            const QList<QQuickItem*> toggles = probe::findAll(view, u"compareToggle"_s);
            QCOMPARE(toggles.size(), 3);
            probe::click(toggles[0]);
            probe::click(toggles[2]);
            probe::click(probe::find(view, u"compareControl"_s));
        } else {
            probe::click(probe::find(view, u"calculatorButton"_s));
        }
        auto* window = view->findChild<QQuickWindow*>(sheet);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(popover->isVisible());

        const QRect inside = available.marginsRemoved(QMargins(8, 8, 8, 8));
        QVERIFY2(inside.contains(window->geometry()),
                 qPrintable(u"sheet at %1,%2"_s.arg(window->x()).arg(window->y())));
        const QRect owner = popover->geometry();
        if (anchorX == 50)
            QVERIFY(qAbs(window->geometry().center().x() - owner.center().x()) <= 1);
        else if (anchorX < 50)
            QCOMPARE(window->x(), inside.left());
        else
            QCOMPARE(window->geometry().right(), inside.right());

        if (size.height() == 0)
            size.setHeight(
                qCeil(window->property("sheetItem").value<QQuickItem*>()->implicitHeight()));
        QCOMPARE(window->size(), size);
        QCOMPARE(window->minimumSize(), size);
        QCOMPARE(window->maximumSize(), size);
    }

    // The calculator's height follows its list: with no calls a month the list empties and
    // the sheet shrinks, still at a size the window manager cannot change.
    void calculatorHeightFollowsItsContent() {
        auto popover = appPopover(false);
        popover->showAt(QPoint(100, 5));
        QVERIFY(QTest::qWaitForWindowExposed(popover.get()));
        probe::click(probe::find(popover->view(), u"calculatorButton"_s));
        auto* sheet = popover->view()->findChild<QQuickWindow*>(u"calculatorSheet"_s);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const int fullHeight = sheet->height();

        QQuickItem* calls = probe::find(sheet->contentItem(), u"callsPerMonthField"_s);
        QVERIFY(calls);
        probe::click(calls);
        QTRY_VERIFY(calls->hasActiveFocus());
        QTest::keyClick(sheet, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(sheet, Qt::Key_0);
        QTest::keyClick(sheet, Qt::Key_Return);

        QTRY_VERIFY(sheet->height() < fullHeight);
        QCOMPARE(sheet->minimumSize(), sheet->size());
        QCOMPARE(sheet->maximumSize(), sheet->size());
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestPopoverWindow)

#include "tst_popoverwindow.moc"
