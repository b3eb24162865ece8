/*
 * Tests the status notifier item exported on the session bus, with a FakeWatcher acting as the
 * watcher and as the panel host that reads properties, listens for signals and calls methods on
 * the item. init makes a fresh watcher and cleanup deletes it, so each test starts with no watcher
 * and decides whether to start one before or after creating the item. The item is served by this
 * thread's event loop, so a client that blocks goes onto another thread through offThread or uses
 * the watcher's own connection. Tests of signals first make a round trip, so the host's match
 * rules are in place before the change under test.
 */
#include "platform/panel/DBusMenuExporter.h"
#include "platform/panel/DBusTypes.h"
#include "platform/panel/PriceBadge.h"
#include "platform/panel/StarIcon.h"
#include "platform/panel/StatusNotifierItem.h"
#include "support/FakeWatcher.h"
#include "support/TestEnv.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <optional>

using platform::StatusNotifierItem;

namespace {

// The item's interface, used for property reads and signal match rules, and to filter
// PropertiesChanged.
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
// Holds non-ASCII characters, so every read checks that the text crosses the bus intact; the tests
// expect it back unchanged as label, guide, tool tip title and accessible description.
const QString label = QStringLiteral("✦ Claude Sonnet 4 $6");

// Runs `work` on a thread of its own while this thread goes on serving the bus. QDBusInterface
// introspects and calls with blocking calls, which, made from this thread, would wait for their
// time-out while the item (served by this thread) could not answer.
template <typename Work> auto offThread(Work work) -> decltype(work()) {
    // Optional because work's result type need not be default-constructible; it is filled only
    // once work has run.
    std::optional<decltype(work())> result;
    // The lambda captures result by reference; the thread has ended before result is read, so the
    // reference never outlives it.
    QThread* thread = QThread::create([&] { result = work(); });
    thread->start();
    // qWaitFor runs this thread's event loop while waiting, which is what lets the item answer the
    // other thread's calls; a bare wait() here would stall until those calls timed out.
    if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 10000))
        qWarning("the bus client thread did not finish in time");
    // Blocks until the thread has ended, whether or not qWaitFor timed out, so the thread is never
    // deleted while running.
    thread->wait();
    delete thread;
    return *result;
}

// Records the item's signals as a host receives them.
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Signal names in the order they arrived; tests count them by name.
    QStringList names;
    // The text and guide of each XAyatanaNewLabel, one pair per signal.
    QList<QStringList> labels;
    // The changed-property map of each PropertiesChanged for the item's interface.
    QList<QVariantMap> changedProperties;

public slots:
    void newToolTip() { names << QStringLiteral("NewToolTip"); }
    void newIcon() { names << QStringLiteral("NewIcon"); }
    void newLabel(const QString& text, const QString& guide) {
        names << QStringLiteral("XAyatanaNewLabel");
        labels << QStringList{text, guide};
    }
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated) {
        Q_UNUSED(invalidated);
        // The match rule takes PropertiesChanged for any interface on the path; only the item
        // interface's changes are counted.
        if (interface == itemInterface)
            changedProperties << changed;
    }
};

} // namespace

class TestStatusNotifierItem : public QObject {
    Q_OBJECT

    testenv::FakeWatcher* m_watcher = nullptr;

    // The item is exported on this process's session connection, so its bus name is that
    // connection's unique name.
    QString itemService() const { return QDBusConnection::sessionBus().baseService(); }

    // A property of the item as a Qt-based host reads it: QDBusInterface knows properties
    // only from the Introspect data.
    QVariant readWithQDBusInterface(const QString& property) const {
        const QString service = itemService();
        return offThread([&] {
            // A connection of its own named "qt-host", so the read comes from a different bus
            // client than the one that serves the item, as a real host's would.
            QDBusConnection host = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                 QStringLiteral("qt-host"));
            QDBusInterface iface(service, QStringLiteral("/StatusNotifierItem"), itemInterface,
                                 host);
            // QDBusInterface finds the property in the introspected metadata, so a property
            // missing from Introspect fails to read even if the item would answer a plain Get.
            return iface.property(property.toLatin1().constData());
        });
    }

