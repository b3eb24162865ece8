#include "app/common/CommandLine.h"
#include "app/tray/AppDelegate.h"
#include "app/tray/QmlSetup.h"
#include "app/tray/item/ContextMenu.h"
#include "app/tray/item/PanelIcon.h"
#include "app/tray/windows/AboutDialog.h"
#include "app/tray/windows/PopoverWindow.h"
#include "app/tray/windows/PreferencesWindow.h"
#include "catalogue/store/CatalogueCache.h"
#include "platform/core/Settings.h"
#include "platform/desktop/ApiKeyStore.h"
#include "platform/panel/StatusItem.h"
#include "support/CatalogueBuilder.h"
#include "support/FakeSecretStore.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "support/WidgetTestMain.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/UserModels.h"
#include "tracking/WorkloadSettings.h"
#include "ui/theme/Tokens.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(platform::PanelHost)

namespace {

// Records what the shell does with its status item and lets the test click it.
class FakeStatusItem : public platform::StatusItem {
public:
    using StatusItem::StatusItem;
    void setLabel(const QString& text) override {
        m_label = text;
        ++labelWrites;
    }
    QString label() const override { return m_label; }
    void setMenuProvider(MenuProvider provider) override { this->provider = std::move(provider); }

    platform::PanelHost host() const override { return panel; }
    void movesTo(const platform::PanelHost& to) {
        panel = to;
        emit hostChanged();
    }

    void click(QPoint at) { emit activated(at); }
    void rightClick(QPoint at) { emit contextMenuRequested(at); }
    void choose(const QString& id) { emit menuTriggered(id); }

    MenuProvider provider;
    int labelWrites = 0;
    platform::PanelHost panel;

private:
    QString m_label;
};

// Two curated models of the built-in configuration: GPT-5 is the top scorer at a blended
// $3.44, Claude Haiku 4.5 the cheaper at $2.
QByteArray catalogueJson(const QString& gpt5Prompt = QStringLiteral("0.00000125")) {
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9, gpt5Prompt,
             QStringLiteral("0.00001"))
        .add(QStringLiteral("anthropic/claude-haiku-4.5"),
             QStringLiteral("Anthropic: Claude Haiku 4.5"), 1.7e9, QStringLiteral("0.000001"),
             QStringLiteral("0.000005"))
        .json();
}

// Every item under `root` (in the item tree, where list delegates live too) named `name`.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name)
            found.append(child);
        found.append(itemsNamed(child, name));
    }
    return found;
}

QQuickItem* itemNamed(const QQuickWindow* window, const QString& name) {
    const QList<QQuickItem*> found = itemsNamed(window->contentItem(), name);
    return found.isEmpty() ? nullptr : found.first();
}

void click(QQuickItem* item) {
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

// The pin control of the popover's row for `modelId`.
QQuickItem* pinOf(app::PopoverWindow& popover, const QString& modelId) {
    for (QQuickItem* star : itemsNamed(popover.contentItem(), QStringLiteral("pinStar"))) {
        for (QQuickItem* i = star; i; i = i->parentItem()) {
            if (i->property("modelId").toString() == modelId)
                return star;
        }
    }
    return nullptr;
}

// Every colour the items of `window` draw with, but those of `skipped` and its children.
QList<QColor> coloursOf(QQuickWindow* window, const QQuickItem* skipped = nullptr) {
    QList<QColor> colours{window->color()};
    QList<QQuickItem*> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        if (item == skipped)
            continue;
        const QVariant colour = item->property("color");
        if (colour.metaType() == QMetaType::fromType<QColor>())
            colours.append(colour.value<QColor>());
        pending.append(item->childItems());
    }
    return colours;
}

