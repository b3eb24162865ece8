#include "app/terminal/PrintMode.h"

#include "app/terminal/BarFormats.h"
#include "app/terminal/ReadOnlyStores.h"
#include "platform/core/Format.h"
#include "text/CatalogueSearch.h"
#include "text/PriceText.h"
#include "text/ViewText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {

namespace {

QJsonArray toJsonArray(const QList<AIModel>& models) {
    QJsonArray array;
    for (const AIModel& m : models)
        array.append(modelToJson(m));
    return array;
}

// The models of a search, each saying whether it is one of the list's.
QJsonArray searchedToJson(const PrintData& data) {
    QJsonArray array;
    for (const QList<AIModel>* part : {&data.models, &data.catalogueMatches}) {
        for (const AIModel& m : *part) {
            QJsonObject object = modelToJson(m);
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
    QSet<QString> listedIds;
    for (const AIModel& m : std::as_const(data.models)) {
        listedIds.insert(m.id);
        if (ui::matchesSearch(m, query))
            listed.append(m);
    }
    for (const AIModel* m :
         ui::catalogueSection(ui::CatalogueIndex(catalogue), query, ui::SortKey::score, listedIds))
        data.catalogueMatches.append(*m);
    data.models = std::move(listed);
    data.newModels.clear();
    data.searched = true;
}

// The row's price column as text: the large price, then input / output aligned on the slash,
// or what the row says instead ("per image").
QString priceColumns(const AIModel& model) {
    const ui::RowPrice price = ui::rowPrice(model);
    if (price.input.isEmpty())
        return QStringLiteral("%1  %2").arg(price.large, 8).arg(price.line, -19);
    return QStringLiteral("%1  %2 / %3")
        .arg(price.large, 8)
        .arg(price.input, 8)
        .arg(price.output, -8);
}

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
        {QStringLiteral("models"), data.searched ? searchedToJson(data) : toJsonArray(data.models)},
        {QStringLiteral("fresh"), freshnessName(data.freshness)},
        {QStringLiteral("fetchedAt"), data.fetchedAt.toUTC().toString(Qt::ISODate)},
    };
    if (!data.searched)
        root.insert(QStringLiteral("newModels"), toJsonArray(data.newModels));
    if (!data.error.isEmpty())
        root.insert(QStringLiteral("error"), data.error);
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray printAsText(const PrintData& data) {
    const QList<AIModel>& models = data.models;
    const QList<AIModel>& newModels = data.newModels;
    QString text = data.label + QLatin1Char('\n');
    const auto line = [&](int rank, const AIModel& m) {
        text += QStringLiteral("%1  %2 %3 %4  %5 ctx\n")
                    .arg(rank, 2)
                    .arg(shortName(m.name).left(28), -28)
                    .arg(m.tier.value_or(QStringLiteral("—")).toUpper(), -8)
                    .arg(priceColumns(m))
                    .arg(contextText(m.context));
    };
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
    ModelStore& catalogue = stores.catalogue();
    if (!(stores.loadCache() && stores.recentCache())) {
        QEventLoop loop;
        stores.fetch([&] { loop.quit(); });
        loop.exec();
        // The replies asked to be deleted from inside this loop; no outer loop will get to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PrintResult result;
    const QString failure = catalogue.lastErrorText();
    PrintData data{stores.label(),
                   catalogue.models(),
                   catalogue.newModels(),
                   catalogue.freshness(),
                   catalogue.lastFetch(),
                   failure,
                   false,
                   {}};
    if (isBarFormat(options.format)) {
        // The bar shows how current the data is; a bar keeps what a command writes to stderr
        // in its log, or nowhere.
        result.out = barOutput(options.format, stores.barState());
        return result;
    }
    if (!failure.isEmpty()) {
        const QString why = QStringLiteral("cannot load the catalogue from %1: %2")
                                .arg(options.endpoints.catalogue.toDisplayString(), failure);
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
    if (!options.search.isEmpty())
        applySearch(data, catalogue.catalogue(), options.search);
    result.out = options.format == OutputFormat::Json ? printAsJson(data) : printAsText(data);
    return result;
}

} // namespace app
