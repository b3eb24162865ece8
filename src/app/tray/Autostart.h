#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class Prefs;

namespace app {

// The name the desktop knows the app by: the desktop entry, the icon and the autostart entry
// are all called this, as is the app's D-Bus name.
inline const QString desktopFileName = QStringLiteral("app.pricelark.Pricelark");

// One argument of a desktop entry's Exec key: quoted when it holds a reserved character,
// with the escapes the desktop entry format asks for at both of its levels.
QString desktopExecArgument(const QString& argument);

// The autostart entry that starts `program` (an absolute path, or a name on PATH) at login.
QByteArray autostartEntry(const QString& program);

// Whether an autostart entry's text says to start at all: an entry marked Hidden=true, or
// X-GNOME-Autostart-enabled=false, is one the desktop skips.
bool autostartEntryEnabled(const QByteArray& content);

// Keeps the "Launch at login" preference and the autostart entry in
// `directory`/app.pricelark.Pricelark.desktop in agreement. The entry is what the desktop
// acts on, so it is the truth at start-up: the preference takes its state. From then on each
// change of the preference writes or removes the entry; a change that cannot be carried out
// is logged and the preference returns to what holds.
class Autostart : public QObject {
    Q_OBJECT
public:
    Autostart(Prefs& prefs, QString directory, QString program, QObject* parent = nullptr);

    QString filePath() const;
    // True when an entry the desktop would start exists.
    bool isEnabled() const;
    // Writes or removes the entry; false (and one log line) when that failed.
    bool apply(bool enabled);

private:
    void preferenceChanged();

    Prefs& m_prefs;
    QString m_directory;
    QString m_program;
    bool m_syncing = false;
};

} // namespace app
