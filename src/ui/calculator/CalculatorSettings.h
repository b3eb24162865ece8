#pragma once

#include "ui/calculator/CostCalculator.h"

#include <QObject>
#include <QString>
#include <QtNumeric>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QSettings;

// The cost calculator's workload, four numbers kept in the app's settings under "calc.*" as
// they are edited. Only the calculator reads them.
class CalculatorSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double inputTokens READ inputTokens WRITE setInputTokens NOTIFY inputTokensChanged)
    Q_PROPERTY(
        double outputTokens READ outputTokens WRITE setOutputTokens NOTIFY outputTokensChanged)
    Q_PROPERTY(
        double callsPerMonth READ callsPerMonth WRITE setCallsPerMonth NOTIFY callsPerMonthChanged)
    // The share of the input tokens read from the prompt cache, 0 to 100.
    Q_PROPERTY(
        double cachedPercent READ cachedPercent WRITE setCachedPercent NOTIFY cachedPercentChanged)

public:
    static inline const QString inputTokensKey = QStringLiteral("calc.inputTokens");
    static inline const QString outputTokensKey = QStringLiteral("calc.outputTokens");
    static inline const QString callsPerMonthKey = QStringLiteral("calc.callsPerMonth");
    static inline const QString cachedPercentKey = QStringLiteral("calc.cachedPercent");

    // Not default-constructible, so QML takes the shared instance from create().
    explicit CalculatorSettings(QSettings& settings, QObject* parent = nullptr);
    static CalculatorSettings& shared();
    static CalculatorSettings* create(QQmlEngine*, QJSEngine*);

    double inputTokens() const { return read(inputTokensKey, 5000); }
    void setInputTokens(double value);
    double outputTokens() const { return read(outputTokensKey, 1500); }
    void setOutputTokens(double value);
    double callsPerMonth() const { return read(callsPerMonthKey, 10000); }
    void setCallsPerMonth(double value);
    double cachedPercent() const { return read(cachedPercentKey, 0, calc::maximumPercent); }
    void setCachedPercent(double value);

signals:
    void inputTokensChanged();
    void outputTokensChanged();
    void callsPerMonthChanged();
    void cachedPercentChanged();

private:
    double read(const QString& key, double fallback, double maximum = qInf()) const;
    // False when the value is refused (not a finite number from zero to `maximum`) or
    // unchanged.
    bool write(const QString& key, double value, double maximum = qInf());

    QSettings& m_settings;
};
