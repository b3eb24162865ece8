#pragma once

#include "catalogue/changes/ChangeLog.h"
#include "platform/core/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// The change log written out for `pricelark --changes`: pure formatting of logged changes, in
// the order given (the log's, oldest first), except Atom, newest first.
namespace app {

enum class ChangeFormat { text, json, csv, atom };

// "text", "json", "csv", "atom".
std::optional<ChangeFormat> changeFormatNamed(const QString& name);

// The cutoff of `--since`: a period back from `now` ("24h", "7d", "2w": hours, days, weeks,
// a whole number from 1) or the start of a day in `zone` ("2026-11-01"). A failure names the
// text and what was expected.
platform::Decoded<QDateTime> parseSince(const QString& text, const QDateTime& now,
                                        const QTimeZone& zone);
// The changes first seen at or after `cutoff`.
QList<changes::LoggedChange> seenSince(const QList<changes::LoggedChange>& entries,
                                       const QDateTime& cutoff);

// Grouped by the pair of fetches between which they happened, times in `zone`:
//   Between 2026-08-18 09:00 and 2026-08-19 10:00
//     Claude Opus 4.1 (anthropic/claude-opus-4.1): Input $3.00 → $2.50 (−17 %)
// "No changes." when there are none.
QByteArray changesAsText(const QList<changes::LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone);

// {"changes": [{"seen", "previousFetch", "id", "name", "shortName", "kind", "key", "old",
// "new", "text"}]}: times in UTC ISO 8601 ("2026-08-19T10:00:00Z", previousFetch null when
// unknown), kind and key as the log names them (key null but for prices), old and new the
// catalogue's texts (prices in dollars per token or per unit; null when absent), text the line
// the view shows. Indented, one change per object.
QByteArray changesAsJson(const QList<changes::LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone);

// RFC 4180: a header row, then one record per change with the fields of the JSON export
// (seen, previous_fetch, id, name, short_name, kind, key, old, new, text), lines ending in
// CRLF as the RFC has them. A field with a comma, a quote or a line break is quoted, quotes
// doubled. Every field is data: one that starts with "=", "+", "-", "@", a tab or a carriage
// return, which a spreadsheet would read as a formula, gets a leading "'".
QByteArray changesAsCsv(const QList<changes::LoggedChange>& entries, const QDateTime& now,
                        const QTimeZone& zone);
// One CSV field as changesAsCsv writes it.
QString csvField(const QString& value);

// An Atom 1.0 feed of the newest `atomLimit` changes, newest first: each entry with an id that
// stays the same from one run to the next, the time first seen as its updated time, the short
// name and the change as its title, and the fetches it lies between in its content; a link to
// the model's page under `siteRoot` when that is given. The feed's updated time is that of its
// newest change (`now` when there is none).
inline constexpr qsizetype atomLimit = 50;
QByteArray changesAsAtom(const QList<changes::LoggedChange>& entries, const QDateTime& now,
                         const QTimeZone& zone, const QString& siteRoot = QString());

// The one of the above that `format` names.
QByteArray formatChanges(ChangeFormat format, const QList<changes::LoggedChange>& entries,
                         const QDateTime& now, const QTimeZone& zone,
                         const QString& siteRoot = QString());

} // namespace app
