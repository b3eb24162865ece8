#pragma once

#include <QSettings>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace platform {

// QSettings that does not lose its file when the disk refuses a write.
//
// Qt 6.4 writes the settings file through QSaveFile but does not notice when the last part of
// a large file (beyond Qt's 16 KiB write buffer) fails to reach the disk: the short file then
// replaces the good one and status() says NoError. Our file grows past that size (the ids of
// every catalogue model seen so far are kept in it), so each write is checked: the previous
// file stays reachable through a hard link while Qt writes, and when the new file does not
// read back as what is in memory, it is put back and the values are written again later.
// One warning is logged per run of failures.
class SafeSettings : public QSettings {
    Q_OBJECT
public:
    static constexpr auto defaultRetryInterval = std::chrono::minutes(1);

    // The user's own settings of the application (NativeFormat, UserScope).
    SafeSettings(const QString& organization, const QString& application,
                 std::chrono::milliseconds retryInterval = defaultRetryInterval);
    // An INI file at `path`.
    explicit SafeSettings(const QString& path,
                          std::chrono::milliseconds retryInterval = defaultRetryInterval);
    ~SafeSettings() override;

    // Writes what changed now; false when the disk refused it (the old file is kept then).
    bool save();

protected:
    bool event(QEvent* event) override;

private:
    void setUpRetry(std::chrono::milliseconds interval);

    QTimer m_retry;
    bool m_failing = false;
    bool m_unsaved = false; // changes Qt asked to write that have not reached the disk
    bool m_closing = false;
};

// The app's defaults store: an INI file in the XDG config directory
// (~/.config/Pricelark/Pricelark.conf), shared by every store of the process.
QSettings& appSettings();

// A settings object over an explicit file, for tests and tools that must not touch the
// user's own settings.
std::unique_ptr<QSettings> settingsAt(const QString& path);

} // namespace platform
