#include "app/terminal/PrintMode.h"

#include "app/terminal/BarFormats.h"
#include "app/terminal/ReadOnlyStores.h"
#include "platform/core/Format.h"
#include "text/CatalogueSearch.h"
#include "text/PriceText.h"
#include "text/ViewText.h"
#include "tracking/WorkloadSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {

namespace {

// A model's fields with its effective price on `prices` (null without a workload, or where it
// is no number) and what that price left out or assumed.
QJsonObject modelWithPrice(const AIModel& m, const ui::PriceBasis& prices) {
    // The effective price stays null without a workload, or when effectivePrice yields no
    // per-million figure.
    QJsonObject object = modelToJson(m);
    QJsonValue price(QJsonValue::Null);
    QJsonArray notes;
    if (prices.workload) {
        const catalogue::EffectivePrice effective =
            catalogue::effectivePrice(m, *prices.workload, prices.now);
        if (effective.perMillion)
            price = *effective.perMillion;
        // The table fixes the order of the notes, so the same flags always print in the same
        // order.
        const std::pair<bool, const char*> flags[] = {
            {effective.noCachePrice, "noCachePrice"},
            {effective.noCacheWritePrice, "noCacheWritePrice"},
            {effective.chargesPerCall, "chargesPerCall"},
            {effective.exceedsContext, "exceedsContext"},
        };
        for (const auto& [set, name] : flags)
            if (set)
                notes.append(QLatin1String(name));
    }
    object.insert(QStringLiteral("effectivePrice"), price);
    object.insert(QStringLiteral("effectiveNotes"), notes);
    return object;
}

QJsonValue workloadToJson(const std::optional<catalogue::Workload>& workload) {
    if (!workload)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{
        {QStringLiteral("inputTokens"), workload->inputTokens},
        {QStringLiteral("outputTokens"), workload->outputTokens},
        {QStringLiteral("cachedPercent"), workload->cachedPercent},
        {QStringLiteral("writtenPercent"), workload->writtenPercent},
        {QStringLiteral("cacheLifetime"), WorkloadSettings::lifetimeName(workload->cacheLifetime)},
        {QStringLiteral("text"), catalogue::workloadText(*workload)},
    };
}

QJsonArray toJsonArray(const QList<AIModel>& models, const ui::PriceBasis& prices) {
    QJsonArray array;
    for (const AIModel& m : models)
        array.append(modelWithPrice(m, prices));
    return array;
}

// The models of a search, each saying whether it is one of the list's.
QJsonArray searchedToJson(const PrintData& data) {
    QJsonArray array;
    // Both lists are walked through pointers, so comparing the pointer with &data.models tells a
    // list model from a catalogue match.
    for (const QList<AIModel>* part : {&data.models, &data.catalogueMatches}) {
        for (const AIModel& m : *part) {
            QJsonObject object = modelWithPrice(m, data.prices);
            object.insert(QStringLiteral("curated"), part == &data.models);
            array.append(object);
        }
    }
    return array;
}

// The popover's search over the whole list (no filter, in list order), then the catalogue.
void applySearch(PrintData& data, const ModelStore::Catalogue& catalogue, const QString& text) {
    const QString query = ui::searchQuery(text);
    QList<AIModel> listed;
    // Holds the id of every listed model, matched or not, and is handed to catalogueSection so the
    // catalogue part can tell which entries are already on the list.
    QSet<QString> listedIds;
    for (const AIModel& m : std::as_const(data.models)) {
        listedIds.insert(m.id);
        if (ui::matchesSearch(m, query))
            listed.append(m);
    }
    for (const AIModel* m :
         ui::catalogueSection(ui::CatalogueIndex(catalogue), query, ui::SortKey::score, listedIds))
        data.catalogueMatches.append(*m);
    // The list is replaced only after the loop, because the loop reads data.models; new models are
    // cleared since a search prints none.
    data.models = std::move(listed);
    data.newModels.clear();
    data.searched = true;
}

// The row's price column as text: the large price, then input / output aligned on the slash,
// or what the row says instead ("per image").
QString priceColumns(const ui::RowPrice& price) {
    // A positive width right-aligns and a negative one left-aligns. Both branches fill 29
    // characters (8 + 2 + 19, and 8 + 2 + 8 + 3 + 8), so the context column lines up whether or
    // not a row has an input / output pair.
    if (price.input.isEmpty())
        return QStringLiteral("%1  %2").arg(price.large, 8).arg(price.line, -19);
    return QStringLiteral("%1  %2 / %3")
        .arg(price.large, 8)
        .arg(price.input, 8)
        .arg(price.output, -8);
}

// No context gives a dash. Otherwise 1 500 000 becomes "1.5M" with one decimal, 128 000 becomes
// "128k", and 1 999 becomes "1k" because the division is integral; below 1000 the number is
// written as it is.
QString contextText(const std::optional<qint64>& context) {
    if (!context)
        return QStringLiteral("—");
    if (*context >= 1'000'000)
        return platform::fixed(double(*context) / 1e6, 1) + QLatin1Char('M');
    if (*context >= 1000)
        return QStringLiteral("%1k").arg(*context / 1000);
    return QString::number(*context);
}

} // namespace

