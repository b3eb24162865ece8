#pragma once

#include "app/CommandLine.h"
#include "catalogue/AIModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QSettings;

namespace app {

struct PrintResult {
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
};

// The one-shot mode for status bars and scripts: loads the configuration (fetched, else
// cached, else built-in), fetches the catalogue once, and renders the label and the lists.
// Reads `settings` (title style, pins, cached configuration) and writes nothing. Runs a local
// event loop, so it needs a QCoreApplication but no display.
PrintResult runPrintMode(const Options& options, QSettings& settings);

QByteArray printAsJson(const QString& label, const QList<AIModel>& models,
                       const QList<AIModel>& newModels);
QByteArray printAsText(const QString& label, const QList<AIModel>& models,
                       const QList<AIModel>& newModels);

} // namespace app
