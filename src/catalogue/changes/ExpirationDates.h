#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace changes {

// The `expiration_date` texts of a catalogue body ("2026-12-31"), by entry id (the first of
// duplicates), for the entries that have one as a string. The catalogue decoders do not keep
// this key, so the change log reads it from the body on its own; anything of another shape
// is passed over, and a body that is no catalogue gives none. A body that never mentions the
// key is not parsed at all.
QHash<QString, QString> readExpirationDates(const QByteArray& body);

} // namespace changes