QByteArray printAsJson(const PrintData& data) {
    QJsonObject root{
        {QStringLiteral("label"), data.label},
        {QStringLiteral("models"),
         data.searched ? searchedToJson(data) : toJsonArray(data.models, data.prices)},
        {QStringLiteral("fresh"), freshnessName(data.freshness)},
        {QStringLiteral("fetchedAt"), data.fetchedAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("workload"), workloadToJson(data.prices.workload)},
    };
    if (!data.searched)
        root.insert(QStringLiteral("newModels"), toJsonArray(data.newModels, data.prices));
    if (!data.error.isEmpty())
        root.insert(QStringLiteral("error"), data.error);
    // Compact JSON plus a newline keeps each answer on a single line for a bar or a script that
    // reads line by line.
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray printAsText(const PrintData& data) {
    const QList<AIModel>& models = data.models;
    const QList<AIModel>& newModels = data.newModels;
    QString text = data.label + QLatin1Char('\n');
    if (data.prices.workload)
        text += QStringLiteral("Priced for your workload: %1\n")
                    .arg(catalogue::workloadDescription(*data.prices.workload));
    const auto line = [&](int rank, const AIModel& m) {
        const ui::RowPrice price = ui::rowPrice(m, data.prices);
        // The name is shortened and cut to 28 characters, the tier uppercased in 8 (a dash when
        // there is none), so columns stay aligned for long names.
        text += QStringLiteral("%1  %2 %3 %4  %5 ctx")
                    .arg(rank, 2)
                    .arg(shortName(m.name).left(28), -28)
                    .arg(m.tier.value_or(QStringLiteral("—")).toUpper(), -8)
                    .arg(priceColumns(price))
                    .arg(contextText(m.context));
        // What the workload's price assumed ("no cache price").
        if (!price.notes.isEmpty())
            text += QStringLiteral("  ") + price.notes.join(QStringLiteral(", "));
        text += QLatin1Char('\n');
    };
    // Ranks start again at 1 in each section: the list, the recently added models and the
    // catalogue matches.
    int rank = 0;
    for (const AIModel& m : models)
        line(++rank, m);
    if (!newModels.isEmpty()) {
        text += QStringLiteral("\nRecently added\n");
        rank = 0;
        for (const AIModel& m : newModels)
            line(++rank, m);
    }
    if (!data.catalogueMatches.isEmpty()) {
        text += QStringLiteral("\nFrom the catalogue · %1\n").arg(data.catalogueMatches.size());
        rank = 0;
        for (const AIModel& m : data.catalogueMatches)
            line(++rank, m);
    }
    return text.toUtf8();
}

PrintResult runPrintMode(const Options& options, QSettings& settings, const QString& cachePath) {
    ReadOnlyStores stores(options.endpoints, settings, cachePath);
    if (options.workload)
        stores.useWorkload(*options.workload);
    ModelStore& catalogue = stores.catalogue();
    // A fetch is made only when there is no cached catalogue for this address, or when the cached
    // one is too old to stand for a fetch.
    if (!(stores.loadCache() && stores.recentCache())) {
        QEventLoop loop;
        // The callback quits the local loop, so exec() returns once both the configuration and the
        // catalogue fetches have ended.
        stores.fetch([&] { loop.quit(); });
        loop.exec();
        // The replies asked to be deleted from inside this loop; no outer loop will get to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PrintResult result;
    const QString failure = catalogue.lastErrorText();
    // Built after the fetch, so label, models and freshness reflect its outcome; `failure` is
    // empty after a successful fetch or a recent cache.
    PrintData data{stores.label(),
                   catalogue.models(),
                   catalogue.newModels(),
                   catalogue.freshness(),
                   catalogue.lastFetch(),
                   failure,
                   false,
                   {},
                   stores.pricing().basisFor({})};
    // Bar formats return before the failure check, so their exit code stays 0 and stderr stays
    // empty whatever happened.
    if (isBarFormat(options.format)) {
        // The bar shows how current the data is; a bar keeps what a command writes to stderr
        // in its log, or nowhere.
        result.out = barOutput(options.format, stores.barState());
        return result;
    }
    if (!failure.isEmpty()) {
        const QString why = QStringLiteral("cannot load the catalogue from %1: %2")
                                .arg(options.endpoints.catalogue.toDisplayString(), failure);
        // Offline here means no data at all, the one case where text and JSON fail with exit code
        // 1; otherwise the cached data is printed and stderr says how old it is.
        if (data.freshness == Freshness::Offline) {
            result.exitCode = 1;
            result.err = (QStringLiteral("pricelark: ") + why + QLatin1Char('\n')).toUtf8();
            return result;
        }
        result.err = QStringLiteral("pricelark: showing the catalogue fetched %1 (%2); %3\n")
                         .arg(ui::fetchAge(data.fetchedAt, QDateTime::currentDateTimeUtc()),
                              data.fetchedAt.toUTC().toString(Qt::ISODate), why)
                         .toUtf8();
    }
    // The search runs only on data that will be printed, after any failure has already been
    // decided.
    if (!options.search.isEmpty())
        applySearch(data, catalogue.catalogue(), options.search);
    result.out = options.format == OutputFormat::Json ? printAsJson(data) : printAsText(data);
    return result;
}

} // namespace app
