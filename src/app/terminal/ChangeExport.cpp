/*
 * Turns logged catalogue changes into text, JSON, CSV or an Atom feed, and reads the --since
 * argument that trims the list before any of them. JSON and CSV both build their rows from Fields,
 * so they carry the same ten values. Text groups the changes by the pair of fetches they lie
 * between, and Atom sorts newest first and keeps at most atomLimit. Each writer uses `now` to find
 * today's date in `zone`, which it passes to changeLine; Atom also uses `now` as the feed's time
 * when there are no changes.
 */
#include "app/terminal/ChangeExport.h"

#include "catalogue/models/AIModel.h"
#include "text/ChangeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>

namespace app {

namespace {

using changes::LoggedChange;

// Beyond a century back there is nothing in a log kept for half a year.
constexpr qint64 longestPeriodHours = 100LL * 366 * 24;

// An invalid time, such as an unknown previous fetch, becomes the empty string: an empty CSV
// field, and in the JSON a null instead.
QString utcText(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// Minutes only, in the reader's zone, for the text and Atom lines; the machine-readable exports
// use utcText.
QString localText(const QDateTime& time, const QTimeZone& zone) {
    return time.toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString modelLabel(const changes::Change& c) {
    return shortName(c.name) + QStringLiteral(" (") + c.modelId + QLatin1Char(')');
}

// A change with no earlier fetch gets "Seen" and a single time. changesAsText starts a new group
// whenever this text changes.
QString betweenText(const LoggedChange& e, const QTimeZone& zone) {
    if (!e.previousFetch.isValid())
        return QStringLiteral("Seen ") + localText(e.seen, zone);
    return QStringLiteral("Between ") + localText(e.previousFetch, zone) + QStringLiteral(" and ") +
           localText(e.seen, zone);
}

// The fields every export gives for a change, in the CSV's column order.
struct Fields {
    QString seen, previousFetch, id, name, shortName, kind, key, oldValue, newValue, text;
};

// Shared by the CSV and JSON exports, so a field added here belongs in both. Absent key, old or
// new values become empty strings; the JSON looks at the optionals themselves to write null.
Fields fieldsOf(const LoggedChange& e, QDate today) {
    const changes::Change& c = e.change;
    return {utcText(e.seen),
            utcText(e.previousFetch),
            c.modelId,
            c.name,
            shortName(c.name),
            changes::kindName(c.kind),
            c.key ? changes::priceKeyName(*c.key) : QString(),
            c.oldValue.value_or(QString()),
            c.newValue.value_or(QString()),
            changeLine(c, today)};
}

// Null where the value is absent, rather than the empty string fieldsOf leaves, so a JSON reader
// can tell no value from an empty one.
QJsonValue orNull(bool present, const QString& text) {
    return present ? QJsonValue(text) : QJsonValue();
}

// XML 1.0 has no place for most control characters, nor for unpaired surrogates; a catalogue
// string with one would make the whole feed unreadable.
QString xmlSafe(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A high surrogate followed by a low one is a valid character outside the basic plane, so
        // both halves are copied. The index skips the low half so it is not judged alone.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            safe.append(ch);
            safe.append(text.at(++i));
            continue;
        }
        const char16_t u = ch.unicode();
        // Tab, line feed, carriage return and everything from 0x20 up are kept, except lone
        // surrogates, U+FFFE and U+FFFF. Anything else becomes U+FFFD one for one, so "a", U+0001,
        // "b" comes out as "a", U+FFFD, "b".
        const bool allowed = (u >= 0x20 && !ch.isSurrogate() && u != 0xFFFE && u != 0xFFFF) ||
                             u == 0x09 || u == 0x0A || u == 0x0D;
        safe.append(allowed ? ch : QChar(QChar::ReplacementCharacter));
    }
    return safe;
}

QString entryId(const LoggedChange& e) {
    const changes::Change& c = e.change;
    // Built only from the time first seen in whole seconds, the model id, the kind and the price
    // key, so a rerun over the same log gives the same ids. Percent-encoding keeps "/" but turns
    // any ":" in the model id into %3A, so the colons stay separators.
    QString id = QStringLiteral("tag:pricelark.app,2026:change:") +
                 QString::number(e.seen.toSecsSinceEpoch()) + QLatin1Char(':') +
                 QString::fromLatin1(QUrl::toPercentEncoding(c.modelId, "/")) + QLatin1Char(':') +
                 changes::kindName(c.kind);
    if (c.key)
        id += QLatin1Char(':') + changes::priceKeyName(*c.key);
    return id;
}

} // namespace

// Exact and case-sensitive: "JSON" gives nullopt.
std::optional<ChangeFormat> changeFormatNamed(const QString& name) {
    if (name == QLatin1String("text"))
        return ChangeFormat::text;
    if (name == QLatin1String("json"))
        return ChangeFormat::json;
    if (name == QLatin1String("csv"))
        return ChangeFormat::csv;
    if (name == QLatin1String("atom"))
        return ChangeFormat::atom;
    return std::nullopt;
}

platform::Decoded<QDateTime> parseSince(const QString& text, const QDateTime& now,
                                        const QTimeZone& zone) {
    using Result = platform::Decoded<QDateTime>;
    if (text.isEmpty())
        return Result::failure(QStringLiteral(
            "--since needs a period such as 7d, 24h or 2w, or a date such as 2026-11-01."));
    static const QRegularExpression period(QStringLiteral("^([0-9]+)([a-zA-Z]*)$"));
    static const QRegularExpression dateLike(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString quoted = QStringLiteral("--since \"%1\": ").arg(text);
    // Text of the date's shape that QDate rejects, such as a 30th of February, fails here with its
    // own message rather than as a bad period.
    if (dateLike.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return Result::failure(quoted + QStringLiteral("there is no such date."));
        // Midnight at the start of that day in `zone`, returned in UTC.
        return QDateTime(date, QTime(0, 0), zone).toUTC();
    }
    const QRegularExpressionMatch match = period.match(text);
    if (!match.hasMatch())
        return Result::failure(quoted + QStringLiteral("expected a period such as 7d, 24h or "
                                                       "2w, or a date such as 2026-11-01."));
    // The unit is checked before the number, so "99999999999999999999x" reports the unit. The
    // pattern lets any letters through, so "7D" reaches the "no unit" message.
    const QString unit = match.captured(2);
    qint64 hoursPerUnit = 0;
    if (unit == QLatin1String("h"))
        hoursPerUnit = 1;
    else if (unit == QLatin1String("d"))
        hoursPerUnit = 24;
    else if (unit == QLatin1String("w"))
        hoursPerUnit = 24 * 7;
    else if (unit.isEmpty())
        return Result::failure(quoted + QStringLiteral("the number needs a unit: h (hours), d "
                                                       "(days) or w (weeks), as in 7d."));
    else
        return Result::failure(quoted + QStringLiteral("\"%1\" is no unit; use h (hours), d "
                                                       "(days) or w (weeks).")
                                            .arg(unit));
    bool ok = false;
    const qint64 count = match.captured(1).toLongLong(&ok);
    // A number too big for qint64 fails toLongLong and lands here too. The bound keeps count ×
    // hoursPerUnit within the century of hours, so the seconds below cannot overflow; for weeks it
    // is 878400 / 168 = 5228.
    if (!ok || count > longestPeriodHours / hoursPerUnit)
        return Result::failure(quoted + QStringLiteral("the period is too long."));
    // Checked after the length, and the pattern admits no sign, so only a zero such as "0d"
    // reaches this.
    if (count < 1)
        return Result::failure(quoted + QStringLiteral("the period must be 1 or more."));
    // "7d" gives 7 × 24 × 3600 = 604800 seconds back from now.
    return now.toUTC().addSecs(-count * hoursPerUnit * 3600);
}

QList<LoggedChange> seenSince(const QList<LoggedChange>& entries, const QDateTime& cutoff) {
    QList<LoggedChange> kept;
    // Keeps the log's order. The cutoff itself counts as inside, since the test is >=.
    std::copy_if(entries.cbegin(), entries.cend(), std::back_inserter(kept),
                 [&](const LoggedChange& e) { return e.seen >= cutoff; });
    return kept;
}

QByteArray changesAsText(const QList<LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone) {
    if (entries.isEmpty())
        return QByteArrayLiteral("No changes.\n");
    const QDate today = now.toTimeZone(zone).date();
    QString out;
    QString group;
    for (const LoggedChange& e : entries) {
        const QString between = betweenText(e, zone);
        // Only consecutive entries share a heading, so a pair of fetches that reappears after
        // another gets its heading again. Every group after the first is set off by a blank line.
        if (between != group) {
            out +=
                (group.isEmpty() ? QString() : QStringLiteral("\n")) + between + QLatin1Char('\n');
            group = between;
        }
        out += QStringLiteral("  ") + modelLabel(e.change) + QStringLiteral(": ") +
               changeLine(e.change, today) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

QByteArray changesAsJson(const QList<LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone) {
    const QDate today = now.toTimeZone(zone).date();
    QJsonArray array;
    for (const LoggedChange& e : entries) {
        const Fields f = fieldsOf(e, today);
        const changes::Change& c = e.change;
        array.append(QJsonObject{
            {QStringLiteral("seen"), f.seen},
            {QStringLiteral("previousFetch"), orNull(e.previousFetch.isValid(), f.previousFetch)},
            {QStringLiteral("id"), f.id},
            {QStringLiteral("name"), f.name},
            {QStringLiteral("shortName"), f.shortName},
            {QStringLiteral("kind"), f.kind},
            {QStringLiteral("key"), orNull(c.key.has_value(), f.key)},
            {QStringLiteral("old"), orNull(c.oldValue.has_value(), f.oldValue)},
            {QStringLiteral("new"), orNull(c.newValue.has_value(), f.newValue)},
            {QStringLiteral("text"), f.text}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("changes"), array}})
        .toJson(QJsonDocument::Indented);
}

QString csvField(const QString& value) {
    QString field = value;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // Checked before quoting, so the apostrophe ends up inside any quotes: "-5" becomes '-5. A
    // value starting with a carriage return gets the apostrophe and is then quoted, because it
    // contains one.
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    // Inner quotes are doubled and the whole field is wrapped: say "hi" is written as "say
    // ""hi""".
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
        field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QByteArray changesAsCsv(const QList<LoggedChange>& entries, const QDateTime& now,
                        const QTimeZone& zone) {
    const QDate today = now.toTimeZone(zone).date();
    const QString endOfRecord = QStringLiteral("\r\n");
    QString out = QStringLiteral("seen,previous_fetch,id,name,short_name,kind,key,old,new,text") +
                  endOfRecord;
    for (const LoggedChange& e : entries) {
        const Fields f = fieldsOf(e, today);
        const QStringList row{f.seen, f.previousFetch, f.id,       f.name,     f.shortName,
                              f.kind, f.key,           f.oldValue, f.newValue, f.text};
        QStringList cells;
        for (const QString& value : row)
            cells.append(csvField(value));
        out += cells.join(QLatin1Char(',')) + endOfRecord;
    }
    return out.toUtf8();
}

QByteArray changesAsAtom(const QList<LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone, const QString& siteRoot) {
    // A copy, so the caller's list keeps its order. The sort is stable, so changes with the same
    // seen time stay in log order, and the cut below keeps the newest atomLimit.
    QList<LoggedChange> newest = entries;
    // Newest first; of one fetch, the log's order.
    std::stable_sort(newest.begin(), newest.end(),
                     [](const LoggedChange& a, const LoggedChange& b) { return a.seen > b.seen; });
    if (newest.size() > atomLimit)
        newest.resize(atomLimit);
    const QDate today = now.toTimeZone(zone).date();

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2005/Atom"));
    xml.writeStartElement(QStringLiteral("feed"));
    xml.writeTextElement(QStringLiteral("id"), QStringLiteral("tag:pricelark.app,2026:changes"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Pricelark: catalogue changes"));
    // Taking the newest change's time keeps the feed's updated time the same between runs until a
    // new change arrives; only an empty feed takes `now`.
    xml.writeTextElement(QStringLiteral("updated"),
                         utcText(newest.isEmpty() ? now : newest.first().seen));
    xml.writeStartElement(QStringLiteral("author"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Pricelark"));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("Pricelark"));
    for (const LoggedChange& e : newest) {
        const changes::Change& c = e.change;
        xml.writeStartElement(QStringLiteral("entry"));
        xml.writeTextElement(QStringLiteral("id"), entryId(e));
        xml.writeTextElement(
            QStringLiteral("title"),
            xmlSafe(shortName(c.name) + QStringLiteral(": ") + changeLine(c, today)));
        xml.writeTextElement(QStringLiteral("updated"), utcText(e.seen));
        if (!siteRoot.isEmpty()) {
            xml.writeStartElement(QStringLiteral("link"));
            xml.writeAttribute(QStringLiteral("rel"), QStringLiteral("alternate"));
            // The model id is appended to the root as it stands, with no separator or encoding
            // added.
            xml.writeAttribute(QStringLiteral("href"), xmlSafe(siteRoot + c.modelId));
            xml.writeEndElement();
        }
        xml.writeStartElement(QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("text"));
        xml.writeCharacters(xmlSafe(betweenText(e, zone) + QStringLiteral(": ") + modelLabel(c) +
                                    QStringLiteral(", ") + changeLine(c, today)));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray formatChanges(ChangeFormat format, const QList<LoggedChange>& entries,
                         const QDateTime& now, const QTimeZone& zone, const QString& siteRoot) {
    switch (format) {
    case ChangeFormat::text:
        return changesAsText(entries, now, zone);
    case ChangeFormat::json:
        return changesAsJson(entries, now, zone);
    case ChangeFormat::csv:
        return changesAsCsv(entries, now, zone);
    case ChangeFormat::atom:
        return changesAsAtom(entries, now, zone, siteRoot);
    }
    // Reached only by a value outside the four enumerators; it gives empty output.
    return QByteArray();
}

} // namespace app
