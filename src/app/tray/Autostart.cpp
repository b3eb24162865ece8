/*
 * Writes, reads and removes an autostart desktop entry, and keeps the launch-at-login preference
 * matched to it. desktopExecArgument and escapeValue turn the program path into an Exec value,
 * autostartEntry puts it into the entry text, and autostartEntryEnabled reads that text back.
 * Autostart copies the file's state into Prefs once, when it is constructed. After that, each
 * launchAtLoginChanged writes or removes the file through apply. m_syncing marks the preference
 * writes the class makes itself, so they are not carried back to the file.
 */
#include "app/tray/Autostart.h"

#include "platform/core/Logging.h"
#include "tracking/Prefs.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace app {

namespace {

// An argument that holds any of these characters is wrapped in double quotes by
// desktopExecArgument. Space and tab are on the list, so a path with blanks stays one argument.
bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The general escapes of a desktop entry string value.
QString escapeValue(const QString& text) {
    // This runs last, over the already quoted argument, so every backslash added for quoting is
    // doubled again here.
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString desktopExecArgument(const QString& argument) {
    QString arg = argument;
    // A lone % would start a field code.
    arg.replace(QLatin1Char('%'), QLatin1String("%%"));
    // An empty argument is quoted as well, so it still yields "" rather than disappearing from the
    // Exec line.
    const bool quote = arg.isEmpty() || std::any_of(arg.cbegin(), arg.cend(), isReserved);
    if (quote) {
        QString quoted;
        for (QChar c : arg) {
            // Inside the double quotes only these four characters take a backslash; the other
            // reserved characters are inert there.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        arg = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Example: the argument a b\c holds a space and a backslash, so it becomes "a b\\c" after
    // quoting, and escapeValue then turns it into "a b\\\\c".
    return escapeValue(arg);
}

QByteArray autostartEntry(const QString& program) {
    // The icon name is desktopFileName, the same name filePath gives the file itself.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Lumenrow\n"
                                        "Comment=Live AI model pricing & benchmarks in your panel\n"
                                        "Exec=%1\n"
                                        "Icon=%2\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(desktopExecArgument(program), desktopFileName);
    return text.toUtf8();
}

// Only keys inside the [Desktop Entry] group count. Any other group header stops the matching
// until that group starts again. Values are compared exactly after trimming, so Hidden=True is not
// matched. Empty content, or text without the group, gives true.
bool autostartEntryEnabled(const QByteArray& content) {
    bool inMainGroup = false;
    for (const QByteArray& raw : content.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

Autostart::Autostart(Prefs& prefs, QString directory, QString program, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_directory(std::move(directory))
    , m_program(std::move(program)) {
    m_syncing = true;
    // Start-up sync: a missing or unreadable file makes the preference false.
    m_prefs.setLaunchAtLogin(isEnabled());
    m_syncing = false;
    // The connection is made only after the first sync, so copying the file's state into the
    // preference does not write the file back.
    connect(&m_prefs, &Prefs::launchAtLoginChanged, this, &Autostart::preferenceChanged);
}

QString Autostart::filePath() const {
    return m_directory + QLatin1Char('/') + desktopFileName + QStringLiteral(".desktop");
}

bool Autostart::isEnabled() const {
    QFile file(filePath());
    // A file that cannot be opened counts as no entry, that is, disabled.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return autostartEntryEnabled(file.readAll());
}

bool Autostart::apply(bool enabled) {
    const QString path = filePath();
    if (!enabled) {
        // Removing an entry that does not exist counts as success, so disabling twice is not an
        // error.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        qCWarning(lcApp).noquote() << "Cannot remove the autostart entry" << path;
        return false;
    }
    // mkpath also succeeds when the directory already exists.
    if (!QDir().mkpath(m_directory)) {
        qCWarning(lcApp).noquote() << "Cannot create the autostart directory" << m_directory;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any older entry untouched.
    QSaveFile file(path);
    // flush() first: Qt 6.4's commit() would rename a file cut short by a full disk into place.
    if (!file.open(QIODevice::WriteOnly) || file.write(autostartEntry(m_program)) < 0 ||
        !file.flush() || !file.commit()) {
        qCWarning(lcApp).noquote()
            << "Cannot write the autostart entry" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

void Autostart::preferenceChanged() {
    // Set while this class writes the preference itself, so its own writes are not applied to the
    // file.
    if (m_syncing)
        return;
    if (apply(m_prefs.launchAtLogin()))
        return;
    // When apply failed, the preference is set back from what the file says. The guard keeps the
    // change signal this causes from calling apply again.
    m_syncing = true;
    m_prefs.setLaunchAtLogin(isEnabled());
    m_syncing = false;
}

} // namespace app
