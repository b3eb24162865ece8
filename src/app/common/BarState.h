#pragma once

#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "text/PriceBasis.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What a status bar shows: worked out by the terminal modes from the stores, published by the
// running tray over the session bus (BarStateBus.h), and written in each bar's own format.
namespace app {

// The label of a bar while there is no data at all.
inline const QString noDataLabel = QStringLiteral("✦ —");

// How many of the top models the tool tip lists.
inline constexpr qsizetype barTopRows = 5;

// One line of the tool tip's table.
struct BarRow {
    QString name;   // the short name: "GPT-5"
    QString price;  // the price as the label writes it: "$3", "varies", "free" (on the list's
                    // basis: the effective price while the workload is in use)
    QString prices; // input / output as the popover's row writes them: "$1.25 / $10.00"

    friend bool operator==(const BarRow&, const BarRow&) = default;
};

// What a bar shows: worked out from the stores, or as the running tray publishes it.
struct BarState {
    QString label; // the panel label as the tray shows it
    QString price; // the price at the end of the label; empty when the label shows none
    Freshness freshness = Freshness::Offline;
    QDateTime fetchedAt; // when the data on show was fetched; invalid with none
    QString error;       // why the last fetch failed; empty when it did not
    QList<BarRow> top;   // the top models by score, at most barTopRows

    friend bool operator==(const BarState&, const BarState&) = default;
};

// `labelBasis` is what the label's price stands for (StatusLabel's LabelPricing::basisFor of the
// title style), `listBasis` what the tool tip's prices stand for.
BarState barState(const QString& label, const QList<AIModel>& models, Freshness freshness,
                  const QDateTime& fetchedAt, const QString& error,
                  const ui::PriceBasis& labelBasis = {}, const ui::PriceBasis& listBasis = {});

// The price `label` ends with: that of the model it names, as the label writes it on `basis`.
// Empty for a label without a price (the "name" and icon-only styles, or no model).
QString labelPrice(const QString& label, const QList<AIModel>& models,
                   const ui::PriceBasis& basis = {});

} // namespace app