const QColor darkBg0 = QColor::fromRgbF(0.086f, 0.2f, 0.255f, 1.0f);
const QColor lightBg0 = QColor::fromRgbF(0.957f, 0.953f, 0.933f, 1.0f);

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

    LoopbackServer m_server;

    // Catalogue fetches (GET); the latency probe's HEAD requests to the same address do not
    // count.
    int fetches() const {
        int n = 0;
        for (const LoopbackServer::Request& r : m_server.requests())
            n += r.method == "GET" && r.path == "/models";
        return n;
    }
    QTemporaryDir m_autostart;
    QTemporaryDir m_cache;
    FakeStatusItem* m_item = nullptr;

    CatalogueCache cache() const {
        return CatalogueCache(m_cache.filePath(QStringLiteral("catalogue.json")));
    }

    // `updateFeed`: the loopback feed unless given (an empty address: a build without a feed).
    std::unique_ptr<app::AppDelegate> launch(std::chrono::milliseconds labelTick,
                                             const QByteArray& path = "/models",
                                             std::optional<QUrl> updateFeed = std::nullopt) {
        app::AppDelegate::Setup setup;
        setup.endpoints.catalogue = m_server.url(path);
        setup.endpoints.config = m_server.url("/config.json");
        setup.endpoints.siteRoot = QStringLiteral("http://127.0.0.1:1/");
        setup.labelTick = labelTick;
        setup.updateFeed = updateFeed.value_or(m_server.url("/appcast.xml"));
        setup.autostartDirectory = m_autostart.path();
        setup.program = QStringLiteral("/usr/bin/pricelark");
        setup.cataloguePath = cache().path();
        // The test's private bus plays the system bus, where logind tells of suspend and resume.
        setup.systemBus = QDBusConnection::sessionBus();
        setup.makeStatusItem = [this](QObject* parent) {
            auto item = std::make_unique<FakeStatusItem>(parent);
            m_item = item.get();
            return item;
        };
        auto delegate = std::make_unique<app::AppDelegate>(std::move(setup));
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    // A connection of its own on the test's private bus, owning a service of the system bus.
    // It owns the name before the app starts watching, as logind and NetworkManager do.
    static QDBusConnection systemService(const QString& connectionName, const QString& service) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        if (!bus.interface()->registerService(service).value())
            qFatal("could not own %s", qPrintable(service));
        return bus;
    }

    // Clicks the status item; the popover once it is on screen, else null.
    app::PopoverWindow* openPopover(app::AppDelegate& delegate) {
        m_item->click(QPoint(200, 5));
        app::PopoverWindow* popover = delegate.popover();
        return popover && QTest::qWaitForWindowExposed(popover) ? popover : nullptr;
    }

    static QMessageBox* visibleMessageBox() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    void resetPreferences() {
        Prefs::shared().setTitleStyle(QStringLiteral("name+price"));
        Prefs::shared().setRefreshIntervalMin(30);
        Prefs::shared().setLightTheme(false);
        Prefs::shared().setPanelShows(Prefs::panelShowsAutomatic);
        for (const QString& id : Pins::shared().ids())
            Pins::shared().toggle(id);
        for (const QString& id : UserModels::shared().ids())
            UserModels::shared().remove(id);
        WorkloadSettings::shared().setWorkload({});
        WorkloadSettings::shared().setInUse(false);
    }

