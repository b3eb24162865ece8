#include "tracking/UserModels.h"

#include "platform/core/Logging.h"
#include "platform/core/Settings.h"

#include <QSettings>

UserModels::UserModels(QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings) {
    const QVariant stored = m_settings.value(key);
    // The INI store writes a one-element list as a plain string, so that reads as one id.
    // Other types leave the list empty; the value stays until the next change overwrites it.
    if (stored.typeId() == QMetaType::QStringList ||
        (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty())) {
        for (const QString& id : stored.toStringList())
            if (!id.isEmpty() && !m_ids.contains(id))
                m_ids.append(id);
    } else if (stored.isValid()) {
        qCWarning(lcSettings).noquote()
            << "Ignoring" << key << "of unexpected type" << stored.typeName();
    }
}

UserModels& UserModels::shared() {
    static UserModels models(platform::appSettings());
    return models;
}

void UserModels::add(const QString& id) {
    if (id.isEmpty() || m_ids.contains(id))
        return;
    m_ids.append(id);
    store();
}

void UserModels::remove(const QString& id) {
    if (!m_ids.removeOne(id))
        return;
    store();
}

void UserModels::store() {
    m_settings.setValue(key, m_ids);
    emit idsChanged();
}
