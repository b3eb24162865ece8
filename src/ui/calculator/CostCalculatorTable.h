#pragma once

#include "catalogue/models/AIModel.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The cost calculator's result list for QML, recomputed whenever the workload or the store's
// curated list changes (bind `models` to the store's); plus the input fields' number rules.
class CostCalculatorTable : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The store's curated list: model maps (the AIModel fields by name), in curated order.
    Q_PROPERTY(QVariantList models MEMBER m_models NOTIFY modelsChanged)
    Q_PROPERTY(double inputTokens MEMBER m_inputTokens NOTIFY workloadChanged)
    Q_PROPERTY(double outputTokens MEMBER m_outputTokens NOTIFY workloadChanged)
    Q_PROPERTY(double callsPerMonth MEMBER m_callsPerMonth NOTIFY workloadChanged)
    Q_PROPERTY(double cachedPercent MEMBER m_cachedPercent NOTIFY workloadChanged)
    // The share written to the prompt cache and the cache's lifetime ("none", "5m", "1h").
    Q_PROPERTY(double writtenPercent MEMBER m_writtenPercent NOTIFY workloadChanged)
    Q_PROPERTY(QString cacheLifetime MEMBER m_cacheLifetime NOTIFY workloadChanged)
    // When the calls are priced (a window for long prompts may be open then); unset, the time
    // of each recomputation.
    Q_PROPERTY(QDateTime moment MEMBER m_moment NOTIFY workloadChanged)
    // Maps with id, name, badge (the tier as shown), monthlyCost, perCall, monthlyText
    // ("$250.00 / mo", "exceeds context", "varies"), perCallText ("$0.025 / call", the
    // context of a model the workload exceeds ("131k ctx"), empty for a variable price) and
    // note ("no cache price", "no write price", both, or empty), cheapest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

public:
    explicit CostCalculatorTable(QObject* parent = nullptr);

    QVariantList rows() const { return m_rows; }

    Q_INVOKABLE QString money(double value) const;
    Q_INVOKABLE QString formatNumber(double value) const;
    // The number the text stands for in the user's locale, or null when it is refused.
    Q_INVOKABLE QVariant parseNumber(const QString& text) const;
    Q_INVOKABLE double stepFor(double value) const;
    // One stepper press: +1 up, -1 down, kept between minimumValue() and `maximum`.
    Q_INVOKABLE double stepped(double value, int direction, double maximum) const;
    Q_INVOKABLE double minimumValue() const;
    // The largest token or call count, and the largest cached share.
    Q_INVOKABLE double maximumValue() const;
    Q_INVOKABLE double maximumPercent() const;

signals:
    void modelsChanged();
    void workloadChanged();
    void rowsChanged();

private:
    void rebuild();

    QVariantList m_models;
    double m_inputTokens = 5000;
    double m_outputTokens = 1500;
    double m_callsPerMonth = 10000;
    double m_cachedPercent = 0;
    double m_writtenPercent = 0;
    QString m_cacheLifetime = QStringLiteral("none");
    QDateTime m_moment;
    QVariantList m_rows;
};
