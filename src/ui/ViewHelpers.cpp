#include "ui/ViewHelpers.h"

#include "platform/core/Format.h"
#include "text/ChangeText.h"
#include "text/FilterSort.h"
#include "text/PriceText.h"
#include "text/ViewText.h"
#include "ui/ModelMaps.h"
#include "ui/calculator/CostCalculator.h"
#include "ui/details/CodeSnippet.h"
#include "ui/details/OfferText.h"
#include "ui/details/SparkPath.h"

#include <QPointF>
#include <QQmlEngine>

namespace {

QStringList rawValues(std::initializer_list<ui::Filter> filters) {
    QStringList list;
    for (ui::Filter f : filters)
        list.append(ui::rawValue(f));
    return list;
}

} // namespace

ViewHelpers::ViewHelpers(QObject* parent)
    : QObject(parent) {}

ViewHelpers& ViewHelpers::shared() {
    static ViewHelpers helpers;
    return helpers;
}

ViewHelpers* ViewHelpers::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

QStringList ViewHelpers::chipFilters() const {
    using ui::Filter;
    return rawValues({Filter::top10, Filter::all, Filter::frontier, Filter::fast});
}

QStringList ViewHelpers::tierFilters() const {
    return rawValues({ui::Filter::open});
}

QStringList ViewHelpers::bestForFilters() const {
    using ui::Filter;
    return rawValues({Filter::coding, Filter::reasoning, Filter::vision, Filter::longCtx});
}

QStringList ViewHelpers::snippetLanguages() const {
    QStringList names;
    for (SnippetLanguage language : snippet::allLanguages())
        names.append(snippet::displayName(language));
    return names;
}

QString ViewHelpers::subtitle(int modelCount, bool loading, const QDateTime& lastFetch) const {
    return ui::subtitle(modelCount, loading, lastFetch, m_clock());
}

QVariantMap ViewHelpers::freshnessBadge(const QString& freshness, const QString& lastError) const {
    const ui::FreshnessBadge badge =
        ui::freshnessBadge(freshnessNamed(freshness).value_or(Freshness::Offline), lastError);
    return {{QStringLiteral("text"), badge.text},
            {QStringLiteral("tone"), badge.tone},
            {QStringLiteral("reason"), badge.reason}};
}

QVariantMap ViewHelpers::listPlaceholder(int listed, int models, bool loading,
                                         const QDateTime& lastFetch,
                                         const QString& lastError) const {
    using ui::ListPlaceholder;
    const ListPlaceholder placeholder =
        ui::listPlaceholder(listed, models, loading, lastFetch.isValid(), !lastError.isEmpty());
    QString kind;
    switch (placeholder) {
    case ListPlaceholder::None:
        kind = QStringLiteral("none");
        break;
    case ListPlaceholder::NoMatch:
        kind = QStringLiteral("noMatch");
        break;
    case ListPlaceholder::Loading:
        kind = QStringLiteral("loading");
        break;
    case ListPlaceholder::Unreachable:
        kind = QStringLiteral("unreachable");
        break;
    case ListPlaceholder::NoneListed:
        kind = QStringLiteral("noneListed");
        break;
    }
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("text"), ui::listPlaceholderText(placeholder)}};
}

bool ViewHelpers::isMoreFilter(const QString& filter) const {
    const auto parsed = ui::parseFilter(filter);
    return parsed && ui::isMoreFilter(*parsed);
}

QString ViewHelpers::moreLabel(const QString& filter) const {
    return ui::moreLabel(ui::parseFilter(filter).value_or(ui::Filter::top10));
}

QString ViewHelpers::nextSortKey(const QString& sortKey) const {
    return ui::rawValue(ui::nextSortKey(ui::parseSortKey(sortKey).value_or(ui::SortKey::context)));
}

QString ViewHelpers::contextLabel(const QVariant& context) const {
    return ui::contextLabel(ui::optionalInt(context));
}

QString ViewHelpers::contextTokensLabel(const QVariant& context) const {
    return ui::contextTokensLabel(ui::optionalInt(context));
}

QVariantMap ViewHelpers::rowPrice(const QVariantMap& model) const {
    const AIModel m = ui::modelFromMap(model);
    return ui::rowPriceToMap(ui::rowPrice(m), m);
}

