#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The popover's rules (ViewText, PriceText, FilterSort, SparkPath, CodeSnippet) as seen from
// QML. Absent values arrive as null or undefined.
class ViewHelpers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Raw values of the chip filters and of the More popover's two sections, in order.
    Q_PROPERTY(QStringList chipFilters READ chipFilters CONSTANT)
    Q_PROPERTY(QStringList tierFilters READ tierFilters CONSTANT)
    Q_PROPERTY(QStringList bestForFilters READ bestForFilters CONSTANT)
    // Display names of the code example languages, in menu order.
    Q_PROPERTY(QStringList snippetLanguages READ snippetLanguages CONSTANT)

public:
    static ViewHelpers& shared();
    static ViewHelpers* create(QQmlEngine*, QJSEngine*);

    // The clock the subtitle's age is measured with; tests pin it.
    void setClock(platform::Clock clock) { m_clock = std::move(clock); }
    // The time the views go by: ages, today's date.
    QDateTime now() const { return m_clock(); }

    QStringList chipFilters() const;
    QStringList tierFilters() const;
    QStringList bestForFilters() const;
    QStringList snippetLanguages() const;

    Q_INVOKABLE QString subtitle(int modelCount, bool loading, const QDateTime& lastFetch) const;
    // The header's badge for the store's freshness ("live", "stale", "offline"; anything else
    // counts as offline): {text, tone, reason}, tone being a palette token.
    Q_INVOKABLE QVariantMap freshnessBadge(const QString& freshness,
                                           const QString& lastError) const;
    // What the list shows in place of rows: {kind, text}, kind one of "none", "noMatch",
    // "loading", "unreachable", "noneListed" (see ui::ListPlaceholder).
    Q_INVOKABLE QVariantMap listPlaceholder(int listed, int models, bool loading,
                                            const QDateTime& lastFetch,
                                            const QString& lastError) const;
    Q_INVOKABLE bool isMoreFilter(const QString& filter) const;
    Q_INVOKABLE QString moreLabel(const QString& filter) const;
    Q_INVOKABLE QString nextSortKey(const QString& sortKey) const;

    Q_INVOKABLE QString contextLabel(const QVariant& context) const;
    Q_INVOKABLE QString contextTokensLabel(const QVariant& context) const;
    // For a model map (the AIModel fields by name): the row's price column as {large, line,
    // tone}, tone being the palette token of the large price.
    Q_INVOKABLE QVariantMap rowPrice(const QVariantMap& model) const;
    // The price as one short text: "$3.75", "free", "varies", "$0.04 / image".
    Q_INVOKABLE QString headlinePrice(const QVariantMap& model) const;
    // The details' price facts, [{label, value}], with time windows in the local time of today.
    Q_INVOKABLE QVariantList priceFacts(const QVariantMap& model) const;
    // The blended price that price alerts compare, fixed across time-of-day windows.
    Q_INVOKABLE double alertPrice(const QVariantMap& model) const;
    // The alert line's text for an alert at `threshold` on `model` (see ui::alertLineText).
    Q_INVOKABLE QString alertLine(double threshold, const QVariantMap& model) const;
    // "%.2f" without the dollar sign, for the alert texts.
    Q_INVOKABLE QString amount(double value) const;
    // {text, direction} of the change from the first to the last value; an empty map when no
    // change text is shown (fewer than two values or a first value of 0 or below).
    Q_INVOKABLE QVariantMap priceChange(const QVariantList& values) const;
    // "Leaves 31 Dec (18 days)" for a model's expirationDate ("YYYY-MM-DD") within the days
    // that make it news, else empty (no date, or one further ahead).
    Q_INVOKABLE QString leavingNote(const QVariant& expirationDate) const;
    Q_INVOKABLE double suggestedAlertThreshold(double blendedPrice) const;
    Q_INVOKABLE QString descriptionExcerpt(const QString& description) const;
    Q_INVOKABLE QString tierColorToken(const QVariant& tier) const;
    Q_INVOKABLE QString rankColorToken(int rank) const;
    Q_INVOKABLE bool showsUsageBadge(const QVariant& usageRank) const;
    Q_INVOKABLE QString usageColorToken(const QVariant& usageRank) const;
    Q_INVOKABLE bool showsTrend(const QVariant& trend) const;
    Q_INVOKABLE QString trendMagnitude(const QVariant& trend) const;

    // For a provider's offer (a map of ModelProviders' offers): {prices, service, varies}, the
    // price line, the line of how it has served (empty without figures) and whether its price
    // depends on a routed model.
    Q_INVOKABLE QVariantMap offerTexts(const QVariantMap& offer) const;

    // The sparkline's points (a list of point values) for a width × height box.
    Q_INVOKABLE QVariantList sparkPoints(double width, double height,
                                         const QVariantList& values) const;

    // A workload number as the user's locale writes it ("5,000"), and back: null when the text
    // is no number; one stepper press up (+1) or down (-1), kept from 0 to `maximum`. The
    // cost calculator's rules, for the other places that edit the workload.
    Q_INVOKABLE QString formatNumber(double value) const;
    Q_INVOKABLE QVariant parseNumber(const QString& text) const;
    Q_INVOKABLE double stepped(double value, int direction, double maximum) const;

    // The code example for `language` (a display name); empty for an unknown language.
    Q_INVOKABLE QString snippet(const QString& modelId, const QString& language) const;

private:
    explicit ViewHelpers(QObject* parent = nullptr);
    platform::Clock m_clock = platform::systemClock();
};
