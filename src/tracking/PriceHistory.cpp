/*
 * Encodes and decodes the history file and keeps PriceHistory's list of daily snapshots. The
 * constructor loads the file once; a read or parse failure records m_brokenReason and leaves the
 * list empty. record() adds at most one snapshot per model for the current local day, trims what
 * falls outside the retention window, signals, and calls save(). save() first moves a broken file
 * aside and then rewrites the whole file through QSaveFile. recent() and recentPrices() filter one
 * model's snapshots from a cutoff day onward and sort them by date for the sparkline.
 */
#include "tracking/PriceHistory.h"

#include "platform/core/BrokenFile.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace history {

namespace {
// Used by both decodeHistory and encodeHistory, so the two always agree on the field names.
const QString modelIdKey = QStringLiteral("modelId");
const QString dateKey = QStringLiteral("date");
const QString inputPriceKey = QStringLiteral("inputPrice");
const QString outputPriceKey = QStringLiteral("outputPrice");
const QString blendedPriceKey = QStringLiteral("blendedPrice");
} // namespace

// Milliseconds are dropped, so 23:00:00.750 is written as "23:00:00Z".
QString formatDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseDate(const QString& text) {
    // Static so that the pattern is compiled once; the anchors refuse fractions and trailing text.
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                       "(?:Z|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto field = [&](int i) { return m.capturedView(i).toInt(); };
    // The pattern admits month 13 or hour 24, which give invalid QDate and QTime values and are
    // refused here.
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.hasCaptured(7)) {
        const int hours = field(8);
        const int minutes = field(9);
        // The pattern allows "+99:99", so offsets beyond 23:59 are refused here.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "+01:00" gives 3600 seconds, and subtracting it turns 00:00:00+01:00 into 23:00:00Z of
        // the previous day.
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.capturedView(7) == u"-" ? -1 : 1);
    }
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    // An offset can carry the first or last day of the four-digit years out of them, and
    // such a date could not be written back.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return utc;
}

platform::Decoded<QList<PriceSnapshot>> decodeHistory(const QByteArray& json) {
    return platform::decodeObjectArray<PriceSnapshot>(
        json, QStringLiteral("history"),
        [](const QJsonObject& object, const QString& path,
           platform::JsonReader& reader) -> std::optional<PriceSnapshot> {
            PriceSnapshot s;
            QString dateText;
            // Any missing or mistyped field yields nothing for this element, which according to
            // the declaration's contract fails the whole file.
            if (!reader.string(object, modelIdKey, path, s.modelId) ||
                !reader.string(object, dateKey, path, dateText) ||
                !reader.number(object, inputPriceKey, path, s.inputPrice) ||
                !reader.number(object, outputPriceKey, path, s.outputPrice) ||
                !reader.number(object, blendedPriceKey, path, s.blendedPrice))
                return std::nullopt;
            const std::optional<QDateTime> date = parseDate(dateText);
            if (!date) {
                reader.fail(platform::jsonPath(path, dateKey),
                            QStringLiteral("an ISO 8601 date-time without fractions"));
                return std::nullopt;
            }
            // Checked so that every loaded snapshot can be written back by encodeHistory.
            if (!std::isfinite(s.inputPrice) || !std::isfinite(s.outputPrice) ||
                !std::isfinite(s.blendedPrice)) {
                reader.fail(path, QStringLiteral("finite prices"));
                return std::nullopt;
            }
            // Kept as parsed, in UTC; the date is not moved to the start of a day.
            s.date = *date;
            return s;
        });
}

QByteArray encodeHistory(const QList<PriceSnapshot>& snapshots) {
    QJsonArray array;
    for (const PriceSnapshot& s : snapshots) {
        array.append(QJsonObject{
            {modelIdKey, s.modelId},
            {dateKey, formatDate(s.date)},
            {inputPriceKey, s.inputPrice},
            {outputPriceKey, s.outputPrice},
            {blendedPriceKey, s.blendedPrice},
        });
    }
    return platform::toStoredJson(QJsonDocument(array));
}

QDateTime startOfLocalDay(QDate day) {
    // Converted to UTC so that it compares directly with the snapshot dates, which are held in
    // UTC.
    return day.startOfDay(Qt::LocalTime).toUTC();
}

} // namespace history