QString ViewHelpers::headlinePrice(const QVariantMap& model) const {
    const AIModel m = ui::modelFromMap(model);
    return ui::priceWord(m).value_or(ui::blendedPriceText(m.blendedPrice));
}

QString ViewHelpers::formatNumber(double value) const {
    return calc::formatNumber(value);
}

QVariant ViewHelpers::parseNumber(const QString& text) const {
    const std::optional<double> value = calc::parseNumber(text);
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

double ViewHelpers::stepped(double value, int direction, double maximum) const {
    return calc::stepped(value, direction, maximum);
}

QVariantMap ViewHelpers::offerTexts(const QVariantMap& offer) const {
    const ProviderOffer o = ui::offerFromMap(offer);
    return {{QStringLiteral("prices"), ui::offerPrices(o)},
            {QStringLiteral("service"), ui::offerService(o)},
            {QStringLiteral("varies"), o.variablePrice}};
}

QVariantList ViewHelpers::priceFacts(const QVariantMap& model) const {
    QVariantList facts;
    for (const ui::Fact& fact :
         ui::priceFacts(ui::modelFromMap(model), m_clock(), QTimeZone::systemTimeZone()))
        facts.append(QVariantMap{{QStringLiteral("label"), fact.label},
                                 {QStringLiteral("value"), fact.value}});
    return facts;
}

double ViewHelpers::alertPrice(const QVariantMap& model) const {
    return ui::modelFromMap(model).basisBlendedPrice();
}

QString ViewHelpers::alertLine(double threshold, const QVariantMap& model) const {
    return ui::alertLineText(threshold, alertPrice(model));
}

QString ViewHelpers::amount(double value) const {
    return platform::fixed(value, 2);
}

QVariantMap ViewHelpers::priceChange(const QVariantList& values) const {
    if (values.size() < 2)
        return {};
    const auto change = ui::priceChange(values.first().toDouble(), values.last().toDouble());
    if (!change)
        return {};
    return {{QStringLiteral("text"), change->text},
            {QStringLiteral("direction"), change->direction}};
}

QString ViewHelpers::leavingNote(const QVariant& expirationDate) const {
    const QDate date = QDate::fromString(expirationDate.toString(), Qt::ISODate);
    const QDate today = m_clock().toLocalTime().date();
    return app::leavesSoon(date, today) ? app::leavingText(date, today) : QString();
}

double ViewHelpers::suggestedAlertThreshold(double blendedPrice) const {
    return ui::suggestedAlertThreshold(blendedPrice);
}

QString ViewHelpers::descriptionExcerpt(const QString& description) const {
    return ui::descriptionExcerpt(description);
}

QString ViewHelpers::tierColorToken(const QVariant& tier) const {
    return ui::tierColorToken(ui::optionalText(tier));
}

QString ViewHelpers::rankColorToken(int rank) const {
    return ui::rankColorToken(rank);
}

bool ViewHelpers::showsUsageBadge(const QVariant& usageRank) const {
    return ui::showsUsageBadge(ui::optionalInt(usageRank));
}

QString ViewHelpers::usageColorToken(const QVariant& usageRank) const {
    return ui::usageColorToken(ui::optionalInt(usageRank).value_or(0));
}

bool ViewHelpers::showsTrend(const QVariant& trend) const {
    return ui::showsTrend(ui::optionalInt(trend));
}

QString ViewHelpers::trendMagnitude(const QVariant& trend) const {
    return QString::number(ui::trendMagnitude(ui::optionalInt(trend).value_or(0)));
}

QVariantList ViewHelpers::sparkPoints(double width, double height,
                                      const QVariantList& values) const {
    QList<double> numbers;
    numbers.reserve(values.size());
    for (const QVariant& v : values)
        numbers.append(v.toDouble());
    QVariantList points;
    for (const QPointF& p : ui::sparkPoints(QSizeF(width, height), numbers))
        points.append(p);
    return points;
}

QString ViewHelpers::snippet(const QString& modelId, const QString& language) const {
    const auto parsed = snippet::parseLanguage(language);
    return parsed ? CodeSnippet::generate(modelId, *parsed) : QString();
}
