#include "support/FaultLog.h"

namespace {
FaultLog* active = nullptr;
}

FaultLog::FaultLog()
    : m_previous(qInstallMessageHandler(&FaultLog::handle)) {
    active = this;
}

FaultLog::~FaultLog() {
    active = nullptr;
    qInstallMessageHandler(m_previous);
}

void FaultLog::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (active) {
        active->m_entries.append(
            {type, QString::fromLatin1(context.category ? context.category : ""), text});
        if (active->m_previous)
            active->m_previous(type, context, text);
    }
}

QStringList FaultLog::warnings(const QString& categoryPrefix) const {
    QStringList lines;
    for (const Entry& e : m_entries) {
        if (e.type != QtDebugMsg && e.type != QtInfoMsg && e.category.startsWith(categoryPrefix))
            lines.append(e.category + QStringLiteral(": ") + e.text);
    }
    return lines;
}
