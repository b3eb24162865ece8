#pragma once

#include "catalogue/models/AIModel.h"
#include "platform/core/Clock.h"
#include "platform/core/Json.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

// One daily price observation of one model. `date` is the start of the local day on which it
// was recorded, held in UTC. Prices are US dollars per million tokens.
struct PriceSnapshot {
    QString modelId;
    QDateTime date;
    double inputPrice = 0;
    double outputPrice = 0;
    double blendedPrice = 0;

    friend bool operator==(const PriceSnapshot&, const PriceSnapshot&) = default;
};

namespace history {

// "2026-03-01T23:00:00Z": whole seconds, UTC.
QString formatDate(const QDateTime& date);
// The same form, or an offset instead of "Z" ("2026-03-02T00:00:00+01:00"). Fractional
// seconds, a missing zone and anything else give nothing.
std::optional<QDateTime> parseDate(const QString& text);

// The history file: a JSON array of {"modelId", "date", "inputPrice", "outputPrice",
// "blendedPrice"}. All five keys are required, unknown keys are ignored, and one bad element
// fails the whole file.
platform::Decoded<QList<PriceSnapshot>> decodeHistory(const QByteArray& json);
// Compact JSON, without indentation.
QByteArray encodeHistory(const QList<PriceSnapshot>& snapshots);

// Local midnight of `day`, in UTC (the first moment of the day where midnight is skipped).
QDateTime startOfLocalDay(QDate day);

} // namespace history

// The daily record of the curated models' prices: at most one snapshot per model per local
// day, kept for 180 days, in a JSON file read once at creation and rewritten whole (atomically)
// whenever a recording adds snapshots. Feeds the sparklines of the model rows.
//
// A file that cannot be read is left alone while the history runs empty; before the first
// write it is moved aside ("history.json.broken-20261212T130500") rather than overwritten. A
// failed write keeps the history in memory and the previous file in place.
class PriceHistory : public QObject {
    Q_OBJECT
    // How many snapshots are held. Its change signal fires on every change of the history,
    // so a QML binding that reads it re-evaluates recentPrices() when it should.
    Q_PROPERTY(int count READ count NOTIFY snapshotsChanged)

public:
    // Calendar days kept before today, and the days a model row plots.
    static constexpr int retentionDays = 180;
    static constexpr int sparklineDays = 30;

    // Reads the file at `filePath` (a missing file is an empty history).
    explicit PriceHistory(QString filePath, platform::Clock clock = platform::systemClock(),
                          QObject* parent = nullptr);

    // The history in ~/.local/share/Pricelark/history.json; created on first use.
    static PriceHistory& shared();

    const QString& filePath() const { return m_filePath; }
    // Every snapshot, oldest recording first.
    const QList<PriceSnapshot>& snapshots() const { return m_snapshots; }
    int count() const { return int(m_snapshots.size()); }

    // Records today's prices of each model that has none yet today (the first fetch of a day
    // fixes that day's prices; a model listed twice counts once), drops what is older than
    // the retention, and writes the file when something was added. The prices recorded are
    // the model's basis prices; a model with a variable price is not recorded.
    void record(const QList<AIModel>& models);

    // The snapshots of `modelId` dated on or after the start of the local day `days` days
    // before today, oldest first.
    QList<PriceSnapshot> recent(const QString& modelId, int days) const;
    // Their blended prices, for the sparkline. A binding follows the history when it reads
    // `count` too: `PriceHistory.count, PriceHistory.recentPrices(id, 30)`.
    Q_INVOKABLE QVariantList recentPrices(const QString& modelId, int days) const;

signals:
    void snapshotsChanged();

private:
    void load();
    void save();
    bool moveBrokenFileAside();
    QDate today() const;

    QString m_filePath;
    platform::Clock m_clock;
    QList<PriceSnapshot> m_snapshots;
    // Why the file at m_filePath could not be read; empty when it was fine or missing. It is
    // moved aside before anything is written there.
    QString m_brokenReason;
};
