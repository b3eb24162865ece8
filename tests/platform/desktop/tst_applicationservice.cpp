/*
 * Tests the service a running instance publishes on the session bus: it takes a well-known name,
 * serves the Activate, ActivateAction and Open methods, and turns accepted calls into
 * toggleRequested or actionRequested signals that the tests watch through spies. Most tests build
 * a fresh service on the default connection, register it, and call it from m_other, a second
 * connection with its own unique name that stands in for another launch. A second launch finds the
 * name taken and hands over through a blocking call, so that call runs on a worker thread while
 * this thread's event loop serves it. The file also checks how activation tokens are picked from
 * platform data, which calls are refused, and what happens with no bus.
 */
#include "platform/desktop/Activation.h"
#include "platform/desktop/ApplicationService.h"
#include "support/FakeWatcher.h"
#include "support/TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using platform::ApplicationService;
using Registration = platform::ApplicationService::Registration;

// The running instance serves on the default session connection; "other" plays a second
// launch (or a desktop shell) with a connection, and so a unique name, of its own.
class TestApplicationService : public QObject {
    Q_OBJECT

    QDBusConnection m_other{QString()};

    // Sends ActivateAction from m_other and waits for the answer. The arguments are the action
    // name, the parameter list wrapped in one variant, and an empty platform-data map. The reply
    // or error message is returned for the test to inspect.
    QDBusMessage activateAction(const QString& name, const QVariantList& parameter = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ApplicationService::serviceName(), ApplicationService::objectPath(),
            ApplicationService::interfaceName(), QStringLiteral("ActivateAction"));
        call << name << QVariant::fromValue(parameter) << QVariantMap();
        return testenv::callAndWait(m_other, call);
    }

    // handOverToRunningInstance() blocks, as it may in a second process; here the instance it
    // talks to is served by this thread, so it runs on another one.
    bool handOverFromAnotherThread(qint64 launchedAtMs = -1) {
        bool handedOver = false;
        // The lambda captures handedOver by reference. That is only sound because thread->wait()
        // below returns before this function does.
        QThread* thread = QThread::create([&] {
            handedOver = ApplicationService::handOverToRunningInstance(m_other, launchedAtMs);
        });
        thread->start();
        // qWaitFor keeps processing this thread's events while it waits, which is what lets the
        // service here answer the hand-over. A bare wait() at this point would block the very loop
        // the call depends on.
        if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 10000))
            qWarning("the hand-over did not finish in time");
        thread->wait();
        delete thread;
        return handedOver;
    }

