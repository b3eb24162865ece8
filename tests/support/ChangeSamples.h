#pragma once

#include <QDateTime>
#include <QString>

#include <cstdlib>

// What the tests of the change log and its exports share.
namespace samples {

// "2026-08-19T10:00:00Z" (or with an offset) as a UTC time; the test stops at a typo.
inline QDateTime utcTime(const char* iso) {
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    if (!time.isValid())
        qFatal("bad time in test: %s", iso);
    return time.toUTC();
}

} // namespace samples
