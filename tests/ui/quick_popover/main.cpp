#include "KeyedFixtures.h"
#include "LogFixtures.h"
#include "PopoverFixtures.h"

#include "app/tray/QmlSetup.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQuickTest>

// Sets up each QML test run like the app does, plus the fixtures under "PricelarkTest".
class Setup : public QObject {
    Q_OBJECT
public:
    // Runs before the application object exists, so the stores created later see only the
    // temporary home.
    Setup() { testenv::isolate(); }

public slots:
    void applicationAvailable() { app::setUpQml(); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        // Where the statically linked "Pricelark" module keeps its qmldir and QML files (Qt 6.4
        // does not look there by default).
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // One instance for the whole run, registered once; the application owns it.
        static PopoverFixtures* fixtures = [] {
            auto* instance = new PopoverFixtures(QCoreApplication::instance());
            qmlRegisterSingletonInstance("PricelarkTest", 1, 0, "Fixtures", instance);
            return instance;
        }();
        static KeyedFixtures* keyed = [] {
            auto* instance = new KeyedFixtures(QCoreApplication::instance());
            qmlRegisterSingletonInstance("PricelarkTest", 1, 0, "Keyed", instance);
            return instance;
        }();
        static LogFixtures* log = [] {
            auto* instance = new LogFixtures(QCoreApplication::instance());
            qmlRegisterSingletonInstance("PricelarkTest", 1, 0, "ChangeLogFile", instance);
            return instance;
        }();
        Q_UNUSED(fixtures);
        Q_UNUSED(keyed);
        Q_UNUSED(log);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(popover, Setup)
#include "main.moc"
