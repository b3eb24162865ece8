#include "tracking/Pins.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QSettings>

Pins::Pins(QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {
    const QVariant stored = m_settings.value(key);
    // The INI store writes a one-element list as a plain string, so that reads as one pin.
    // Other types (byte arrays, maps, numbers written by hand as variants) leave the set empty
    // and are overwritten by the next toggle.
    if (stored.typeId() == QMetaType::QStringList ||
        (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())) {
        const QStringList list = stored.toStringList();
        m_ids = QSet<QString>(list.begin(), list.end());
    } else if (stored.isValid()) {
        qCWarning(lcSettings).noquote()
            << "Ignoring" << key << "of unexpected type" << stored.typeName();
    }
}

Pins& Pins::shared() {
    static Pins pins(platform::appSettings());
    return pins;
}

QStringList Pins::idList() const {
    QStringList list(m_ids.begin(), m_ids.end());
    list.sort();
    return list;
}

void Pins::toggle(const QString& id) {
    if (!m_ids.remove(id))
        m_ids.insert(id);
    m_settings.setValue(key, idList());
    emit idsChanged();
}
