#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every log message of the process while it exists (and still passes each one on to
// the previous handler, so a failing test shows them). Faults are meant to leave one clear
// line in the log; this is how a test counts them.
class FaultLog {
public:
    struct Entry {
        QtMsgType type;
        QString category;
        QString text;
    };

    FaultLog();
    ~FaultLog();
    FaultLog(const FaultLog&) = delete;
    FaultLog& operator=(const FaultLog&) = delete;

    const QList<Entry>& entries() const { return m_entries; }
    // Warnings and worse whose category starts with `categoryPrefix` ("pricelark." for all
    // of the app's own).
    QStringList warnings(const QString& categoryPrefix = QStringLiteral("pricelark.")) const;
    void clear() { m_entries.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<Entry> m_entries;
    QtMessageHandler m_previous = nullptr;
};
