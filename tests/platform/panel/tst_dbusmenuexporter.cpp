/*
 * Drives DBusMenuExporter over the session bus the way a panel host would. Each test builds an
 * exporter on the default session connection at /MenuBar, fed by a provider that returns appMenu
 * with the current m_menuTitle. The test calls com.canonical.dbusmenu methods from a separate
 * "menu-host" connection through callAndWait and decodes the replies with qdbus_cast. Entry ids
 * are looked up by label with idOf because the exporter assigns them. Changing m_menuTitle between
 * calls exercises layout revisions and LayoutUpdated. The shortcut and label converters are
 * checked directly, and a final test reads the menu with libdbusmenu's dumper when it is
 * installed.
 */
#include "platform/panel/DBusMenuExporter.h"
#include "platform/panel/DBusTypes.h"
#include "support/FakeWatcher.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using platform::DBusMenuExporter;
using platform::DBusMenuLayoutItem;
using platform::DBusMenuShortcut;
using platform::MenuEntry;

namespace {

// Object path and interface shared by every call below.
const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// The shape of the app's own menu: an entry to open the popover, then the context menu.
QList<MenuEntry> appMenu(const QString& refreshTitle = QStringLiteral("Refresh Now")) {
    using QKS = QKeySequence;
    // Eight entries with separators at indexes 3 and 6, Preferences at 2 and Refresh at 4; later
    // tests index the layout by these positions.
    return {
        {QStringLiteral("open"), QStringLiteral("Open Pricelark"), {}},
        {QStringLiteral("about"), QStringLiteral("About Pricelark"), {}},
        {QStringLiteral("preferences"), QStringLiteral("Preferences…"),
         QKS(QStringLiteral("Ctrl+,"))},
        MenuEntry::separatorEntry(),
        {QStringLiteral("refresh"), refreshTitle, QKS(QStringLiteral("Ctrl+R"))},
        {QStringLiteral("check-updates"), QStringLiteral("Check for Updates…"), {}},
        MenuEntry::separatorEntry(),
        {QStringLiteral("quit"), QStringLiteral("Quit Pricelark"), QKS(QStringLiteral("Ctrl+Q"))},
    };
}

// The shortcut may arrive already converted to DBusMenuShortcut or still as a raw QDBusArgument,
// so both forms are handled.
DBusMenuShortcut shortcutOf(const QVariantMap& properties) {
    const QVariant value = properties.value(QStringLiteral("shortcut"));
    if (value.metaType() == QMetaType::fromType<DBusMenuShortcut>())
        return value.value<DBusMenuShortcut>();
    return qdbus_cast<DBusMenuShortcut>(value.value<QDBusArgument>());
}

} // namespace

class TestDBusMenuExporter : public QObject {
    Q_OBJECT

    // The menu is served on the default session connection; the test talks to it as a host
    // would, from a connection of its own.
    QDBusConnection m_client{QString()};
    // Read by the provider each time the exporter asks, so assigning it changes the served menu
    // from then on.
    QString m_menuTitle;
    DBusMenuExporter* m_exporter = nullptr;

    // Addresses the call to the default connection's unique bus name and sends it from m_client,
    // so it really crosses the bus to the exporter.
    QDBusMessage callMenu(const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), menuPath, menuInterface, method);
        call.setArguments(arguments);
        return testenv::callAndWait(m_client, call);
    }

    // GetLayout, with the revision it came with.
    DBusMenuLayoutItem getLayout(int parent, int depth, const QStringList& names,
                                 uint* revision = nullptr) {
        // Arguments are the parent id, the depth (-1 for the whole tree, 0 for the node alone) and
        // the property names to include (empty for all).
        const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {parent, depth, names});
        // On an error the warning is logged and an empty item is returned, so the caller's own
        // checks then fail.
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning() << "GetLayout failed:" << reply.errorMessage();
            return {};
        }
        if (revision)
            *revision = reply.arguments().at(0).toUInt();
        // The reply holds the revision first, then the layout structure.
        return qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1).value<QDBusArgument>());
    }

    // Searches only the root's direct children and returns -1 when no label matches.
    int idOf(const QString& label) {
        for (const DBusMenuLayoutItem& child : getLayout(0, -1, {}).children) {
            if (child.properties.value(QStringLiteral("label")).toString() == label)
                return child.id;
        }
        return -1;
    }

