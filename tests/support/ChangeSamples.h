#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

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

// The texts as a list, for the expected lines of a table row.
inline QStringList lines(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace samples
