#include "WidgetTestMain.h"
#include "app/AboutDialog.h"
#include "app/AppDelegate.h"
#include "app/ContextMenu.h"
#include "app/PopoverWindow.h"
#include "app/PreferencesWindow.h"
#include "app/QmlSetup.h"
#include "platform/StatusItem.h"
#include "support/CatalogueBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "ui/Tokens.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace std::chrono_literals;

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

    void click(QPoint at) { emit activated(at); }
    void rightClick(QPoint at) { emit contextMenuRequested(at); }
    void choose(const QString& id) { emit menuTriggered(id); }

    MenuProvider provider;
    int labelWrites = 0;

private:
    QString m_label;
};

// Two curated models of the built-in configuration: GPT-5 is the top scorer at a blended
// $3.44, Claude Haiku 4.5 the cheaper at $2.
QByteArray catalogue(const QString& gpt5Prompt = QStringLiteral("0.00000125")) {
    return CatalogueBuilder()
        .add(QStringLiteral("openai/gpt-5"), QStringLiteral("OpenAI: GPT-5"), 1.7e9, gpt5Prompt,
             QStringLiteral("0.00001"))
        .add(QStringLiteral("anthropic/claude-haiku-4.5"),
             QStringLiteral("Anthropic: Claude Haiku 4.5"), 1.7e9, QStringLiteral("0.000001"),
             QStringLiteral("0.000005"))
        .json();
}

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
    FakeStatusItem* m_item = nullptr;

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
        setup.makeStatusItem = [this](QObject* parent) {
            auto item = std::make_unique<FakeStatusItem>(parent);
            m_item = item.get();
            return item;
        };
        auto delegate = std::make_unique<app::AppDelegate>(std::move(setup));
        delegate->applicationDidFinishLaunching();
        return delegate;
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
        for (const QString& id : Pins::shared().ids())
            Pins::shared().toggle(id);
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
        m_server.setResponse("/models", 200, catalogue());
    }

    // The label reads "✦ Lumenrow" until the first refresh ends, then follows the title style;
    // style and pin changes show at the next label tick, not before.
    void labelFollowsRefreshAndTicks() {
        auto delegate = launch(50ms);
        QVERIFY(m_item);
        QCOMPARE(m_item->label(), QStringLiteral("✦ Lumenrow"));
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));

        QVERIFY(delegate->labelTimer().isActive());
        QCOMPARE(delegate->labelTimer().interval(), 50);
        Prefs::shared().setTitleStyle(QStringLiteral("cheapest"));
        QCOMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3")); // nothing but the tick updates
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ Claude Haiku 4.5 $2"));

        Prefs::shared().setTitleStyle(QStringLiteral("name+price"));
        Pins::shared().toggle(QStringLiteral("anthropic/claude-haiku-4.5"));
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ Claude Haiku 4.5 $2"));

        Prefs::shared().setTitleStyle(QStringLiteral("iconOnly"));
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦"));
    }

    // A refresh the shell starts sets the label when it completes, without waiting for a tick.
    void refreshCompletionSetsTheLabel() {
        auto delegate = launch(1h);
        QTRY_COMPARE(m_item->label(), QStringLiteral("✦ GPT-5 $3"));
        const int requests = fetches();

        m_server.setResponse("/models", 200, catalogue(QStringLiteral("0.000005"))); // $6.25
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

    void themeFollowsThePreference() {
        auto delegate = launch(1h);
        QVERIFY(Tokens::shared().dark());
        Prefs::shared().setLightTheme(true);
        QVERIFY(!Tokens::shared().dark());
        Prefs::shared().setLightTheme(false);
        QVERIFY(Tokens::shared().dark());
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

    void preferencesOpenOnceAndAreReused() {
        auto delegate = launch(1h);
        m_item->choose(app::command::preferences);
        QQuickWindow* window = delegate->preferences().window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Lumenrow — Preferences"));
        m_item->choose(app::command::preferences);
        QCOMPARE(delegate->preferences().window(), window);
        window->close();
        QTRY_VERIFY(!window->isVisible());
        m_item->choose(app::command::preferences);
        QCOMPARE(delegate->preferences().window(), window);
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
