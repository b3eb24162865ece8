#pragma once

#include "platform/core/Clock.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The strip's rules (StripRules.h) for QML. Models arrive as the maps the catalogue store
// publishes. The clock is injectable so that pictures and tests show fixed ages.
class StripSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static StripSupport& shared();
    static StripSupport* create(QQmlEngine*, QJSEngine*);

    void setClock(platform::Clock clock) { m_clock = std::move(clock); }

    Q_INVOKABLE int pageCount(int modelCount) const;
    // The models shown on `page`, in list order.
    Q_INVOKABLE QVariantList visibleCards(const QVariantList& models, int page) const;
    Q_INVOKABLE int placeholderCount(int modelCount, int page) const;
    Q_INVOKABLE bool showsLeftArrow(int page) const;
    Q_INVOKABLE bool showsRightArrow(int modelCount, int page) const;
    Q_INVOKABLE bool showsDots(int modelCount) const;

    // `created` is seconds since 1970, or null.
    Q_INVOKABLE QString ago(const QVariant& created) const;
    Q_INVOKABLE QString shortName(const QString& name) const;

private:
    // Not default-constructible from outside: QML would otherwise build its own instance
    // (with the real clock) instead of calling create().
    StripSupport() = default;

    platform::Clock m_clock = platform::systemClock();
};
