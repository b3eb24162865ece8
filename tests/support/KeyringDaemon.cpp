#include "support/KeyringDaemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

namespace {

const QString secretService = QStringLiteral("org.freedesktop.secrets");

bool secretServiceOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(secretService).value();
}

} // namespace

bool KeyringDaemon::start() {
    if (running())
        return true;
    // --unlock reads the password of the login keyring on standard input, and makes that
    // keyring (in $XDG_DATA_HOME/keyrings) when there is none yet.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: %1 (install gnome-keyring)")
                      .arg(m_process.errorString());
        return false;
    }
    m_process.write("pricelark-test-password");
    m_process.closeWriteChannel();
    if (!QTest::qWaitFor(secretServiceOnBus, 15000)) {
        m_error = QStringLiteral("gnome-keyring-daemon did not take %1 on the bus: %2")
                      .arg(secretService, QString::fromLocal8Bit(m_process.readAllStandardError()));
        stop();
        return false;
    }
    return true;
}

void KeyringDaemon::stop() {
    if (!running())
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The next start must not mistake this daemon, still leaving the bus, for itself.
    (void)QTest::qWaitFor([] { return !secretServiceOnBus(); }, 5000);
}
