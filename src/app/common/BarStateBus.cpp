/*
 * Converts the bar's state to and from the property map the Shell object exposes on D-Bus, and
 * marshals the top-model rows as the a(sss) structure. properties builds the full map of six
 * entries. changedProperties keeps only the entries whose values differ from an earlier state.
 * apply reads such a map back into a BarState, taking only known keys that carry the expected
 * value type. registerTypes must run before a BarRow or its list is marshalled.
 */
#include "app/common/BarStateBus.h"

#include <QDBusMetaType>

namespace app {

// The three strings are written in this order and operator>> reads them in the same order, so both
// operators must change together to keep the a(sss) signature.
QDBusArgument& operator<<(QDBusArgument& argument, const BarRow& row) {
    argument.beginStructure();
    argument << row.name << row.price << row.prices;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, BarRow& row) {
    argument.beginStructure();
    argument >> row.name >> row.price >> row.prices;
    argument.endStructure();
    return argument;
}

} // namespace app

namespace app::barbus {

namespace {

const QString labelKey = QStringLiteral("Label");
const QString freshnessKey = QStringLiteral("Freshness");
const QString priceKey = QStringLiteral("Price");
const QString fetchedAtKey = QStringLiteral("FetchedAt");
const QString lastErrorKey = QStringLiteral("LastError");
const QString topModelsKey = QStringLiteral("TopModels");

// A list of rows arrives still marshalled from the bus, or as it is from this process.
std::optional<QList<BarRow>> rowsOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QList<BarRow>>())
        return value.value<QList<BarRow>>();
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    // A bus value of any other shape, such as an array of differently typed structures, is refused
    // rather than cast.
    if (argument.currentSignature() != QLatin1String("a(sss)"))
        return std::nullopt;
    return qdbus_cast<QList<BarRow>>(argument);
}

} // namespace

void registerTypes() {
    qDBusRegisterMetaType<BarRow>();
    qDBusRegisterMetaType<QList<BarRow>>();
}

QString timeText(const QDateTime& time) {
    // An invalid time gives an empty string, and apply's QDateTime::fromString turns that empty
    // string back into an invalid QDateTime.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QVariantMap properties(const BarState& state) {
    return {
        {labelKey, state.label},     {freshnessKey, freshnessName(state.freshness)},
        {priceKey, state.price},     {fetchedAtKey, timeText(state.fetchedAt)},
        {lastErrorKey, state.error}, {topModelsKey, QVariant::fromValue(state.top)},
    };
}

QVariantMap changedProperties(const BarState& before, const BarState& after) {
    QVariantMap changed = properties(after);
    const QVariantMap previous = properties(before);
    // Both maps come from properties, so they hold the same six keys and each entry of `after` has
    // a counterpart. erase returns the following iterator, so only a kept entry is advanced
    // explicitly.
    for (auto it = changed.begin(); it != changed.end();)
        it = previous.value(it.key()) == it.value() ? changed.erase(it) : std::next(it);
    return changed;
}

void apply(BarState& state, const QVariantMap& changed) {
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QVariant& value = it.value();
        // Every key except TopModels must hold a QString; a value of another type under those keys
        // is skipped, and the state keeps its old value.
        const bool text = value.metaType() == QMetaType::fromType<QString>();
        if (it.key() == labelKey && text) {
            state.label = value.toString();
        } else if (it.key() == freshnessKey && text) {
            // An unrecognised freshness name leaves the current freshness unchanged.
            if (const auto freshness = freshnessNamed(value.toString()))
                state.freshness = *freshness;
        } else if (it.key() == priceKey && text) {
            state.price = value.toString();
        } else if (it.key() == fetchedAtKey && text) {
            state.fetchedAt = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        } else if (it.key() == lastErrorKey && text) {
            state.error = value.toString();
        } else if (it.key() == topModelsKey) {
            if (auto rows = rowsOf(value))
                state.top = std::move(*rows);
        }
    }
}

} // namespace app::barbus