private slots:
    void initTestCase() {
        // The configuration fetch fails (quietly): the built-in curated list stands.
        QLoggingCategory::setFilterRules(QStringLiteral("pricelark.config.warning=false"));
        m_server.setResponse("/config.json", 404, "{}");
        app::setUpQml();
    }

    void init() {
        resetPreferences();
        m_server.setResponse("/models", 200, catalogueJson());
        QFile::remove(cache().path());
        QFile::remove(cache().timePath());
    }

    // The label reads "✦ Lumenrow" until the first refresh ends. A refresh started from the
    // popover does not report back to the shell: the next tick shows its result.
    void labelFollowsRefreshAndTicks() {
        auto delegate = launch(50ms);
        QVERIFY(m_item);
        QCOMPARE(m_item->label(), QStringLiteral("✦ Lumenrow"));
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QVERIFY(delegate->labelTimer().isActive());
        QCOMPARE(delegate->labelTimer().interval(), 50);

        m_server.setResponse("/models", 200, catalogueJson(QStringLiteral("0.000005"))); // $6.25
        app::PopoverWindow* popover = openPopover(*delegate);
        QVERIFY(popover);
        click(itemNamed(popover, QStringLiteral("refreshButton")));
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $6"));
    }

    // Pinning a model in the popover or choosing another title in Preferences shows in the
    // panel at once, not at the next tick (an hour away here).
    void labelFollowsTheUserAtOnce() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));

        app::PopoverWindow* popover = openPopover(*delegate);
        QVERIFY(popover);
        const QString haiku = QStringLiteral("anthropic/claude-haiku-4.5");
        QTRY_VERIFY(pinOf(*popover, haiku));
        click(pinOf(*popover, haiku));
        QCOMPARE(m_item->label(), QStringLiteral("✦ Claude Haiku 4.5 $2"));
        QTRY_VERIFY(pinOf(*popover, haiku)); // the pinned row moved to the top
        click(pinOf(*popover, haiku));
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));

        m_item->choose(app::command::preferences);
        QQuickWindow* preferences = delegate->preferencesWindow();
        QVERIFY(QTest::qWaitForWindowExposed(preferences));
        itemNamed(preferences, QStringLiteral("titleStyle"))->forceActiveFocus();
        // "Cheapest for my workload" for the default call, 5000 tokens in and 1500 out: still
        // Haiku, (5000 × 1 + 1500 × 5) / 6500 = $1.92.
        const QStringList labels{QStringLiteral("✦ GPT-5"), QStringLiteral("✦ Claude Haiku 4.5 $2"),
                                 QStringLiteral("✦ Claude Haiku 4.5 $2"), QStringLiteral("✦")};
        for (const QString& label : labels) { // each option down the list
            QTest::keyClick(preferences, Qt::Key_Down);
            QCOMPARE(m_item->label(), label);
        }
    }

    // The workload typed in Preferences prices the label once it is switched on there, by
    // keyboard: a call of 1000 tokens in and 10000 out costs GPT-5 (1000 × 1.25 + 10000 × 10) /
    // 11000 = $9.20 a million tokens, where its blended price is $3.44.
    void labelFollowsTheWorkload() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        m_item->choose(app::command::preferences);
        QQuickWindow* preferences = delegate->preferencesWindow();
        QVERIFY(QTest::qWaitForWindowActive(preferences));
        const auto type = [&](const char* field, const char* text) {
            itemNamed(preferences, QLatin1String(field))->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(preferences, Qt::Key_A, Qt::ControlModifier);
            for (const char* c = text; *c; ++c)
                QTest::keyClick(preferences, *c);
            QTest::keyClick(preferences, Qt::Key_Return);
        };
        type("workloadInputTokens", "1000");
        type("workloadOutputTokens", "10000");
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3")); // not in use yet
        itemNamed(preferences, QStringLiteral("workloadInUse"))->forceActiveFocus();
        QTest::keyClick(preferences, Qt::Key_Space);
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $9"));
        type("workloadOutputTokens", "0");
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $1"));
        itemNamed(preferences, QStringLiteral("workloadInUse"))->forceActiveFocus();
        QTest::keyClick(preferences, Qt::Key_Space);
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
    }

    // What the panel shows, by the "Panel shows" preference and the panel that shows the item:
    // the price in the icon where the panel draws no label (the label then only in the tool
    // tip), the label beside the star elsewhere, without its own star where the panel draws the
    // star icon beside it.
    void panelShowsThePriceWhereItCan_data() {
        using platform::LabelSupport;
        QTest::addColumn<QString>("panelShows");
        QTest::addColumn<platform::PanelHost>("panel");
        QTest::addColumn<QString>("badge"); // null: the star
        QTest::addColumn<QString>("beside");
        const platform::PanelHost plasma{LabelSupport::DrawsNone, QStringLiteral("KDE Plasma")};
        const platform::PanelHost gnome{LabelSupport::Draws, QStringLiteral("GNOME Shell"), true};
        const platform::PanelHost mate{LabelSupport::Draws, QStringLiteral("MATE panel")};
        const platform::PanelHost unknown{LabelSupport::Unknown, QStringLiteral("mybar")};
        const QString label = QStringLiteral("✦ GPT-5 $3");
        const QString star;
        QTest::newRow("automatic, Plasma") << "automatic" << plasma << "$3"
                                           << "";
        QTest::newRow("automatic, GNOME") << "automatic" << gnome << star << "GPT-5 $3";
        QTest::newRow("automatic, MATE") << "automatic" << mate << star << label;
        QTest::newRow("automatic, unknown panel") << "automatic" << unknown << star << label;
        QTest::newRow("automatic, plain tray") << "automatic" << platform::noWatcherHost() << "$3"
                                               << "";
        QTest::newRow("icon, GNOME") << "icon" << gnome << "$3"
                                     << "";
        QTest::newRow("label, Plasma") << "label" << plasma << star << label;
    }

    void panelShowsThePriceWhereItCan() {
        QFETCH(QString, panelShows);
        QFETCH(platform::PanelHost, panel);
        QFETCH(QString, badge);
        QFETCH(QString, beside);
        Prefs::shared().setPanelShows(panelShows);
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        m_item->movesTo(panel);
        QCOMPARE(m_item->badge().has_value(), !badge.isNull());
        if (!badge.isNull()) {
            QCOMPARE(m_item->badge()->text, badge);
            QCOMPARE(m_item->badge()->colours, app::badgeColours(Freshness::Live));
        }
        QCOMPARE(m_item->panelText(), beside);
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3")); // the tool tip's

        // Going stale dims the badge; the preference back to the label brings the label back.
        m_server.setResponse("/models", 503, "{}");
        m_item->choose(app::command::refresh);
        QTRY_COMPARE(delegate->modelStore().freshness(), Freshness::Stale);
        if (!badge.isNull())
            QCOMPARE(m_item->badge()->colours, app::badgeColours(Freshness::Stale));
        Prefs::shared().setPanelShows(Prefs::panelShowsLabel);
        QVERIFY(!m_item->badge());
        QCOMPARE(m_item->panelText(),
                 panel.iconBesideLabel ? QStringLiteral("GPT-5 $3") : QStringLiteral("✦ GPT-5 $3"));
    }

    // A refresh sets the label when it completes, without waiting for a tick (an hour away
    // here), whether the menu or the popover's refresh button started it.
    void refreshCompletionSetsTheLabel_data() {
        QTest::addColumn<bool>("fromPopover");
        QTest::newRow("Refresh Now in the menu") << false;
        QTest::newRow("the popover's refresh button") << true;
    }

    void refreshCompletionSetsTheLabel() {
        QFETCH(bool, fromPopover);
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QTRY_VERIFY(!delegate->modelStore().isLoading());
        app::PopoverWindow* popover = fromPopover ? openPopover(*delegate) : nullptr;
        const int requests = fetches();

        m_server.setResponse("/models", 200, catalogueJson(QStringLiteral("0.000005"))); // $6.25
        if (popover)
            click(itemNamed(popover, QStringLiteral("refreshButton")));
        else
            m_item->choose(app::command::refresh);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $6"));
        QCOMPARE(fetches(), requests + 1);
    }

    void failedFirstRefreshKeepsTheTitle() {
        m_server.setResponse("/broken", 500, "oops");
        auto delegate = launch(1h, "/broken");
        QTRY_VERIFY(m_item->labelWrites >= 2); // the title at creation, then the completion
        QTRY_VERIFY(!delegate->modelStore().isLoading());
        QCOMPARE(m_item->label(), QStringLiteral("✦ Lumenrow"));
    }

    // With the last good catalogue on disk the label shows real data from the start, and its tool
    // tip says how old it is; failed fetches are tried again after 1, 2, 4... minutes until one
    // works.
    void startsFromTheCacheAndComesBackByItself() {
        const QDateTime cachedAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
        QVERIFY(cache().store(catalogueJson(), cachedAt, m_server.url("/broken")));
        m_server.setResponse("/broken", 503, "<html>busy</html>");
        auto delegate = launch(1h, "/broken");
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QCOMPARE(m_item->toolTipDetail(), QStringLiteral("Last updated 3h ago"));
        QVERIFY(!delegate->retryTimer().isActive());

        QTRY_VERIFY(delegate->retryTimer().isActive());
        QCOMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(1min));
        QVERIFY2(
            m_item->toolTipDetail().startsWith(QStringLiteral("Last updated 3h ago · HTTP 503")),
            qPrintable(m_item->toolTipDetail()));
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));

        // The retry comes (here at once) and fails again: the next waits twice as long.
        delegate->retryNow();
        QTRY_COMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(2min));
        delegate->retryNow();
        QTRY_COMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(4min));

        m_server.setResponse("/broken", 200, catalogueJson(QStringLiteral("0.000005"))); // $6.25
        delegate->refreshNow();
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $6"));
        QVERIFY(!delegate->retryTimer().isActive());
        QCOMPARE(delegate->modelStore().freshness(), Freshness::Live);
        QCOMPARE(m_item->toolTipDetail(), QString());
        QCOMPARE(cache().load()->body, catalogueJson(QStringLiteral("0.000005")));
    }

    void userFetchLeavesTheBackoffAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Try Again in the popover") << QStringLiteral("tryAgainButton");
        QTest::newRow("the popover's refresh button") << QStringLiteral("refreshButton");
        QTest::newRow("Refresh Now in the menu") << QString();
    }

    // A fetch the user asked for that fails too leaves the pending retry and the waits after
    // it as they were: only the scheduled retries back off.
    void userFetchLeavesTheBackoffAlone() {
        QFETCH(QString, how);
        m_server.setResponse("/broken", 503, "<html>busy</html>");
        auto delegate = launch(1h, "/broken");
        QTRY_VERIFY(delegate->retryTimer().isActive());
        delegate->retryNow();
        QTRY_COMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(2min));
        QTRY_VERIFY(!delegate->modelStore().isLoading());
        app::PopoverWindow* popover = how.isEmpty() ? nullptr : openPopover(*delegate);
        const int before = m_server.requestCount("/broken");

        for (int attempt = 0; attempt < 2; ++attempt) {
            if (popover)
                click(itemNamed(popover, how));
            else
                m_item->choose(app::command::refresh);
            QTRY_COMPARE(m_server.requestCount("/broken"), before + attempt + 1);
            QTRY_VERIFY(!delegate->modelStore().isLoading());
            QVERIFY(delegate->modelStore().lastAttemptFailed());
            QVERIFY(delegate->retryTimer().isActive());
            QCOMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(2min));
        }

        delegate->retryNow();
        QTRY_COMPARE(delegate->retryTimer().intervalAsDuration(), std::chrono::milliseconds(4min));
    }

    void keyGoesToTheApiOnly_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("api"); // where the requests that carry the key go
        const QString builtIn = QStringLiteral("https://openrouter.ai/api/v1");
        QTest::newRow("built-in addresses") << QString() << builtIn;
        QTest::newRow("a catalogue mirror")
            << QStringLiteral("--catalogue-url https://some.mirror/api/v1/models") << builtIn;
        QTest::newRow("a catalogue on this machine")
            << QStringLiteral("--catalogue-url http://127.0.0.1:9/api/v1/models") << builtIn;
        QTest::newRow("a catalogue file")
            << QStringLiteral("--catalogue-url /tmp/api/v1/models") << builtIn;
        QTest::newRow("a mirror and its API")
            << QStringLiteral("--catalogue-url https://some.mirror/api/v1/models "
                              "--api-url https://some.mirror/api/v1")
            << QStringLiteral("https://some.mirror/api/v1");
        QTest::newRow("an API on this machine")
            << QStringLiteral("--api-url http://127.0.0.1:9/api/v1/")
            << QStringLiteral("http://127.0.0.1:9/api/v1");
    }

    // The user's key goes to the built-in API, or to an API address the user names; a
    // catalogue address from the command line never receives it.
    void keyGoesToTheApiOnly() {
        QFETCH(QString, arguments);
        QFETCH(QString, api);
        QStringList argv{QStringLiteral("pricelark")};
        argv += arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const app::ParsedCommandLine parsed = app::parseCommandLine(argv);
        QCOMPARE(int(parsed.outcome), int(app::ParsedCommandLine::Outcome::Run));
        app::AppDelegate::Setup setup;
        setup.endpoints = parsed.options.endpoints;
        setup.autostartDirectory = m_autostart.path();
        setup.cataloguePath = cache().path();
        app::AppDelegate delegate(std::move(setup));
        QCOMPARE(delegate.providerStore().apiModelsUrl(), QUrl(api + QStringLiteral("/models")));
        QCOMPARE(delegate.keyStatus().url(), QUrl(api + QStringLiteral("/key")));
    }

    // While a fetch has failed, NetworkManager telling of global connectivity again fetches at
    // once instead of waiting for the next retry.
    void networkComingBackFetchesAtOnce() {
        QDBusConnection nm =
            systemService(QStringLiteral("nm"), QStringLiteral("org.freedesktop.NetworkManager"));
        m_server.setResponse("/broken", 503, "<html>busy</html>");
        auto delegate = launch(1h, "/broken");
        QTRY_VERIFY(delegate->retryTimer().isActive());
        const int before = m_server.requestCount("/broken");

        m_server.setResponse("/broken", 200, catalogueJson());
        for (const uint state : {20u, 70u}) { // disconnected, then connected globally
            QDBusMessage changed = QDBusMessage::createSignal(
                QStringLiteral("/org/freedesktop/NetworkManager"),
                QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("StateChanged"));
            changed << state;
            QVERIFY(nm.send(changed));
        }
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QCOMPARE(m_server.requestCount("/broken"), before + 1);
        QVERIFY(!delegate->retryTimer().isActive());
        QDBusConnection::disconnectFromBus(QStringLiteral("nm"));
    }

    // Waking from suspend fetches at once: the data may be hours old.
    void resumeFetchesAtOnce() {
        QDBusConnection logind =
            systemService(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QTRY_VERIFY(!delegate->modelStore().isLoading());
        const int before = fetches();

        QDBusMessage resumed = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        resumed << false;
        QVERIFY(logind.send(resumed));
        QTRY_COMPARE(fetches(), before + 1);
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    }

    void refreshIntervalFollowsThePreference() {
        auto delegate = launch(1h);
        QVERIFY(delegate->refreshTimer().isActive());
        QCOMPARE(delegate->refreshTimer().intervalAsDuration(), std::chrono::milliseconds(30min));
        Prefs::shared().setRefreshIntervalMin(15);
        QCOMPARE(delegate->refreshTimer().intervalAsDuration(), std::chrono::milliseconds(15min));
        Prefs::shared().setRefreshIntervalMin(360);
        QCOMPARE(delegate->refreshTimer().intervalAsDuration(), std::chrono::milliseconds(6h));
        QVERIFY(delegate->refreshTimer().isActive());
    }

    // Whatever the settings file holds, the catalogue is fetched between once a minute and
    // once a day (a timer of 71583 minutes would wrap around to 13 seconds).
    void refreshIntervalFromTheSettingsFile_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("minutes");
        QTest::newRow("zero") << QStringLiteral("0") << 1;
        QTest::newRow("a minute over a day") << QStringLiteral("1441") << 1440;
        QTest::newRow("beyond an int of milliseconds") << QStringLiteral("40000") << 1440;
        QTest::newRow("wraps to 13 seconds") << QStringLiteral("71583") << 1440;
        QTest::newRow("not a number") << QStringLiteral("soon") << 30;
    }

    void refreshIntervalFromTheSettingsFile() {
        QFETCH(QString, stored);
        QFETCH(int, minutes);
        platform::appSettings().setValue(Prefs::refreshIntervalMinKey, stored);
        auto delegate = launch(1h);
        QVERIFY(delegate->refreshTimer().isActive());
        QCOMPARE(delegate->refreshTimer().intervalAsDuration(),
                 std::chrono::milliseconds(std::chrono::minutes(minutes)));
    }

    void themeFollowsThePreference() {
        auto delegate = launch(1h);
        QVERIFY(Tokens::shared().dark());
        Prefs::shared().setLightTheme(true);
        QVERIFY(!Tokens::shared().dark());
        Prefs::shared().setLightTheme(false);
        QVERIFY(Tokens::shared().dark());
    }

    // A catalogue model the user adds to the list is listed at once, without a fetch, and
    // pinned it is what the panel shows; removed, it leaves the list and the label.
    void userListModelDrivesTheLabelWhenPinned() {
        const QString kimi = QStringLiteral("moonshotai/kimi-k2");
        m_server.setResponse("/models", 200,
                             CatalogueBuilder()
                                 .add(QStringLiteral("openai/gpt-5"),
                                      QStringLiteral("OpenAI: GPT-5"), 1.7e9,
                                      QStringLiteral("0.00000125"), QStringLiteral("0.00001"))
                                 .add(kimi, QStringLiteral("MoonshotAI: Kimi K2"), 1.7e9,
                                      QStringLiteral("0.000001"), QStringLiteral("0.000001"))
                                 .json());
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        app::PopoverWindow* popover = openPopover(*delegate);
        QVERIFY(popover);
        QVERIFY(!pinOf(*popover, kimi));

        const int fetchesBefore = fetches();
        UserModels::shared().add(kimi);
        QTRY_VERIFY(pinOf(*popover, kimi));
        click(pinOf(*popover, kimi));
        QCOMPARE(m_item->label(), QStringLiteral("✦ Kimi K2 $1"));

        UserModels::shared().remove(kimi);
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QTRY_VERIFY(!pinOf(*popover, kimi));
        QCOMPARE(fetches(), fetchesBefore);
    }

    // The light theme is the popover's: a click on its switch in Preferences recolours the
    // popover and its sheets, and leaves the rest of the Preferences window and the About
    // dialog as they were.
    void lightThemeRecoloursOnlyThePopover() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        app::PopoverWindow* popover = openPopover(*delegate);
        QVERIFY(popover);
        click(itemNamed(popover, QStringLiteral("calculatorButton")));
        auto* sheet = popover->view()->findChild<QQuickWindow*>(QStringLiteral("calculatorSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(popover->color(), darkBg0);
        QCOMPARE(sheet->color(), darkBg0);
        const QList<QColor> popoverColours = coloursOf(popover);
        const QList<QColor> sheetColours = coloursOf(sheet);

        m_item->choose(app::command::about);
        const QPalette aboutPalette = delegate->about()->palette();
        m_item->choose(app::command::preferences);
        QQuickWindow* preferences = delegate->preferencesWindow();
        QVERIFY(QTest::qWaitForWindowExposed(preferences));
        QQuickItem* toggle = itemNamed(preferences, QStringLiteral("lightTheme"));
        const QList<QColor> preferencesColours = coloursOf(preferences, toggle);

        click(toggle);
        QVERIFY(Prefs::shared().lightTheme());
        QCOMPARE(popover->color(), lightBg0);
        QCOMPARE(sheet->color(), lightBg0);
        QVERIFY(coloursOf(popover) != popoverColours);
        QVERIFY(coloursOf(sheet) != sheetColours);
        QCOMPARE(coloursOf(preferences, toggle), preferencesColours);
        QCOMPARE(delegate->about()->palette(), aboutPalette);
    }

    // Preferences and About follow the desktop's own appearance, whatever the light-theme
    // preference: a dark application palette (a desktop in dark mode) makes them dark.
    void otherWindowsFollowTheDesktop() {
        Prefs::shared().setLightTheme(true);
        auto delegate = launch(1h);
        m_item->choose(app::command::preferences);
        m_item->choose(app::command::about);
        QQuickWindow* preferences = delegate->preferencesWindow();
        QVERIFY(preferences);
        const auto aboutBackground = [&] {
            return delegate->about()->palette().color(QPalette::Window);
        };
        // The offscreen platform's palette is a light one.
        QCOMPARE(preferences->color(), lightBg0);
        QCOMPARE(aboutBackground(), lightBg0);

        const QPalette original = QApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x26));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
        QCOMPARE(preferences->color(), darkBg0);
        QCOMPARE(aboutBackground(), darkBg0);
        QVERIFY(!Tokens::shared().dark()); // the popover keeps the chosen light theme

        QApplication::setPalette(original);
        QCOMPARE(preferences->color(), lightBg0);
        QCOMPARE(aboutBackground(), lightBg0);
    }

    // Scripts and tests read the shell's state on the bus. Reading builds nothing: no QML
    // engine and no window, so a tray that was never opened stays as light as it started.
    void readingTheShellStateBuildsNothing() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        const QList<QWindow*> windows = QGuiApplication::allWindows();

        const QString path = QStringLiteral("/app/pricelark/Pricelark/Shell");
        const QString interface = QStringLiteral("app.pricelark.Pricelark.Shell");
        QDBusConnection bus = QDBusConnection::sessionBus();
        const auto call = [&](const QString& method, const QVariantList& arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                bus.baseService(), path, QStringLiteral("org.freedesktop.DBus.Properties"), method);
            message.setArguments(arguments);
            return bus.call(message);
        };
        const QDBusMessage all = call(QStringLiteral("GetAll"), {interface});
        QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
        QVariantMap properties = qdbus_cast<QVariantMap>(all.arguments().value(0));
        // What status bars show beside the label: when it was fetched, and the top models.
        QVERIFY(QDateTime::fromString(properties.take(QStringLiteral("FetchedAt")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
        const auto topModels = properties.take(QStringLiteral("TopModels")).value<QDBusArgument>();
        QCOMPARE(topModels.currentSignature(), QStringLiteral("a(sss)"));
        const QVariantMap expected{
            {QStringLiteral("PopoverVisible"), false},
            {QStringLiteral("PopoverWidth"), 0},
            {QStringLiteral("PopoverHeight"), 0},
            {QStringLiteral("PreferencesVisible"), false},
            {QStringLiteral("AboutVisible"), false},
            {QStringLiteral("Label"), QStringLiteral("✦ GPT-5 $3")},
            {QStringLiteral("Freshness"), QStringLiteral("live")},
            {QStringLiteral("Price"), QStringLiteral("$3")},
            {QStringLiteral("LastError"), QString()},
        };
        QCOMPARE(properties, expected);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QDBusMessage one = call(QStringLiteral("Get"), {interface, it.key()});
            QCOMPARE(one.type(), QDBusMessage::ReplyMessage);
            QCOMPARE(one.arguments().value(0).value<QDBusVariant>().variant(), it.value());
        }

        QVERIFY(!delegate->hasQmlEngine());
        QVERIFY(!delegate->popover());
        QVERIFY(!delegate->preferencesWindow());
        QVERIFY(!delegate->about());
        QCOMPARE(QGuiApplication::allWindows(), windows);
    }

    void exportedMenuEntries() {
        auto delegate = launch(1h);
        QVERIFY(m_item->provider);
        const QList<platform::MenuEntry> entries = m_item->provider();
        QStringList rows;
        for (const platform::MenuEntry& e : entries) {
            rows << (e.separator ? QStringLiteral("---")
                                 : e.id + QLatin1Char('|') + e.title + QLatin1Char('|') +
                                       e.shortcut.toString(QKeySequence::PortableText));
        }
        const QStringList expected{
            QStringLiteral("open|Open Lumenrow|"),
            QStringLiteral("about|About Lumenrow|"),
            QStringLiteral("preferences|Preferences…|Ctrl+,"),
            QStringLiteral("---"),
            QStringLiteral("refresh|Refresh Now|Ctrl+R"),
            QStringLiteral("check-updates|Check for Updates…|"),
            QStringLiteral("---"),
            QStringLiteral("quit|Quit Lumenrow|Ctrl+Q"),
        };
        QCOMPARE(rows, expected);
    }

    // A right click pops up a menu built anew each time, with the seven entries.
    void contextMenuIsBuiltAnewEachTime() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3")); // the first refresh is done
        m_item->rightClick(QPoint(300, 10));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QPointer<QMenu> first = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList texts;
        for (QAction* action : first->actions()) {
            texts << (action->isSeparator()
                          ? QStringLiteral("---")
                          : action->text() + QLatin1Char('|') +
                                action->shortcut().toString(QKeySequence::PortableText));
        }
        QCOMPARE(texts, (QStringList{
                            QStringLiteral("About Lumenrow|"),
                            QStringLiteral("Preferences…|Ctrl+,"),
                            QStringLiteral("---"),
                            QStringLiteral("Refresh Now|Ctrl+R"),
                            QStringLiteral("Check for Updates…|"),
                            QStringLiteral("---"),
                            QStringLiteral("Quit Lumenrow|Ctrl+Q"),
                        }));
        first->close();
        QTRY_VERIFY(!first); // deleted once closed

        m_item->rightClick(QPoint(300, 10));
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QMenu* second = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Choosing an entry runs its command: here a refresh.
        const int requests = fetches();
        second->actions().at(3)->trigger();
        QTRY_COMPARE(fetches(), requests + 1);
        second->close();

        // After the menu a click opens the popover again.
        m_item->click(QPoint(300, 10));
        QVERIFY(delegate->popover()->isVisible());
    }

    void clickTogglesThePopover() {
        auto delegate = launch(1h);
        // Nothing of Qt Quick is built before the popover is first wanted.
        QVERIFY(!delegate->popover());
        m_item->click(QPoint(200, 5));
        app::PopoverWindow* popover = delegate->popover();
        QVERIFY(popover);
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->size(), QSize(420, 600));
        // The main view got the delegate's store.
        QVERIFY(popover->view());
        QCOMPARE(popover->view()->property("store").value<QObject*>(),
                 static_cast<QObject*>(&delegate->modelStore()));
        m_item->click(QPoint(200, 5));
        QVERIFY(!popover->isVisible());
        m_item->choose(app::command::open);
        QVERIFY(popover->isVisible());
        m_item->choose(app::command::open); // "open" never closes
        QVERIFY(popover->isVisible());
    }

    // "Open Lumenrow", chosen in the panel's menu away from the item, opens the popover where
    // the last click on the item (either button) opened it, not under the pointer. Before any
    // click it goes beside the pointer, against the panel if there is one (none offscreen).
    void openFromTheMenuGoesWhereTheItemIs() {
        auto delegate = launch(1h);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const auto placedFor = [&](QPoint anchor) {
            return app::popoverGeometry(anchor, app::PopoverWindow::contentSize, available);
        };
        QCursor::setPos(QPoint(100, 400));
        m_item->choose(app::command::open);
        app::PopoverWindow* popover = delegate->popover();
        QVERIFY(popover && popover->isVisible());
        QCOMPARE(popover->geometry(), placedFor(QCursor::pos()));
        popover->dismiss();

        m_item->click(QPoint(700, 5));
        QCOMPARE(popover->geometry(), placedFor(QPoint(700, 5)));
        m_item->click(QPoint(700, 5));
        QVERIFY(!popover->isVisible());
        QCursor::setPos(QPoint(100, 400));
        m_item->choose(app::command::open);
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->geometry(), placedFor(QPoint(700, 5)));
        popover->dismiss();

        // A right click is a click on the item too.
        m_item->rightClick(QPoint(500, 5));
        QTRY_VERIFY(QApplication::activePopupWidget());
        QApplication::activePopupWidget()->close();
        m_item->choose(app::command::open);
        QCOMPARE(popover->geometry(), placedFor(QPoint(500, 5)));
    }

    // The key is followed only once a window that uses it opens (and read then only when one
    // was saved); the popover gets the stores read with it, and its way to the key opens the
    // preferences.
    void apiKeyIsReadWhenThePopoverFirstOpens() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        QVERIFY(!delegate->followsApiKey());
        app::PopoverWindow* popover = openPopover(*delegate);
        QVERIFY(popover);
        QVERIFY(delegate->followsApiKey());
        QCOMPARE(popover->view()->property("providerStore").value<QObject*>(),
                 static_cast<QObject*>(&delegate->providerStore()));
        QCOMPARE(popover->view()->property("keyStatus").value<QObject*>(),
                 static_cast<QObject*>(&delegate->keyStatus()));
        QVERIFY(!delegate->preferencesWindow());
        QVERIFY(QMetaObject::invokeMethod(popover->view(), "preferencesRequested"));
        QVERIFY(delegate->preferencesWindow());
        QVERIFY(delegate->preferencesWindow()->isVisible());
    }

    void secretStoreLeftAloneWithoutAKey_data() {
        QTest::addColumn<int>("steps"); // 0: start; 1: and open the popover; 2: and expand a row
        QTest::newRow("a fresh start") << 0;
        QTest::newRow("the popover opened") << 1;
        QTest::newRow("a row expanded") << 2;
    }

    // Without a key ever saved nothing opens the secret store: opening it can make the desktop
    // ask to create a wallet, over everything, before the popover even shows.
    void secretStoreLeftAloneWithoutAKey() {
        QFETCH(int, steps);
        platform::appSettings().remove(platform::ApiKeyStore::savedMarkKey);
        const FakeSecretStore secrets;
        QVERIFY(secrets.running());
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        if (steps >= 1) {
            app::PopoverWindow* popover = openPopover(*delegate);
            QVERIFY(popover);
            QVERIFY(delegate->followsApiKey());
            if (steps >= 2) {
                const QString gpt5 = QStringLiteral("openai/gpt-5");
                QTRY_VERIFY(itemNamed(popover, QStringLiteral("nameText")));
                click(itemNamed(popover, QStringLiteral("nameText")));
                // The providers were asked for, and answered that there is no key.
                QTRY_COMPARE(delegate->providerStore().providers(gpt5)->state(),
                             ModelProviders::State::NoKey);
            }
        }
        const platform::ApiKeyStore& keys = platform::ApiKeyStore::shared();
        QVERIFY(!keys.busy());
        QCOMPARE(keys.stateName(), QStringLiteral("noKey"));
        // A round trip to the session bus: whatever the app had sent by now has arrived.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.freedesktop.secrets")));
        QCOMPARE(secrets.calls(), QStringList());
        QVERIFY(!platform::appSettings().contains(platform::ApiKeyStore::savedMarkKey));
    }

    void preferencesOpenOnceAndAreReused() {
        auto delegate = launch(1h);
        QVERIFY(!delegate->preferencesWindow());
        m_item->choose(app::command::preferences);
        QQuickWindow* window = delegate->preferencesWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Lumenrow — Preferences"));
        m_item->choose(app::command::preferences);
        QCOMPARE(delegate->preferencesWindow(), window);
        window->close();
        QTRY_VERIFY(!window->isVisible());
        m_item->choose(app::command::preferences);
        QCOMPARE(delegate->preferencesWindow(), window);
        QVERIFY(window->isVisible());
    }

    void aboutShowsOneDialog() {
        auto delegate = launch(1h);
        m_item->choose(app::command::about);
        QPointer<app::AboutDialog> about = delegate->about();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        m_item->choose(app::command::about);
        QCOMPARE(delegate->about(), about.data());
    }

    void checkForUpdatesReportsTheAnswer() {
        m_server.setResponse(
            "/appcast.xml", 200,
            "<rss version=\"2.0\" "
            "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
            "<channel><item><title>Lumenrow 1.2</title><link>https://example.org/1.2</link>"
            "<sparkle:version>1.2</sparkle:version></item></channel></rss>");
        auto delegate = launch(1h);
        QVERIFY(delegate->updateChecker().scheduleTimer().isActive()); // the daily check
        m_item->choose(app::command::checkUpdates);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = visibleMessageBox()));
        QVERIFY2(box->text().contains(QStringLiteral("Lumenrow 1.2 is out; you have 1.0")),
                 qPrintable(box->text()));
        box->close();
    }

    // A build without a feed (the default, and always a package's) leaves updates to the
    // package manager: no daily check, no request, and the menu item says where updates come
    // from, as information rather than as a failure.
    void checkForUpdatesWithoutFeedPointsToThePackageManager() {
        m_server.setResponse("/appcast.xml", 200, "<rss/>");
        const int requestsBefore = m_server.requestCount("/appcast.xml");
        auto delegate = launch(1h, "/models", QUrl());
        QVERIFY(!delegate->updateChecker().scheduleTimer().isActive());
        m_item->choose(app::command::checkUpdates);
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = visibleMessageBox()));
        QVERIFY2(box->text().startsWith(
                     QStringLiteral("Lumenrow is updated by your package manager\n\n")),
                 qPrintable(box->text()));
        QCOMPARE(box->icon(), QMessageBox::Information);
        box->close();
        QTest::qWait(100);
        QCOMPARE(m_server.requestCount("/appcast.xml"), requestsBefore);
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestAppDelegate)

#include "tst_appdelegate.moc"
