#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real program to its end with `home` as HOME and XDG directories, no display, and the
// event loop turning meanwhile (a loopback server of the calling test must keep answering).
struct ProgramRun {
    bool started = false;
    bool crashed = false; // ended by a signal
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& home,
                      int timeoutMs = 30000);
