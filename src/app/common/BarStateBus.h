#pragma once

#include "app/common/BarState.h"
#include "catalogue/store/ModelStore.h"

#include <QDBusArgument>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// What the running tray tells status bars over the session bus. Its Shell object (next to the
// application object, under the app's bus name) has these properties of the label on show:
//
//   Label      s        the panel label
//   Freshness  s        "live", "stale" or "offline"
//   Price      s        the price the label ends with; empty when it shows none
//   FetchedAt  s        when the data on show was fetched, ISO 8601 UTC; empty with none
//   LastError  s        why the last fetch failed; empty when it did not
//   TopModels  a(sss)   the top models by score: short name, price, input / output prices
//
// and announces each change of them with org.freedesktop.DBus.Properties.PropertiesChanged,
// once the whole change is in (a fetch changes the lists, the freshness and the label in turn).
namespace app::barbus {

inline const QString shellPath = QStringLiteral("/app/pricelark/Pricelark/Shell");
inline const QString shellInterface = QStringLiteral("app.pricelark.Pricelark.Shell");

// Calls `then` (through `context`) whenever what `store` tells a bar may have changed: its
// lists, its freshness, its last fetch or its last error. A fetch changes them one after the
// other, so callers gather the calls before they announce anything.
template <typename Then>
void whenBarDataChanges(ModelStore& store, const QObject* context, Then then) {
    for (const auto changed : {&ModelStore::modelsChanged, &ModelStore::freshnessChanged,
                               &ModelStore::lastFetchChanged, &ModelStore::lastErrorChanged})
        QObject::connect(&store, changed, context, then);
}

// Makes BarRow and its list known to QtDBus; call before either crosses the bus.
void registerTypes();

// A time as FetchedAt carries it: ISO 8601 UTC with milliseconds, or empty for none.
QString timeText(const QDateTime& time);

// The properties of `state`, by name.
QVariantMap properties(const BarState& state);
// Those whose values differ between `before` and `after`.
QVariantMap changedProperties(const BarState& before, const BarState& after);
// Takes in the properties of `changed` as GetAll or PropertiesChanged hand them over. Unknown
// names, and values of another type, are passed over.
void apply(BarState& state, const QVariantMap& changed);

} // namespace app::barbus

namespace app {
QDBusArgument& operator<<(QDBusArgument& argument, const BarRow& row);
const QDBusArgument& operator>>(const QDBusArgument& argument, BarRow& row);
} // namespace app

Q_DECLARE_METATYPE(app::BarRow)
