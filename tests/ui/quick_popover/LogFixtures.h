#pragma once

#include <QObject>
#include <QString>

// The change log the Changes sheet reads, in the tests' temporary data folder.
class LogFixtures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Writes `json` (the log file's text) where the app keeps its log.
    Q_INVOKABLE void write(const QString& json);
    Q_INVOKABLE void remove();
};
