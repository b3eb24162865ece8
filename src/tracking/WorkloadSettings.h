#pragma once

#include "catalogue/models/Workload.h"

#include <QObject>
#include <QSet>
#include <QString>

class QSettings;

// The user's workload, one typical call (tokens in and out, the shares of the input read from
// and written to the prompt cache, the cache's lifetime), and the switch "Price models for my
// workload", off by default, which decides whether the app prices models for it. Below the
// views, so that the terminal modes read the same settings as the tray.
//
// The calculator edits the same call, so its keys stay the calculator's ("calc.inputTokens",
// "calc.outputTokens", "calc.cachedPercent", which stored files hold already). Reads go to the
// settings every time; a value out of its range is clamped (catalogue::clamped) with one log
// line per key, and one that is no number at all reads as the default. The written share also
// reads as cut to what the cached share leaves, and as 0 without a lifetime, silently: that is
// how the two shares combine, not a fault; what is stored stays, so choosing a lifetime again
// brings the written share back.
class WorkloadSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double inputTokens READ inputTokens WRITE setInputTokens NOTIFY workloadChanged)
    Q_PROPERTY(double outputTokens READ outputTokens WRITE setOutputTokens NOTIFY workloadChanged)
    Q_PROPERTY(
        double cachedPercent READ cachedPercent WRITE setCachedPercent NOTIFY workloadChanged)
    Q_PROPERTY(
        double writtenPercent READ writtenPercent WRITE setWrittenPercent NOTIFY workloadChanged)
    // "none", "5m" or "1h".
    Q_PROPERTY(
        QString cacheLifetime READ cacheLifetime WRITE setCacheLifetime NOTIFY workloadChanged)
    // The switch: whether prices, sorts and labels follow the workload.
    Q_PROPERTY(bool inUse READ inUse WRITE setInUse NOTIFY inUseChanged)
    // The workload as catalogue::workloadText writes it ("in=50k,out=2k,cached=80").
    Q_PROPERTY(QString text READ text NOTIFY workloadChanged)
    // The same while the switch is on, and empty while it is off: what the lists and sheets
    // price for (an empty text being the blended price).
    Q_PROPERTY(QString appliedText READ appliedText NOTIFY appliedTextChanged)
    // "50k in · 2k out · 80 % cached", for the interface.
    Q_PROPERTY(QString description READ description NOTIFY workloadChanged)

public:
    static inline const QString inputTokensKey = QStringLiteral("calc.inputTokens");
    static inline const QString outputTokensKey = QStringLiteral("calc.outputTokens");
    static inline const QString cachedPercentKey = QStringLiteral("calc.cachedPercent");
    static inline const QString writtenPercentKey = QStringLiteral("calc.writtenPercent");
    static inline const QString cacheLifetimeKey = QStringLiteral("calc.cacheLifetime");
    static inline const QString inUseKey = QStringLiteral("priceForWorkload");

    explicit WorkloadSettings(QSettings& settings, QObject* parent = nullptr);
    static WorkloadSettings& shared();

    // The stored call, clamped.
    catalogue::Workload workload() const;
    // Stores every value of `workload` (clamped, one log line when it had to be).
    void setWorkload(const catalogue::Workload& workload);

    double inputTokens() const { return workload().inputTokens; }
    void setInputTokens(double value);
    double outputTokens() const { return workload().outputTokens; }
    void setOutputTokens(double value);
    double cachedPercent() const { return workload().cachedPercent; }
    void setCachedPercent(double value);
    double writtenPercent() const { return workload().writtenPercent; }
    void setWrittenPercent(double value);
    QString cacheLifetime() const;
    // Anything but "none", "5m" and "1h" is refused with a log line.
    void setCacheLifetime(const QString& value);
    bool inUse() const;
    void setInUse(bool value);

    QString text() const;
    QString appliedText() const;
    QString description() const;

    // "none", "5m", "1h", and back; none for another text.
    static QString lifetimeName(catalogue::CacheLifetime lifetime);
    static std::optional<catalogue::CacheLifetime> lifetimeNamed(const QString& name);

signals:
    void workloadChanged();
    void inUseChanged();
    void appliedTextChanged();

private:
    // What the settings hold, each value in its own range but not yet combined.
    catalogue::Workload stored() const;
    double readNumber(const QString& key, double fallback) const;
    // Stores the number under `key` as clamped() keeps it in the current workload, with a log
    // line when that is not `given`; a NaN is refused.
    void store(const QString& key, double given);
    void writeAll(const catalogue::Workload& workload);
    bool firstReport(const QString& key) const;

    QSettings& m_settings;
    mutable QSet<QString> m_reported;
};