private slots:
    // Registers the custom D-Bus types once, before any test marshals them or casts a
    // QDBusArgument to them.
    void initTestCase() { platform::registerDBusTypes(); }

    // A fresh watcher per test, not yet started, so registration counts and signals start from
    // nothing.
    void init() { m_watcher = new testenv::FakeWatcher(this); }

    void cleanup() {
        delete m_watcher;
        m_watcher = nullptr;
    }

    // waitForItems waits on the watcher's side; isRegistered is polled with QTRY because the item
    // learns of success only from the asynchronous reply.
    void registersWithTheWatcher() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(item.isExported());
        QVERIFY(m_watcher->waitForItems(1));
        QCOMPARE(m_watcher->registeredItems(),
                 QStringList{itemService() + QStringLiteral("/StatusNotifierItem")});
        QTRY_VERIFY(item.isRegistered());
    }

    void registersWhenAWatcherStartsLater() {
        StatusNotifierItem item;
        QSignalSpy registered(&item, &StatusNotifierItem::registeredChanged);
        // The wait lets the failed first attempt finish, so the spy counts one registeredChanged,
        // from false to true, and nothing else.
        QTest::qWait(50); // the first attempt finds nobody
        QVERIFY(!item.isRegistered());
        QVERIFY(m_watcher->start());
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(item.isRegistered());
        QCOMPARE(registered.size(), 1);
    }

    void registersAgainWhenTheWatcherRestarts() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        QTRY_VERIFY(item.isRegistered());

        // Stopping drops the watcher name; the item notices, marks itself unregistered and
        // registers again once the watcher returns, which registrationCount shows as 2 for a
        // single item.
        m_watcher->stop();
        QTRY_VERIFY(!item.isRegistered());
        QVERIFY(m_watcher->start());
        QVERIFY(m_watcher->waitForItems(1));
        QCOMPARE(m_watcher->registrationCount(), 2);
        QTRY_VERIFY(item.isRegistered());
        // Reading Id through the restarted watcher shows the item still answers after registering
        // again.
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("Id")).toString(),
                 QStringLiteral("pricelark"));
    }

    // Each row is read through QDBusInterface, so each property must appear in Introspect with a
    // type Qt can map.
    void propertiesThroughQDBusInterface_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("XAyatanaLabel") << "XAyatanaLabel" << QVariant(label);
        // The guide is the same text as the label as set.
        QTest::newRow("XAyatanaLabelGuide") << "XAyatanaLabelGuide" << QVariant(label);
        QTest::newRow("Title") << "Title" << QVariant(QStringLiteral("Lumenrow"));
        QTest::newRow("IconAccessibleDesc") << "IconAccessibleDesc" << QVariant(label);
        QTest::newRow("Id") << "Id" << QVariant(QStringLiteral("pricelark"));
        QTest::newRow("Category") << "Category" << QVariant(QStringLiteral("ApplicationStatus"));
        QTest::newRow("Status") << "Status" << QVariant(QStringLiteral("Active"));
        // False, so a host sends Activate on a click rather than opening the menu itself.
        QTest::newRow("ItemIsMenu") << "ItemIsMenu" << QVariant(false);
        // An object path, so it is compared as a QDBusObjectPath rather than as a string.
        QTest::newRow("Menu") << "Menu"
                              << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/MenuBar")));
    }

    void propertiesThroughQDBusInterface() {
        QFETCH(QString, property);
        QFETCH(QVariant, expected);
        // No watcher is started: the properties can be read once the item is exported, registered
        // or not.
        StatusNotifierItem item;
        item.setLabel(label);
        QCOMPARE(readWithQDBusInterface(property), expected);
    }

    void toolTipCarriesTheLabelAndTheDetail() {
        StatusNotifierItem item;
        item.setLabel(label);
        // Depending on how the reading side demarshals it, the tool tip arrives either as the
        // struct itself or as a raw QDBusArgument; the lambda takes both.
        const auto readToolTip = [this] {
            const QVariant value = readWithQDBusInterface(QStringLiteral("ToolTip"));
            return value.metaType() == QMetaType::fromType<platform::SniToolTip>()
                       ? value.value<platform::SniToolTip>()
                       : qdbus_cast<platform::SniToolTip>(value.value<QDBusArgument>());
        };
        QCOMPARE(readToolTip().title, label);
        // The description stays empty until a detail is set.
        QCOMPARE(readToolTip().description, QString());

        const QString detail = QStringLiteral("Data from 3 h ago: the catalogue cannot be reached");
        item.setToolTipDetail(detail);
        QCOMPARE(readToolTip().title, label);
        QCOMPARE(readToolTip().description, detail);
        // An empty detail clears the description again.
        item.setToolTipDetail(QString());
        QCOMPARE(readToolTip().description, QString());
    }

    void introspectionListsTheInterface() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        QDBusMessage call = QDBusMessage::createMethodCall(
            itemService(), QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        // Called through the watcher's connection; if the call fails, value(0) is an empty string,
        // so each check below fails and names the missing line.
        const QString xml =
            testenv::callAndWait(m_watcher->connection(), call).arguments().value(0).toString();
        // Custom types come with an annotation inside the element, so the lines stay open.
        const QStringList expected{
            QStringLiteral(R"x(<property name="XAyatanaLabel" type="s" access="read")x"),
            QStringLiteral(R"x(<property name="XAyatanaLabelGuide" type="s" access="read")x"),
            QStringLiteral(R"x(<property name="IconPixmap" type="a(iiay)" access="read")x"),
            QStringLiteral(R"x(<property name="ToolTip" type="(sa(iiay)ss)" access="read")x"),
            QStringLiteral(R"x(<property name="Menu" type="o" access="read")x"),
            QStringLiteral(R"x(<property name="XAyatanaOrderingIndex" type="u" access="read")x"),
            QStringLiteral(R"x(<property name="IconAccessibleDesc" type="s" access="read")x"),
            QStringLiteral(R"x(<property name="AttentionAccessibleDesc" type="s" access="read")x"),
            QStringLiteral(R"x(<signal name="XAyatanaNewLabel">)x"),
            QStringLiteral(R"x(<method name="XAyatanaSecondaryActivate">)x"),
            QStringLiteral(R"x(<method name="Activate">)x"),
        };
        for (const QString& line : expected)
            QVERIFY2(xml.contains(line), qPrintable(line));
    }

    void iconPixmapIsTheDrawnStar() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        // The watcher's property read gives a raw QDBusArgument, which qdbus_cast turns into the
        // registered pixmap list.
        const auto pixmaps = qdbus_cast<platform::SniIconPixmaps>(
            m_watcher->itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
        // One image per star size, in the same order as starIconSizes().
        QCOMPARE(pixmaps.size(), platform::starIconSizes().size());
        for (int i = 0; i < pixmaps.size(); ++i) {
            const platform::SniIconPixmap& pixmap = pixmaps.at(i);
            const int size = platform::starIconSizes().at(i);
            QCOMPARE(pixmap.width, size);
            QCOMPARE(pixmap.height, size);
            // Four bytes a pixel with no row padding: at 22 pixels, 22 × 22 × 4 = 1936 bytes.
            QCOMPARE(pixmap.bytes.size(), size * size * 4);
            // Pixels are A, R, G, B bytes: the centre is the opaque lime fill, corners are clear.
            const auto pixel = [&](int x, int y) {
                const auto* p =
                    reinterpret_cast<const uchar*>(pixmap.bytes.constData()) + (y * size + x) * 4;
                return QList<int>{p[0], p[1], p[2], p[3]};
            };
            QCOMPARE(pixel(size / 2, size / 2), (QList<int>{255, 212, 249, 60}));
            // Only alpha is checked at the corners; a clear pixel's colour bytes carry nothing.
            QCOMPARE(pixel(0, 0).at(0), 0);
            QCOMPARE(pixel(size - 1, size - 1).at(0), 0);
            // The points reach out to the edges of the square.
            QVERIFY(pixel(size / 2, 1).at(0) > 0);
            QVERIFY(pixel(1, size / 2).at(0) > 0);
        }
    }

    // For a panel that draws no label the icon carries the price: the badge's pixmaps, no
    // theme icon (a host prefers it to the pixmaps) and no label beside it; the tool tip keeps
    // the whole label. Taking the badge away brings the star and the label back.
    void badgeAndPanelTextReachTheHost() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        item.setLabel(label);
        // Reads the property anew on each call, since it changes as the badge comes and goes.
        const auto pixmaps = [this] {
            return qdbus_cast<platform::SniIconPixmaps>(
                m_watcher->itemProperty(QStringLiteral("IconPixmap")).value<QDBusArgument>());
        };
        // The star images before any badge, for comparison once the badge is taken away.
        const platform::SniIconPixmaps star = pixmaps();
        SignalRecorder recorder;
        QVERIFY(m_watcher->connection().connect(
            itemService(), QStringLiteral("/StatusNotifierItem"), itemInterface,
            QStringLiteral("NewIcon"), &recorder, SLOT(newIcon())));
        // A round trip after connect, so the NewIcon match rule is in place before setBadge.
        QVERIFY(m_watcher->itemProperty(QStringLiteral("Id")).isValid());

        const platform::PriceBadge badge{QStringLiteral("$3"), {Qt::green, Qt::black, Qt::black}};
        // Setting the badge and an empty panel text gives one NewIcon here, and taking them away
        // gives one more, two in all.
        item.setBadge(badge);
        item.setPanelText(QString());
        QTRY_COMPARE(recorder.names.count(QStringLiteral("NewIcon")), 1);
        // Byte for byte the images priceBadgePixmaps makes for the same text and colours.
        QCOMPARE(pixmaps(), platform::priceBadgePixmaps(badge.text, badge.colours));
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("IconName")).toString(), QString());
        // An empty panel text leaves the label empty, so the badge alone shows the price on the
        // panel.
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(), QString());
        QCOMPARE(readWithQDBusInterface(QStringLiteral("IconAccessibleDesc")), QVariant(label));

        // A host that shows the star beside the label gets the label without its own star.
        item.setBadge(std::nullopt);
        // A panel text, when given, is what the label shows instead of the text from setLabel.
        item.setPanelText(QStringLiteral("Claude Sonnet 4 $6"));
        QTRY_COMPARE(recorder.names.count(QStringLiteral("NewIcon")), 2);
        QCOMPARE(pixmaps(), star);
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(),
                 QStringLiteral("Claude Sonnet 4 $6"));
        // nullopt, unlike an empty string, returns the label to the text set by setLabel.
        item.setPanelText(std::nullopt);
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(), label);
    }

    // The panel is known once a watcher has the item, and forgotten when it goes.
    void hostIsLookedUpOnRegistration() {
        int lookups = 0;
        const platform::PanelHost plasma{platform::LabelSupport::DrawsNone,
                                         QStringLiteral("KDE Plasma")};
        // The third argument is the host look-up the item runs; counting its calls shows it ran
        // once for the one registration.
        StatusNotifierItem item(QDBusConnection::sessionBus(), nullptr, [&] {
            ++lookups;
            return plasma;
        });
        QSignalSpy changed(&item, &platform::StatusItem::hostChanged);
        QTest::qWait(50); // the first attempt finds nobody
        // Before any watcher has the item, the host is a default PanelHost.
        QCOMPARE(item.host(), platform::PanelHost{});
        QVERIFY(m_watcher->start());
        QTRY_COMPARE(item.host(), plasma);
        QCOMPARE(lookups, 1);
        QCOMPARE(changed.size(), 1);
        m_watcher->stop();
        // When the watcher goes, the host returns to the default and hostChanged fires a second
        // time.
        QTRY_COMPARE(item.host(), platform::PanelHost{});
        QCOMPARE(changed.size(), 2);
    }

    void iconNameOnlyWhenTheIconIsInstalled() {
        QVERIFY(m_watcher->start());
        {
            StatusNotifierItem item;
            QVERIFY(m_watcher->waitForItems(1));
            QCOMPARE(m_watcher->itemProperty(QStringLiteral("IconName")).toString(), QString());
        }
        // Into the hicolor theme's 48x48 apps directory under the writable data location, where a
        // theme look-up by name finds it.
        const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/icons/hicolor/48x48/apps");
        QVERIFY(QDir().mkpath(apps));
        QVERIFY(platform::starImage(48).save(apps + QStringLiteral("/pricelark.png")));
        StatusNotifierItem item;
        // Counts registrations rather than items, since the first item has already registered
        // once.
        QVERIFY(m_watcher->waitForRegistrations(2));
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("IconName")).toString(),
                 QStringLiteral("pricelark"));
        // Removes the icon so that later tests again find none.
        QVERIFY(QDir(apps).removeRecursively());
    }

    void labelChangesAreSignalled() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        SignalRecorder recorder;
        // The watcher's connection is a separate bus client, so these signals travel over the bus
        // as a host would receive them.
        QDBusConnection host = m_watcher->connection();
        const QString service = itemService();
        const QString path = QStringLiteral("/StatusNotifierItem");
        QVERIFY(host.connect(service, path, itemInterface, QStringLiteral("XAyatanaNewLabel"),
                             &recorder, SLOT(newLabel(QString, QString))));
        QVERIFY(host.connect(service, path, itemInterface, QStringLiteral("NewToolTip"), &recorder,
                             SLOT(newToolTip())));
        QVERIFY(host.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), &recorder,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        // A round trip, so the match rules are in place before the first change.
        QVERIFY(m_watcher->itemProperty(QStringLiteral("Id")).isValid());

        item.setLabel(label);
        // One label change gives two item signals, XAyatanaNewLabel and NewToolTip, since the tool
        // tip's title carries the label, plus one PropertiesChanged.
        QTRY_COMPARE(recorder.names.size(), 2);
        QVERIFY(recorder.names.contains(QStringLiteral("NewToolTip")));
        QCOMPARE(recorder.labels, (QList<QStringList>{{label, label}}));
        QTRY_COMPARE(recorder.changedProperties.size(), 1);
        QCOMPARE(recorder.changedProperties.at(0).value(QStringLiteral("XAyatanaLabel")).toString(),
                 label);
        // The title is the app's name and stays put while the price changes.
        QVERIFY(!recorder.changedProperties.at(0).contains(QStringLiteral("Title")));
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("Title")).toString(),
                 QStringLiteral("Lumenrow"));
        QCOMPARE(m_watcher->itemProperty(QStringLiteral("XAyatanaLabel")).toString(), label);

        // Setting the same text again tells nobody anything; the reply of a later call comes
        // after any signal the item would have sent.
        item.setLabel(label);
        QVERIFY(m_watcher->itemProperty(QStringLiteral("Id")).isValid());
        QCOMPARE(recorder.names.size(), 2);
        QCOMPARE(recorder.changedProperties.size(), 1);

        // A new text is signalled again, and its guide follows the text.
        item.setLabel(QStringLiteral("✦"));
        QTRY_COMPARE(recorder.labels.size(), 2);
        QCOMPARE(recorder.labels.last(), (QStringList{QStringLiteral("✦"), QStringLiteral("✦")}));
        QTRY_COMPARE(recorder.changedProperties.size(), 2);

        // A new tool tip detail is announced the same way; GLib hosts only read it again after
        // PropertiesChanged.
        item.setToolTipDetail(QStringLiteral("Data from 2 h ago"));
        QTRY_COMPARE(recorder.changedProperties.size(), 3);
        // Three NewToolTip in all: one per label change and one for the detail.
        QTRY_COMPARE(recorder.names.count(QStringLiteral("NewToolTip")), 3);
        QVERIFY(recorder.changedProperties.last().contains(QStringLiteral("ToolTip")));
    }

    void hostCalls_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("expectedSignal");
        QTest::addColumn<QPoint>("expectedPosition");
        // Each row gives the method, its arguments, which item signal should fire and at what
        // position; an empty signal name means neither fires.
        QTest::newRow("Activate") << "Activate" << QVariantList{10, 20} << "activated"
                                  << QPoint(10, 20);
        QTest::newRow("ContextMenu")
            << "ContextMenu" << QVariantList{30, 40} << "context" << QPoint(30, 40);
        // A secondary activation asks for the context menu, not for activation.
        QTest::newRow("SecondaryActivate")
            << "SecondaryActivate" << QVariantList{50, 60} << "context" << QPoint(50, 60);
        // No position in the call: the last one a host gave (the Activate made first below).
        QTest::newRow("XAyatanaSecondaryActivate")
            << "XAyatanaSecondaryActivate" << QVariantList{QVariant::fromValue(uint(1234))}
            << "context" << QPoint(10, 20);
        // (0, 0) counts as no position, so the last one a host gave is used.
        QTest::newRow("SecondaryActivate without position")
            << "SecondaryActivate" << QVariantList{0, 0} << "context" << QPoint(10, 20);
        // Scroll gets a normal reply but fires neither signal.
        QTest::newRow("Scroll") << "Scroll" << QVariantList{120, QStringLiteral("vertical")} << ""
                                << QPoint();
    }

    void hostCalls() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, expectedSignal);
        QFETCH(QPoint, expectedPosition);
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        // For the rows without a usable position, an earlier Activate at (10, 20) sets the
        // position those rows expect.
        if (method != QLatin1String("Activate") && method != QLatin1String("ContextMenu"))
            m_watcher->callItem(QStringLiteral("Activate"), {10, 20});
        QTest::qWait(20); // its signal, which follows the reply, is not the one under test

        // The spies are made after that wait, so the earlier Activate is not counted.
        QSignalSpy activated(&item, &platform::StatusItem::activated);
        QSignalSpy context(&item, &platform::StatusItem::contextMenuRequested);
        const QDBusMessage reply = m_watcher->callItem(method, arguments);
        // An unknown method or wrong signature gives an error reply, whose message is shown.
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QTest::qWait(20); // the signal follows the reply
        QCOMPARE(activated.size(), expectedSignal == QLatin1String("activated") ? 1 : 0);
        QCOMPARE(context.size(), expectedSignal == QLatin1String("context") ? 1 : 0);
        // For the Scroll row this picks context, but the position is not read because the name is
        // empty.
        QSignalSpy& fired = expectedSignal == QLatin1String("activated") ? activated : context;
        if (!expectedSignal.isEmpty())
            QCOMPARE(fired.at(0).at(0).toPoint(), expectedPosition);
    }

    // A panel's click token reaches the environment, where Qt looks for it when the popover
    // asks for the focus.
    void activationTokenFromThePanel() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        const QDBusMessage reply = m_watcher->callItem(QStringLiteral("ProvideXdgActivationToken"),
                                                       {QStringLiteral("panel-token-1")});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        // Read straight after the reply: the item sets the variable while it handles the call.
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("panel-token-1"));
    }

    // A slot may pop up a QMenu with exec(), a nested event loop, while the host waits for its
    // call to return: the item answers the host first.
    void aSlotMayRunANestedLoop() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        QVERIFY(m_watcher->waitForItems(1));
        bool replied = false;
        bool repliedBeforeTheSlotEnded = false;
        // The slot runs a nested loop until the host has its reply or five seconds pass; an item
        // that replied only after the slot returned would leave the flag false.
        connect(&item, &platform::StatusItem::contextMenuRequested, this, [&] {
            repliedBeforeTheSlotEnded = QTest::qWaitFor([&] { return replied; }, 5000);
        });
        QDBusMessage call =
            QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                           itemInterface, QStringLiteral("ContextMenu"));
        call << 1 << 2;
        // asyncCall leaves this thread free to run the item's handler and the slot's nested loop.
        QDBusPendingCallWatcher pending(m_watcher->connection().asyncCall(call));
        connect(&pending, &QDBusPendingCallWatcher::finished, this, [&] { replied = true; });
        QTRY_VERIFY(replied);
        QVERIFY(repliedBeforeTheSlotEnded);
    }

    void menuEntriesReachTheItem() {
        QVERIFY(m_watcher->start());
        StatusNotifierItem item;
        // The entries come back as the layout's children in order, the separator included, so the
        // quit entry is child 2.
        item.setMenuProvider([] {
            return QList<platform::MenuEntry>{
                {QStringLiteral("open"), QStringLiteral("Open Pricelark"), {}},
                platform::MenuEntry::separatorEntry(),
                {QStringLiteral("quit"), QStringLiteral("Quit Pricelark"),
                 QKeySequence(QStringLiteral("Ctrl+Q"))},
            };
        });
        QVERIFY(m_watcher->waitForItems(1));
        const QDBusMessage layoutReply =
            m_watcher->callMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        QCOMPARE(layoutReply.type(), QDBusMessage::ReplyMessage);
        const auto layout = qdbus_cast<platform::DBusMenuLayoutItem>(
            layoutReply.arguments().at(1).value<QDBusArgument>());
        QCOMPARE(layout.children.size(), 3);
        QCOMPARE(layout.children.at(2).properties.value(QStringLiteral("label")).toString(),
                 QStringLiteral("Quit Pricelark"));

        QSignalSpy triggered(&item, &platform::StatusItem::menuTriggered);
        // A "clicked" event on the quit entry's id; menuTriggered carries the entry's key, "quit",
        // not its label or numeric id.
        m_watcher->callMenu(QStringLiteral("Event"),
                            {layout.children.at(2).id, QStringLiteral("clicked"),
                             QVariant::fromValue(QDBusVariant(QString())), 0u});
        QTRY_COMPARE(triggered.size(), 1);
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("quit"));
    }

    void worksWithoutABus() {
        // A connection name that was never connected gives a disconnected QDBusConnection: nothing
        // is exported, but the item still keeps its label.
        StatusNotifierItem item(QDBusConnection(QStringLiteral("no-such-connection")));
        QVERIFY(!item.isExported());
        item.setLabel(label);
        QCOMPARE(item.label(), label);
    }
};

PRICELARK_GUI_TEST_MAIN(TestStatusNotifierItem)
#include "tst_statusnotifieritem.moc"