private slots:
    void initTestCase() {
        // The D-Bus types must be registered before any marshalling or qdbus_cast of them.
        platform::registerDBusTypes();
        // The named connection is a separate bus client with its own unique name, distinct from
        // the exporter's.
        m_client =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("menu-host"));
        QVERIFY(m_client.isConnected());
    }

    void init() {
        m_menuTitle = QStringLiteral("Refresh Now");
        // A fresh exporter for each test, deleted in cleanup, so ids, revisions and signal
        // connections do not carry over between tests.
        m_exporter = new DBusMenuExporter(QDBusConnection::sessionBus(), menuPath, this);
        QVERIFY(m_exporter->isExported());
        // The lambda captures `this` and reads m_menuTitle at call time, not when it is set.
        m_exporter->setMenuProvider([this] { return appMenu(m_menuTitle); });
    }

    void cleanup() {
        delete m_exporter;
        m_exporter = nullptr;
    }

    void shortcut_data() {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<DBusMenuShortcut>("expected");
        const auto ks = [](const char* text) { return QKeySequence(QString::fromLatin1(text)); };
        const auto press = [](std::initializer_list<const char*> keys) {
            QStringList out;
            for (const char* key : keys)
                out << QString::fromLatin1(key);
            return out;
        };
        // Modifiers come first in a fixed order (Control before Shift, whatever the input order),
        // letters are lower case and punctuation is given by name, as "comma".
        QTest::newRow("letter") << ks("Ctrl+R") << DBusMenuShortcut{press({"Control", "r"})};
        QTest::newRow("comma") << ks("Ctrl+,") << DBusMenuShortcut{press({"Control", "comma"})};
        QTest::newRow("modifier order")
            << ks("Shift+Ctrl+Q") << DBusMenuShortcut{press({"Control", "Shift", "q"})};
        QTest::newRow("function key") << ks("Alt+F4") << DBusMenuShortcut{press({"Alt", "F4"})};
        QTest::newRow("meta is super")
            << ks("Meta+Space") << DBusMenuShortcut{press({"Super", "space"})};
        // A two-chord sequence becomes two inner lists, one per press.
        QTest::newRow("two presses")
            << ks("Ctrl+K, Ctrl+S")
            << DBusMenuShortcut{press({"Control", "k"}), press({"Control", "s"})};
        // An empty sequence gives an empty shortcut.
        QTest::newRow("none") << QKeySequence() << DBusMenuShortcut{};
    }

    void shortcut() {
        QFETCH(QKeySequence, sequence);
        QFETCH(DBusMenuShortcut, expected);
        QCOMPARE(platform::dbusMenuShortcut(sequence), expected);
    }

    // An underscore is doubled, so "gpt_4o_mini" becomes "gpt__4o__mini"; text without one, even
    // with non-ASCII, is left unchanged.
    void labelDoublesUnderscores() {
        QCOMPARE(platform::dbusMenuLabel(QStringLiteral("gpt_4o_mini")),
                 QStringLiteral("gpt__4o__mini"));
        QCOMPARE(platform::dbusMenuLabel(QStringLiteral("Preferences…")),
                 QStringLiteral("Preferences…"));
    }

    void interfaceProperties() {
        // Properties.GetAll on the menu interface returns the menu-wide properties as a map.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QDBusConnection::sessionBus().baseService(), menuPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << menuInterface;
        const QDBusMessage reply = testenv::callAndWait(m_client, call);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QVariantMap properties =
            qdbus_cast<QVariantMap>(reply.arguments().at(0).value<QDBusArgument>());
        QCOMPARE(properties.value(QStringLiteral("Version")).toUInt(), 3u);
        QCOMPARE(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("normal"));
        QCOMPARE(properties.value(QStringLiteral("TextDirection")).toString(),
                 QStringLiteral("ltr"));
    }

    void layoutListsEntries() {
        const DBusMenuLayoutItem root = getLayout(0, -1, {});
        QCOMPARE(root.id, 0);
        // The root reports that its children are shown as a submenu.
        QCOMPARE(root.properties.value(QStringLiteral("children-display")).toString(),
                 QStringLiteral("submenu"));
        const QList<MenuEntry> expected = appMenu();
        QCOMPARE(root.children.size(), expected.size());
        QSet<int> ids;
        for (int i = 0; i < expected.size(); ++i) {
            const DBusMenuLayoutItem& child = root.children.at(i);
            const MenuEntry& entry = expected.at(i);
            // Every entry has a positive id; 0 is taken by the root checked above.
            QVERIFY(child.id > 0);
            ids.insert(child.id);
            QVERIFY(child.children.isEmpty());
            if (entry.separator) {
                QCOMPARE(child.properties.value(QStringLiteral("type")).toString(),
                         QStringLiteral("separator"));
                // Separators carry type "separator" and no label.
                QVERIFY(!child.properties.contains(QStringLiteral("label")));
                continue;
            }
            QVERIFY(!child.properties.contains(QStringLiteral("type")));
            QCOMPARE(child.properties.value(QStringLiteral("label")).toString(), entry.title);
            QCOMPARE(child.properties.value(QStringLiteral("enabled")).toBool(), true);
            QCOMPARE(child.properties.value(QStringLiteral("visible")).toBool(), true);
            // The shortcut property is present exactly when the entry has a key sequence.
            QCOMPARE(child.properties.contains(QStringLiteral("shortcut")),
                     !entry.shortcut.isEmpty());
        }
        // Collected in a set, so any repeated id would make it smaller than the entry count.
        QCOMPARE(ids.size(), expected.size()); // separators get distinct ids too
        QCOMPARE(shortcutOf(root.children.at(4).properties),
                 (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral("r")}}));
        QCOMPARE(shortcutOf(root.children.at(2).properties),
                 (DBusMenuShortcut{{QStringLiteral("Control"), QStringLiteral("comma")}}));
    }

    void layoutDepthAndPropertyFilter() {
        // Depth 0 returns the root without its children.
        QVERIFY(getLayout(0, 0, {}).children.isEmpty());
        const int refresh = idOf(QStringLiteral("Refresh Now"));
        QVERIFY(refresh > 0);
        // With a one-name filter, only that key comes back.
        const DBusMenuLayoutItem only = getLayout(refresh, -1, {QStringLiteral("label")});
        QCOMPARE(only.id, refresh);
        QCOMPARE(only.properties.keys(), QStringList{QStringLiteral("label")});

        // 4242 is an id absent from this menu, which must be answered with InvalidArgs.
        const QDBusMessage unknown =
            callMenu(QStringLiteral("GetLayout"), {4242, -1, QStringList()});
        QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }

    // The provider is asked on every read; a change shows in the layout, raises the revision
    // and is announced when a host is about to show the menu.
    void layoutFollowsTheProvider() {
        // The revision before any change, used as the baseline.
        uint before = 0;
        getLayout(0, -1, {}, &before);
        QDBusMessage about = callMenu(QStringLiteral("AboutToShow"), {0});
        // The provider has not changed yet, so AboutToShow reports that no update is needed.
        QCOMPARE(about.arguments().value(0).toBool(), false);

        // Subscribes through m_client; the slot collects the announced revisions.
        QVERIFY(m_client.connect(QDBusConnection::sessionBus().baseService(), menuPath,
                                 menuInterface, QStringLiteral("LayoutUpdated"), this,
                                 SLOT(onLayoutUpdated(uint, int))));
        // Cleared after subscribing so that only signals caused by the change below are counted.
        m_layoutUpdates.clear();

        m_menuTitle = QStringLiteral("Refreshing…");
        about = callMenu(QStringLiteral("AboutToShow"), {0});
        QCOMPARE(about.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(about.arguments().value(0).toBool(), true);
        // The signal arrives over the bus, so the check is retried until it does.
        QTRY_COMPARE(m_layoutUpdates.size(), 1);
        QVERIFY(m_layoutUpdates.first() > before);

        uint after = 0;
        QVERIFY(idOf(QStringLiteral("Refreshing…")) > 0);
        getLayout(0, -1, {}, &after);
        // Nothing changed after the announcement, so GetLayout reports the announced revision.
        QCOMPARE(after, m_layoutUpdates.first());

        // A change seen first by GetLayout raises the revision there.
        m_menuTitle = QStringLiteral("Refresh Now");
        uint third = 0;
        getLayout(0, -1, {}, &third);
        // The title change is noticed by GetLayout itself and must give a higher revision than
        // `after`.
        QVERIFY(third > after);
        // Unsubscribes, since the slot belongs to the test object, which outlives the exporter.
        QVERIFY(m_client.disconnect(QDBusConnection::sessionBus().baseService(), menuPath,
                                    menuInterface, QStringLiteral("LayoutUpdated"), this,
                                    SLOT(onLayoutUpdated(uint, int))));
    }

    void groupPropertiesAndProperty() {
        const int about = idOf(QStringLiteral("About Pricelark"));
        const int quit = idOf(QStringLiteral("Quit Pricelark"));
        // Asks for three ids, one of them unknown; the reply must skip it and keep the others in
        // order.
        QDBusMessage reply = callMenu(QStringLiteral("GetGroupProperties"),
                                      {QVariant::fromValue(QList<int>{about, 4242, quit}),
                                       QStringList{QStringLiteral("label")}});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const auto items =
            qdbus_cast<platform::DBusMenuItemList>(reply.arguments().at(0).value<QDBusArgument>());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).id, about);
        QCOMPARE(items.at(0).properties,
                 (QVariantMap{{QStringLiteral("label"), QStringLiteral("About Pricelark")}}));
        QCOMPARE(items.at(1).id, quit);

        reply = callMenu(QStringLiteral("GetProperty"), {quit, QStringLiteral("label")});
        QCOMPARE(reply.arguments().at(0).value<QDBusVariant>().variant().toString(),
                 QStringLiteral("Quit Pricelark"));
        // An unknown id or an unknown property name is answered with an error.
        reply = callMenu(QStringLiteral("GetProperty"), {4242, QStringLiteral("label")});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        reply = callMenu(QStringLiteral("GetProperty"), {quit, QStringLiteral("no-such-thing")});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    }

    void clickedEntryTriggers() {
        QSignalSpy triggered(m_exporter, &DBusMenuExporter::triggered);
        // Event takes the id, the event name, a variant payload and a timestamp.
        const auto event = [&](int id, const char* eventId) {
            return callMenu(QStringLiteral("Event"),
                            {id, QString::fromLatin1(eventId),
                             QVariant::fromValue(QDBusVariant(QVariant(0))), 0u});
        };
        QCOMPARE(event(idOf(QStringLiteral("Refresh Now")), "clicked").type(),
                 QDBusMessage::ReplyMessage);
        QTRY_COMPARE(triggered.size(), 1);
        // The signal carries the entry's key ("refresh"), not its label.
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("refresh"));

        // Hovering, a separator and the menu's own open/close trigger nothing.
        const DBusMenuLayoutItem root = getLayout(0, -1, {});
        QCOMPARE(event(idOf(QStringLiteral("Quit Pricelark")), "hovered").type(),
                 QDBusMessage::ReplyMessage);
        // Index 3 is the first separator; clicking it is accepted but triggers nothing.
        QCOMPARE(event(root.children.at(3).id, "clicked").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(event(0, "opened").type(), QDBusMessage::ReplyMessage);
        const QDBusMessage unknown = event(4242, "clicked");
        QCOMPARE(unknown.type(), QDBusMessage::ErrorMessage);
        // A short wait, so that a late, unwanted trigger would still show up in the count.
        QTest::qWait(20);
        QCOMPARE(triggered.size(), 1);
    }

    void eventGroupReportsUnknownIds() {
        QSignalSpy triggered(m_exporter, &DBusMenuExporter::triggered);
        const auto clicked = [](int id) {
            return platform::DBusMenuEvent{id, QStringLiteral("clicked"), QDBusVariant(QVariant(0)),
                                           0};
        };
        const int quit = idOf(QStringLiteral("Quit Pricelark"));
        // One known and one unknown id: the reply lists only the unknown one, and the known click
        // still triggers.
        QDBusMessage reply = callMenu(
            QStringLiteral("EventGroup"),
            {QVariant::fromValue(platform::DBusMenuEventList{clicked(quit), clicked(4242)})});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().at(0)), QList<int>{4242});
        QTRY_COMPARE(triggered.size(), 1);
        QCOMPARE(triggered.at(0).at(0).toString(), QStringLiteral("quit"));

        // When every id in the group is unknown, the whole call fails.
        reply = callMenu(QStringLiteral("EventGroup"),
                         {QVariant::fromValue(platform::DBusMenuEventList{clicked(4242)})});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    }

    void aboutToShowGroup() {
        const int about = idOf(QStringLiteral("About Pricelark"));
        m_menuTitle = QStringLiteral("Refreshing…");
        // The first list holds the known ids that need an update, since the title change makes the
        // menu differ; the second holds the unknown ids.
        const QDBusMessage reply = callMenu(QStringLiteral("AboutToShowGroup"),
                                            {QVariant::fromValue(QList<int>{0, about, 4242})});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().at(0)), (QList<int>{0, about}));
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().at(1)), QList<int>{4242});
    }

    // libdbusmenu's own client reads the menu as GTK panels (XFCE, MATE) do.
    void libdbusmenuReadsTheMenu() {
        // The dumper is looked for only at this fixed path; the test skips when it is absent.
        const QString dumper = QStringLiteral("/usr/libexec/dbusmenu-dumper");
        if (!QFile::exists(dumper))
            QSKIP("dbusmenu-dumper (libdbusmenu-tools) is not installed");
        QProcess process;
        process.start(dumper,
                      {QStringLiteral("--dbus-name=") + QDBusConnection::sessionBus().baseService(),
                       QStringLiteral("--dbus-object=") + menuPath});
        // Wait with the event loop running: the dumper calls back into this thread.
        QSignalSpy finished(&process, &QProcess::finished);
        // Waits through the spy so the event loop keeps running while the dumper calls the
        // exporter in this thread; without it the calls would go unanswered until the timeout.
        QVERIFY(finished.wait(10000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 0);
        for (const MenuEntry& entry : appMenu()) {
            if (entry.separator)
                continue;
            // The dumper prints in the C locale: anything beyond ASCII comes out as '?'.
            QString title = entry.title;
            // For example, "Preferences…" is expected as "Preferences?".
            for (QChar& c : title)
                c = c.unicode() < 128 ? c : QLatin1Char('?');
            QVERIFY2(out.contains(QStringLiteral("\"label\": '%1'").arg(title)), qPrintable(out));
        }
        // The app menu has exactly two separators.
        QCOMPARE(out.count(QStringLiteral("\"type\": 'separator'")), 2);
        // Ctrl+R as the dumper prints it: one press of Control and r.
        QVERIFY2(out.contains(QStringLiteral("[['Control', 'r']]")), qPrintable(out));
    }

public slots:
    // Public, with the (uint, int) signature the string-based connection names; only the revision
    // is kept.
    void onLayoutUpdated(uint revision, int parent) {
        Q_UNUSED(parent);
        m_layoutUpdates.append(revision);
    }

private:
    // Revisions from LayoutUpdated, in the order they arrive.
    QList<uint> m_layoutUpdates;
};

PRICELARK_GUI_TEST_MAIN(TestDBusMenuExporter)
#include "tst_dbusmenuexporter.moc"
