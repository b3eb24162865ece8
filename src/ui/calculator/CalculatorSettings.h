#pragma once

#include "tracking/WorkloadSettings.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QSettings;

// The cost calculator's workload, kept in the app's settings as it is edited. The call itself
// (tokens in and out, the cached share) is the user's workload, which Preferences edits too and
// the rest of the app prices models for: those values live in WorkloadSettings, and this object
// reads and writes them there, so that the two never disagree. Calls per month are the
// calculator's alone.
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
    // The whole workload with its written share, cache lifetime and the switch that puts it in
    // use (a WorkloadSettings).
    Q_PROPERTY(QObject* workload READ workloadObject CONSTANT)

public:
    static inline const QString& inputTokensKey = WorkloadSettings::inputTokensKey;
    static inline const QString& outputTokensKey = WorkloadSettings::outputTokensKey;
    static inline const QString callsPerMonthKey = QStringLiteral("calc.callsPerMonth");
    static inline const QString& cachedPercentKey = WorkloadSettings::cachedPercentKey;

    // Not default-constructible, so QML takes the shared instance from create().
    CalculatorSettings(QSettings& settings, WorkloadSettings& workload, QObject* parent = nullptr);
    static CalculatorSettings& shared();
    static CalculatorSettings* create(QQmlEngine*, QJSEngine*);

    double inputTokens() const { return m_workload.inputTokens(); }
    void setInputTokens(double value) { m_workload.setInputTokens(value); }
    double outputTokens() const { return m_workload.outputTokens(); }
    void setOutputTokens(double value) { m_workload.setOutputTokens(value); }
    double callsPerMonth() const { return read(callsPerMonthKey, 10000); }
    void setCallsPerMonth(double value);
    double cachedPercent() const { return m_workload.cachedPercent(); }
    void setCachedPercent(double value) { m_workload.setCachedPercent(value); }
    WorkloadSettings& workload() const { return m_workload; }

signals:
    // The three follow any change of the workload, wherever it was made.
    void inputTokensChanged();
    void outputTokensChanged();
    void callsPerMonthChanged();
    void cachedPercentChanged();

private:
    double read(const QString& key, double fallback) const;
    // False when the value is refused (not a finite number from zero up) or unchanged.
    bool write(const QString& key, double value);

    QObject* workloadObject() const { return &m_workload; }

    QSettings& m_settings;
    WorkloadSettings& m_workload;
};
