#pragma once

#include "app/common/CommandLine.h"
#include "catalogue/models/AIModel.h"
#include "catalogue/models/Freshness.h"
#include "platform/core/Paths.h"
#include "text/PriceBasis.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QSettings;

namespace app {

struct PrintResult {
    int exitCode = 0;
    QByteArray out;
    QByteArray err;
};

// What the one-shot mode prints.
struct PrintData {
    QString label;
    QList<AIModel> models;
    QList<AIModel> newModels;
    Freshness freshness = Freshness::Offline;
    QDateTime fetchedAt; // when the data on show was fetched (UTC)
    QString error;       // why the fetch failed, when the data comes from the cache
    // With --search: `models` holds the listed models matching it, `catalogueMatches` every
    // other catalogue entry that does, and no new models are printed.
    bool searched = false;
    QList<AIModel> catalogueMatches;
    // What the prices stand for: the blended price, or the workload in use (the switch in
    // Preferences, or --workload).
    ui::PriceBasis prices = {};
};

// The one-shot mode for status bars and scripts: loads the configuration (fetched, else
// cached, else built-in), fetches the catalogue once, and renders the label and the lists in
// the options' format. A catalogue in the shared cache (`cachePath`) fetched from the same
// address less than a minute ago answers without any fetch. When the fetch fails it answers
// from the cache for that address, saying how old that is; text and JSON fail only when there
// is no data at all, while the bar formats always succeed (a bar hides a module whose command
// fails) and show that there is none. Reads `settings` (title style, pins, cached
// configuration) and writes none of it; a fetch that decoded goes into the cache, unless the
// cache holds another address's catalogue. Runs a local event loop, so it needs a
// QCoreApplication but no display.
PrintResult runPrintMode(const Options& options, QSettings& settings,
                         const QString& cachePath = platform::catalogueCachePath());

// {"label", "models", "newModels", "fresh", "fetchedAt", "workload"[, "error"]} on one line.
// Each model carries its "effectivePrice" for the workload in use and "effectiveNotes" on it
// (null and empty without one), "workload" is that workload or null. A search prints no
// "newModels", and each model says whether it is "curated" (a model of the list) or found in
// the catalogue.
QByteArray printAsJson(const PrintData& data);
QByteArray printAsText(const PrintData& data);

} // namespace app
