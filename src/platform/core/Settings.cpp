#include "platform/core/Settings.h"

#include "platform/core/Logging.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QHash>

#include <optional>

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {

bool hardLink(const QString& from, const QString& to) {
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QHash<QString, QVariant> contents(const QSettings& settings) {
    QHash<QString, QVariant> values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

// Whether `read`, a value read back from the INI file, is `wanted`: numbers and booleans come
// back as text, a list of one as its element, an empty list as no value at all.
bool sameValue(const QVariant& wanted, const QVariant& read) {
    const auto nothing = [](const QVariant& v) {
        return !v.isValid() || (v.typeId() == QMetaType::QStringList && v.toStringList().isEmpty());
    };
    const auto text = [](const QVariant& v) -> std::optional<QString> {
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QChar(0x1f));
        if (v.canConvert<QString>())
            return v.toString();
        return std::nullopt;
    };
    if (wanted == read || (nothing(wanted) && nothing(read)))
        return true;
    const std::optional<QString> a = text(wanted);
    return a && a == text(read);
}

// Whether the file at `path` holds exactly `wanted`, read from the disk. Qt keeps one
// in-memory copy of a file per path, so the file is read under a second name. Nothing is
// known (nullopt) when that name cannot be made.
std::optional<bool> fileHolds(const QString& path, const QHash<QString, QVariant>& wanted) {
    static int serial = 0;
    const QString alias = path + QStringLiteral(".check-%1").arg(++serial);
    if (!hardLink(path, alias))
        return wanted.isEmpty() && !QFile::exists(path) ? std::optional(true) : std::nullopt;
    bool same = true;
    {
        const QSettings onDisk(alias, QSettings::IniFormat);
        const QStringList keys = onDisk.allKeys();
        same = onDisk.status() == QSettings::NoError && keys.size() == wanted.size();
        for (const QString& key : keys)
            same = same && wanted.contains(key) && sameValue(wanted.value(key), onDisk.value(key));
    }
    QFile::remove(alias);
    return same;
}

} // namespace

SafeSettings::SafeSettings(const QString& organization, const QString& application,
                           std::chrono::milliseconds retryInterval)
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application) {
    setUpRetry(retryInterval);
}

SafeSettings::SafeSettings(const QString& path, std::chrono::milliseconds retryInterval)
    : QSettings(path, QSettings::IniFormat) {
    setUpRetry(retryInterval);
}

SafeSettings::~SafeSettings() {
    // QSettings would write pending changes on its own here, unchecked. A change whose
    // write request is still queued is written now too.
    m_closing = true;
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
    if (m_unsaved)
        save();
}

void SafeSettings::setUpRetry(std::chrono::milliseconds interval) {
    m_retry.setInterval(interval);
    m_retry.setSingleShot(true);
    m_retry.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_retry, &QTimer::timeout, this, &SafeSettings::save);
}

bool SafeSettings::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest) {
        m_unsaved = true;
        // After a refused write the retry timer writes next, not every turn of the event loop.
        if (!m_retry.isActive() && !m_closing)
            save();
        return true;
    }
    return QSettings::event(event);
}

bool SafeSettings::save() {
    m_retry.stop();
    const QString path = fileName();
    const QString previous = path + QStringLiteral(".previous");
    // Costs no space on the disk: the old contents stay reachable under a second name.
    QFile::remove(previous);
    const bool kept = hardLink(path, previous);

    const QHash<QString, QVariant> values = contents(*this);
    sync();
    // Qt's status() reports the first error for good, so the file itself is the judge.
    if (fileHolds(path, values).value_or(status() == QSettings::NoError)) {
        if (kept)
            QFile::remove(previous);
        if (m_failing)
            qCInfo(lcSettings).noquote() << "The settings are saved to" << path << "again";
        m_failing = false;
        m_unsaved = false;
        return true;
    }

    if (kept) {
        // When Qt noticed the failure itself the file was never replaced: both names are the
        // same file then, and rename() leaves them both.
        ::rename(QFile::encodeName(previous).constData(), QFile::encodeName(path).constData());
        QFile::remove(previous);
    }
    if (!m_failing) {
        QString message = QStringLiteral("Could not write the settings to ") + path;
        if (kept)
            message += QStringLiteral("; it keeps its previous contents");
        if (!m_closing)
            message += QStringLiteral("; the changes are written again later");
        qCWarning(lcSettings).noquote() << message;
    }
    m_failing = true;
    if (m_closing)
        return false; // set again now, they would reach the disk unchecked as QSettings ends
    // Qt rereads the restored file at the next write; set again, the values in memory go
    // with it.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setValue(it.key(), it.value());
    m_retry.start();
    return false;
}

QSettings& appSettings() {
    // On Linux the native format is the INI format, stored as .conf.
    static SafeSettings settings(QStringLiteral("Pricelark"), QStringLiteral("Pricelark"));
    return settings;
}

std::unique_ptr<QSettings> settingsAt(const QString& path) {
    return std::make_unique<SafeSettings>(path);
}

} // namespace platform