private slots:
    void initTestCase() {
        // A named connection gets a unique bus name of its own, distinct from sessionBus().
        // Name-owner checks can therefore tell the two instances apart. m_other stays unconnected
        // until this point.
        m_other = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                QStringLiteral("second-launch"));
        QVERIFY(m_other.isConnected());
    }

    void ownsTheNameAndServesTheInterface() {
        ApplicationService service;
        QCOMPARE(service.registerService(), Registration::Registered);
        // Registering a second time does not fail and reports the same result.
        QCOMPARE(service.registerService(), Registration::Registered); // again: no change
        QCOMPARE(m_other.interface()->serviceOwner(ApplicationService::serviceName()).value(),
                 QDBusConnection::sessionBus().baseService());
        QDBusMessage call = QDBusMessage::createMethodCall(
            ApplicationService::serviceName(), ApplicationService::objectPath(),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        // The introspection XML is the first argument of the reply. The checks below only look for
        // the interface element and one element per method.
        const QString xml = testenv::callAndWait(m_other, call).arguments().value(0).toString();
        QVERIFY(xml.contains(QStringLiteral("<interface name=\"org.freedesktop.Application\">")));
        for (const char* method : {"Activate", "ActivateAction", "Open"})
            QVERIFY(
                xml.contains(QStringLiteral("<method name=\"%1\">").arg(QLatin1String(method))));
    }

    void actions_data() {
        QTest::addColumn<QString>("action");
        // There is one row per name the service itself reports, so every listed action is
        // exercised.
        for (const QString& action : ApplicationService::actionNames())
            QTest::newRow(qPrintable(action)) << action;
    }

    void actions() {
        QFETCH(QString, action);
        ApplicationService service;
        QCOMPARE(service.registerService(), Registration::Registered);
        QSignalSpy requested(&service, &ApplicationService::actionRequested);
        const QDBusMessage reply = activateAction(action);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        // QTRY_COMPARE waits, because the signal may come from the event loop after the reply has
        // already been received.
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), action);
    }

    void refusesWhatItDoesNotKnow_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariantList>("parameter");
        // These rows are refused: an unknown name, a known name in another case (so matching is
        // case-sensitive), an empty name, and a known action given a parameter.
        QTest::newRow("unknown action") << "launch-missiles" << QVariantList{};
        QTest::newRow("different case") << "Refresh" << QVariantList{};
        QTest::newRow("empty name") << "" << QVariantList{};
        QTest::newRow("parameter given")
            << "refresh" << QVariantList{QVariant::fromValue(QDBusVariant(42))};
    }

    void refusesWhatItDoesNotKnow() {
        QFETCH(QString, action);
        QFETCH(QVariantList, parameter);
        ApplicationService service;
        QCOMPARE(service.registerService(), Registration::Registered);
        QSignalSpy requested(&service, &ApplicationService::actionRequested);
        // This marks the service's "Refused" warning as expected. If that warning is never logged,
        // the test fails.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused")));
        const QDBusMessage reply = activateAction(action, parameter);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // The short wait gives a late, wrongly emitted signal the chance to arrive before the
        // count is checked.
        QTest::qWait(20);
        QCOMPARE(requested.size(), 0);
    }

    void activateAndOpen() {
        ApplicationService service;
        QCOMPARE(service.registerService(), Registration::Registered);
        QSignalSpy toggles(&service, &ApplicationService::toggleRequested);
        QSignalSpy actions(&service, &ApplicationService::actionRequested);
        QDBusMessage call = QDBusMessage::createMethodCall(
            ApplicationService::serviceName(), ApplicationService::objectPath(),
            ApplicationService::interfaceName(), QStringLiteral("Activate"));
        // desktop-startup-id in the platform data should end up as XDG_ACTIVATION_TOKEN. The
        // Activate call itself should emit exactly one toggle.
        call << QVariantMap{{QStringLiteral("desktop-startup-id"), QStringLiteral("x")}};
        QCOMPARE(testenv::callAndWait(m_other, call).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(toggles.size(), 1);
        // The launcher's token goes to the window shown next.
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("x"));

        QDBusMessage open = QDBusMessage::createMethodCall(
            ApplicationService::serviceName(), ApplicationService::objectPath(),
            ApplicationService::interfaceName(), QStringLiteral("Open"));
        // Open with a file URI is answered with a normal reply. After the wait, neither the toggle
        // count nor the action count has changed.
        open << QStringList{QStringLiteral("file:///tmp/x")} << QVariantMap();
        QCOMPARE(testenv::callAndWait(m_other, open).type(), QDBusMessage::ReplyMessage);
        QTest::qWait(20);
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(actions.size(), 0);
    }

    void activationTokenFromPlatformData_data() {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<QString>("token");
        const QString token = QStringLiteral("activation-token");
        const QString startupId = QStringLiteral("desktop-startup-id");
        QTest::newRow("none") << QVariantMap() << QString();
        QTest::newRow("token") << QVariantMap{{token, QStringLiteral("t1")}} << "t1";
        QTest::newRow("startup id") << QVariantMap{{startupId, QStringLiteral("s1")}} << "s1";
        QTest::newRow("both") << QVariantMap{{startupId, QStringLiteral("s1")},
                                             {token, QStringLiteral("t1")}}
                              << "t1";
        // An empty activation-token falls back to desktop-startup-id, while a non-empty one always
        // wins: the "both" row yields t1. A value that is not a string gives an empty token.
        QTest::newRow("empty token")
            << QVariantMap{{token, QString()}, {startupId, QStringLiteral("s1")}} << "s1";
        QTest::newRow("not a string") << QVariantMap{{token, 42}} << QString();
    }

    void activationTokenFromPlatformData() {
        QFETCH(QVariantMap, data);
        QFETCH(QString, token);
        QCOMPARE(platform::activationToken(data), token);
    }

    // A second launch hands over, with the time it started: the running instance judges the
    // request by the click that started it, not by when it arrived. A time later than the
    // arrival is taken as the arrival; without one the arrival stands.
    void secondLaunchHandsOver_data() {
        // A positive value means the launch happened that many ms before the hand-over, a negative
        // value means a time still to come, and a false "given" sends -1 instead.
        QTest::addColumn<qint64>("launchedAgo"); // ms before the hand-over; none when absent
        QTest::addColumn<bool>("given");
        QTest::newRow("started 3 s earlier") << qint64(3000) << true;
        QTest::newRow("a time still to come") << qint64(-60000) << true;
        QTest::newRow("no time given") << qint64(0) << false;
    }

    void secondLaunchHandsOver() {
        QFETCH(qint64, launchedAgo);
        QFETCH(bool, given);
        ApplicationService running;
        QCOMPARE(running.registerService(), Registration::Registered);
        QSignalSpy toggles(&running, &ApplicationService::toggleRequested);

        ApplicationService second(m_other);
        // The second instance's connection sees the name already owned by "running", so it gets
        // NameTaken and stays unregistered.
        QCOMPARE(second.registerService(), Registration::NameTaken);
        QVERIFY(!second.isRegistered());
        const qint64 before = ApplicationService::monotonicNowMs();
        // Worked example: with before = 10000, the first row passes 7000 and the second passes
        // 70000. The second value lies in the future, so the running instance uses the arrival
        // time instead.
        QVERIFY(handOverFromAnotherThread(given ? before - launchedAgo : -1));
        const qint64 after = ApplicationService::monotonicNowMs();
        QTRY_COMPARE(toggles.size(), 1);
        const qint64 clickedAt = toggles.at(0).at(0).toLongLong();
        // Only a past launch time is kept exactly. In the other two cases the toggle must carry a
        // time that falls between before and after, which is the moment of arrival.
        if (given && launchedAgo > 0) {
            QCOMPARE(clickedAt, before - launchedAgo);
        } else {
            QVERIFY(clickedAt >= before);
            QVERIFY(clickedAt <= after);
        }
        // The name stays with the first instance.
        QCOMPARE(m_other.interface()->serviceOwner(ApplicationService::serviceName()).value(),
                 QDBusConnection::sessionBus().baseService());
    }

    // A slot may open a modal dialog (a nested event loop): the caller has its answer first.
    void aSlotMayRunANestedLoop() {
        ApplicationService service;
        QCOMPARE(service.registerService(), Registration::Registered);
        bool replied = false;
        bool repliedBeforeTheSlotEnded = false;
        // The slot spins a nested loop for up to 5 s, waiting for the caller's reply. The flag
        // ends up true only if the service answered before emitting the signal.
        connect(&service, &ApplicationService::actionRequested, this, [&] {
            repliedBeforeTheSlotEnded = QTest::qWaitFor([&] { return replied; }, 5000);
        });
        QDBusMessage call = QDBusMessage::createMethodCall(
            ApplicationService::serviceName(), ApplicationService::objectPath(),
            ApplicationService::interfaceName(), QStringLiteral("ActivateAction"));
        call << QStringLiteral("about") << QVariant::fromValue(QVariantList()) << QVariantMap();
        // asyncCall leaves this thread free to serve the call, and the watcher sets replied once
        // the answer arrives.
        QDBusPendingCallWatcher pending(m_other.asyncCall(call));
        connect(&pending, &QDBusPendingCallWatcher::finished, this, [&] { replied = true; });
        QTRY_VERIFY(replied);
        QVERIFY(repliedBeforeTheSlotEnded);
    }

    void nothingToHandOverTo() {
        // Every earlier service was a local that has already been destroyed, so at this point
        // nothing should own the name, and the hand-over reports failure.
        QVERIFY(!m_other.interface()->isServiceRegistered(ApplicationService::serviceName()));
        QVERIFY(!ApplicationService::handOverToRunningInstance(m_other));
    }

    void nameIsFreedWhenTheInstanceEnds() {
        {
            ApplicationService first;
            // Destroying first at the end of this block releases the name, which is why next can
            // register on the other connection.
            QCOMPARE(first.registerService(), Registration::Registered);
        }
        ApplicationService next(m_other);
        QCOMPARE(next.registerService(), Registration::Registered);
    }

    void withoutABus() {
        // A connection looked up by a name that was never connected is not connected. Registration
        // then reports NoBus with a warning, and the hand-over returns false.
        const QDBusConnection none(QStringLiteral("no-such-connection"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No session bus")));
        ApplicationService service(none);
        QCOMPARE(service.registerService(), Registration::NoBus);
        QVERIFY(!ApplicationService::handOverToRunningInstance(none));
    }
};

PRICELARK_TEST_MAIN(TestApplicationService)
#include "tst_applicationservice.moc"
