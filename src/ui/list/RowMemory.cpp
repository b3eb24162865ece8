/*
 * Keeps per-model row state by id: score-bar fills in a hash, and "Copy ID" confirmations in a set
 * that timers empty.
 */
#include "ui/list/RowMemory.h"

#include <QTimer>

RowMemory::RowMemory(QObject* parent)
    : QObject(parent) {}

double RowMemory::barFill(const QString& id) const {
    return m_fills.value(id, -1);
}

void RowMemory::rememberBarFill(const QString& id, double fill) {
    m_fills.insert(id, fill);
}

void RowMemory::confirmCopy(const QString& id) {
    if (!m_copied.contains(id)) {
        m_copied.insert(id);
        emit copiedIdsChanged();
    }
    // Each press schedules its own removal, and the first timer to fire clears the id.
    QTimer::singleShot(m_confirmationMs, this, [this, id] {
        if (m_copied.remove(id))
            emit copiedIdsChanged();
    });
}