PriceHistory::PriceHistory(QString filePath, platform::Clock clock, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_clock(std::move(clock)) {
    // Loading happens here, so shared() reads the file on its first use and never again.
    load();
}

PriceHistory& PriceHistory::shared() {
    static PriceHistory history(platform::historyFilePath());
    return history;
}

QDate PriceHistory::today() const {
    // Taken from the injected clock, so the local day can be fixed in tests.
    return m_clock().toLocalTime().date();
}

void PriceHistory::load() {
    const QFileInfo info(m_filePath);
    // A missing file is an empty history and not a broken one, so the first save writes it
    // directly.
    if (!info.exists())
        return;
    if (info.isDir()) {
        m_brokenReason = QStringLiteral("it is a directory");
        return;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_brokenReason = file.errorString();
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll can stop short on a read error, so the device error is checked rather than trusting
    // the bytes.
    if (file.error() != QFileDevice::NoError) {
        m_brokenReason = file.errorString();
        return;
    }
    auto decoded = history::decodeHistory(bytes);
    if (!decoded) {
        m_brokenReason = decoded.error();
        return;
    }
    // Kept in file order without sorting, which is why recent() sorts.
    m_snapshots = std::move(decoded).value();
}

void PriceHistory::record(const QList<AIModel>& models) {
    // Days are calendar days in the user's zone: a day across a daylight-saving change is
    // 23 or 25 hours long and still one day.
    const QDate day = today();
    const QDateTime start = history::startOfLocalDay(day);
    const QDateTime end = history::startOfLocalDay(day.addDays(1));
    QSet<QString> recorded;
    // A half-open range [start, end) of today's local day, so a snapshot dated at the next
    // midnight belongs to tomorrow.
    for (const PriceSnapshot& s : m_snapshots) {
        if (s.date >= start && s.date < end)
            recorded.insert(s.modelId);
    }
    QList<PriceSnapshot> added;
    for (const AIModel& m : models) {
        // A variable price has no number to chart. A model priced by the time of day is
        // recorded at its fixed basis, so that its chart does not move with the hour of the
        // day's first fetch.
        const PriceSnapshot s{m.id, start, m.basisInputPrice(), m.basisOutputPrice(),
                              m.basisBlendedPrice()};
        // A price out of the finite range could not be written as JSON.
        if (recorded.contains(m.id) || m.variablePrice || !std::isfinite(s.inputPrice) ||
            !std::isfinite(s.outputPrice) || !std::isfinite(s.blendedPrice))
            continue;
        // Marking the id here makes a model listed twice count only once.
        recorded.insert(m.id);
        added.append(s);
    }
    // With nothing added there is no trimming, no signal and no write, so old snapshots are
    // dropped only on a day that records something.
    if (added.isEmpty())
        return;
    m_snapshots.append(added);
    // With retentionDays 180, a snapshot from 181 days ago is dropped and one from exactly 180
    // days ago is kept.
    const QDateTime cutoff = history::startOfLocalDay(day.addDays(-retentionDays));
    m_snapshots.removeIf([&](const PriceSnapshot& s) { return s.date < cutoff; });
    emit snapshotsChanged();
    save();
}

QList<PriceSnapshot> PriceHistory::recent(const QString& modelId, int days) const {
    // With days 30 the cutoff is the start of the day 30 days ago, so up to 31 daily points come
    // back, today included.
    const QDateTime cutoff = history::startOfLocalDay(today().addDays(-qint64(days)));
    QList<PriceSnapshot> list;
    for (const PriceSnapshot& s : m_snapshots) {
        if (s.modelId == modelId && s.date >= cutoff)
            list.append(s);
    }
    // A stable sort keeps file order among snapshots that share a date.
    std::stable_sort(list.begin(), list.end(), [](const PriceSnapshot& a, const PriceSnapshot& b) {
        return a.date < b.date;
    });
    return list;
}

QVariantList PriceHistory::recentPrices(const QString& modelId, int days) const {
    QVariantList prices;
    for (const PriceSnapshot& s : recent(modelId, days))
        prices.append(s.blendedPrice);
    return prices;
}

bool PriceHistory::moveBrokenFileAside() {
    const QFileInfo info(m_filePath);
    // exists() follows links, so a dangling symlink reports false yet is still in the way; it is
    // moved aside like a file.
    if (!info.exists() && !info.isSymLink()) {
        // Gone meanwhile: nothing left to protect.
        m_brokenReason.clear();
        return true;
    }
    // Given the current time from the clock; nothing comes back when the move fails.
    const std::optional<QString> target = platform::moveBrokenFileAside(m_filePath, m_clock());
    if (!target) {
        qCWarning(lcHistory).noquote()
            << QStringLiteral("Price history %1 could not be read (%2) nor moved aside; left "
                              "as it is, new prices are kept in memory only")
                   .arg(m_filePath, m_brokenReason);
        // Returning false makes save() skip the write, so the unreadable file is never
        // overwritten, and m_brokenReason stays set so the next save tries the move again.
        return false;
    }
    qCWarning(lcHistory).noquote()
        << QStringLiteral("Price history %1 could not be read (%2); moved it to %3 and started "
                          "a new one")
               .arg(m_filePath, m_brokenReason, *target);
    m_brokenReason.clear();
    return true;
}

void PriceHistory::save() {
    // The broken file has to be out of the way first, because writing would replace data that
    // could not be read.
    if (!m_brokenReason.isEmpty() && !moveBrokenFileAside())
        return;
    const QByteArray bytes = history::encodeHistory(m_snapshots);
    // Creates the parent directories for a first save; if that fails, the open below fails and the
    // warning reports it.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes a temporary file next to the target and renames it into place on
    // commit; on any failure the temporary file is discarded and the old file stays. The
    // explicit flush matters: Qt 6.4's commit() ignores a write that fails while it flushes
    // (a full disk) and would rename a truncated file into place.
    QSaveFile file(m_filePath);
    // On failure the snapshots stay in memory and are written again by the next recording that
    // adds any.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        qCWarning(lcHistory).noquote()
            << QStringLiteral("Could not write the price history to %1 (%2); keeping it in memory")
                   .arg(m_filePath, file.errorString());
}
