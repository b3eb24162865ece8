#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/wire/CatalogueWire.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace testenv {

// The records of the entries `ids` of a catalogue in tests/fixtures, as the store builds them
// for models without a curated entry (those added from the catalogue), in the order of `ids`.
// An id the file does not hold is a fault of the test.
inline QList<AIModel> fixtureModels(const QString& file, const QStringList& ids) {
    static QHash<QString, QList<ORModel>> decoded;
    if (!decoded.contains(file))
        decoded.insert(file, decodeCatalogue(fixture(file)).value());
    QList<AIModel> models;
    for (const QString& id : ids) {
        const QList<ORModel>& entries = decoded.value(file);
        const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                     [&](const ORModel& raw) { return raw.id == id; });
        if (it == entries.cend())
            qFatal("%s holds no %s", qPrintable(file), qPrintable(id));
        models.append(makeModel(*it, nullptr, false));
    }
    return models;
}

} // namespace testenv
