/*
 * Runs the two export modes that print from files on disk. The first prints the change log, cut by
 * --since and written in the chosen format. The second prints the price history, gathered from
 * daily snapshots, the change log and the cached catalogue into JSON or CSV. Each returns an exit
 * code with either the output or an error message; none of the shown code writes anywhere itself.
 */
#include "app/terminal/ExportModes.h"

#include "app/terminal/ChangeExport.h"
#include "app/terminal/HistoryExport.h"
#include "catalogue/changes/ChangeLog.h"
#include "catalogue/store/CatalogueCache.h"
#include "catalogue/wire/CatalogueWire.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace app {

namespace {

// A failure has empty output, and its message, given a fixed prefix and a closing newline, goes in
// the error text.
PrintResult failure(int exitCode, const QString& why) {
    return {exitCode, {}, (QStringLiteral("pricelark: ") + why + QLatin1Char('\n')).toUtf8()};
}

// The history file as the tray wrote it: empty when there is none.
platform::Decoded<QList<PriceSnapshot>> readHistory(const QString& path) {
    using Result = platform::Decoded<QList<PriceSnapshot>>;
    // A missing file gives an empty history rather than a failure. A file that exists but will not
    // open fails with the file's error string.
    if (!QFileInfo::exists(path))
        return QList<PriceSnapshot>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(file.errorString());
    return history::decodeHistory(file.readAll());
}

// The input and output prices of every model of the cached catalogue of `address`; none
// without one (it is derived data, and only fills what the log does not say).
QHash<QString, changes::CurrentPrices> currentPrices(const QString& cachePath,
                                                     const QUrl& address) {
    QHash<QString, changes::CurrentPrices> prices;
    // No cache for this address, or a cache that does not decode, leaves the hash empty; the
    // failure's message is never looked at.
    const std::optional<CachedCatalogue> cached = CatalogueCache(cachePath).loadFor(address);
    const auto decoded = cached ? decodeCatalogue(cached->body)
                                : platform::Decoded<QList<ORModel>>::failure(QString());
    if (!decoded)
        return prices;
    // If the catalogue lists an id twice, the first entry wins. A model without pricing gets
    // default-constructed prices.
    for (const ORModel& entry : decoded.value())
        if (!prices.contains(entry.id))
            prices.insert(entry.id, entry.pricing
                                        ? changes::CurrentPrices{entry.pricing->prompt,
                                                                 entry.pricing->completion}
                                        : changes::CurrentPrices{});
    return prices;
}

} // namespace

PrintResult runChangesMode(const Options& options, const QString& logPath, const QDateTime& now,
                           const QTimeZone& zone) {
    std::optional<QDateTime> cutoff;
    // --since is parsed before the log is read, so a bad argument fails with exit code 2 even when
    // the log is unreadable; an unreadable log gives 1.
    if (options.since) {
        const auto since = parseSince(*options.since, now, zone);
        if (!since)
            return failure(2, since.error());
        cutoff = since.value();
    }
    const auto log = ChangeLog::read(logPath);
    if (!log)
        return failure(1, log.error());
    const QList<changes::LoggedChange> shown =
        cutoff ? seenSince(log.value(), *cutoff) : log.value();
    // Any format name other than the four falls back to text.
    const ChangeFormat format =
        changeFormatNamed(options.exportFormat).value_or(ChangeFormat::text);
    return {0, formatChanges(format, shown, now, zone, options.endpoints.siteRoot), {}};
}

PrintResult runHistoryMode(const Options& options, const QString& historyPath,
                           const QString& logPath, const QString& cachePath,
                           const QTimeZone& zone) {
    const auto snapshots = readHistory(historyPath);
    if (!snapshots)
        return failure(1, QStringLiteral("the price history %1 cannot be read: %2")
                              .arg(historyPath, snapshots.error()));
    // The log is read only for models without daily prices: a log that cannot be read does
    // not keep the daily history of a model from being printed.
    const bool daysOnly =
        !options.historyId.isEmpty() &&
        std::any_of(snapshots.value().cbegin(), snapshots.value().cend(),
                    [&](const PriceSnapshot& s) { return s.modelId == options.historyId; });
    const auto log =
        daysOnly ? platform::Decoded(QList<changes::LoggedChange>()) : ChangeLog::read(logPath);
    if (!log)
        return failure(1, log.error());
    const QList<ModelHistory> models =
        gatherHistory(options.historyId, snapshots.value(), log.value(),
                      daysOnly ? QHash<QString, changes::CurrentPrices>()
                               : currentPrices(cachePath, options.endpoints.catalogue));
    // An empty result is an error only for a named model; with no model named, nothing known
    // prints an empty export.
    if (models.isEmpty() && !options.historyId.isEmpty())
        return failure(1, QStringLiteral("no prices known for %1: it is not in the price "
                                         "history, the change log or the cached catalogue")
                              .arg(options.historyId));
    // Any format but "json", text included, gives CSV.
    const QByteArray out = options.exportFormat == QLatin1String("json")
                               ? historyAsJson(models, zone)
                               : historyAsCsv(models, zone);
    return {0, out, {}};
}

} // namespace app
