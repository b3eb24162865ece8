#pragma once

#include <QProcess>
#include <QString>

// A real Secret Service for tests: gnome-keyring-daemon on the test's private session bus,
// with its login keyring made and unlocked with a fixed password in the test's temporary data
// directory (see testenv::isolate), so nothing touches the user's own keyring. Stopped when
// destroyed.
class KeyringDaemon {
public:
    KeyringDaemon() = default;
    ~KeyringDaemon() { stop(); }
    KeyringDaemon(const KeyringDaemon&) = delete;
    KeyringDaemon& operator=(const KeyringDaemon&) = delete;

    // Starts the daemon and waits until it answers on the bus; false, with the reason in
    // error(), when it does not.
    bool start();
    void stop();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    const QString& error() const { return m_error; }

private:
    QProcess m_process;
    QString m_error;
};
