// The Changes sheet over a log of real changes: what the diff finds from the catalogue of
// 23 May 2025 to that of 11 November 2025 (recorded three days before the tool's time) and
// from there to the catalogue of 19 August 2026 (two hours before), under the models that the
// catalogue on show says leave within 30 days. "changes" shows the watched models, the free
// Nemotron VL (which leaves soon) pinned among them; "changes-all" every model. The log and
// the pin go again once the picture is taken, so no other screen sees them.

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/changes/CatalogueDiff.h"
#include "catalogue/changes/ChangeLog.h"
#include "catalogue/wire/CatalogueWire.h"
#include "platform/core/Paths.h"
#include "tracking/Pins.h"
#include "ui/ViewHelpers.h"

#include <QFile>
#include <QQuickItem>

#include <cstdio>
#include <optional>

namespace {

const QString pinned = QStringLiteral("nvidia/nemotron-nano-12b-v2-vl:free");

std::optional<changes::CatalogueSnapshot> fixtureCatalogue(const char* name) {
    QFile file(QStringLiteral(PRICELARK_SNAPSHOT_FIXTURES "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray body = file.readAll();
    auto decoded = decodeCatalogue(body);
    if (!decoded)
        return std::nullopt;
    // When these were fetched is not known to the hour: no price a time window sets is
    // compared.
    return changes::CatalogueSnapshot{decoded.value(), QDateTime()};
}

bool writeLog(const QDateTime& now) {
    const auto may = fixtureCatalogue("2025-05-23.json");
    const auto november = fixtureCatalogue("2025-11-11.json");
    const auto august = fixtureCatalogue("2026-08-19.json");
    if (!may || !november || !august)
        return false;
    QFile::remove(platform::changeLogPath());
    ChangeLog log(platform::changeLogPath(), [now] { return now; });
    const QDateTime earlier = now.addDays(-3);
    const QDateTime recent = now.addSecs(-2 * 3600);
    return log.record(earlier.addDays(-1), earlier, changes::diff(*may, *november)) &&
           log.record(earlier, recent, changes::diff(*november, *august));
}

QImage changesSheet(snapshot::Studio& studio, bool allModels) {
    const QDateTime now = ViewHelpers::shared().now();
    if (!writeLog(now)) {
        std::fprintf(stderr, "pricelark-snapshot: cannot write the change log\n");
        return {};
    }
    const bool pin = !Pins::shared().contains(pinned);
    if (pin)
        Pins::shared().toggle(pinned);

    QImage picture = studio.grabSheet(
        *studio.popover().view(), "showChanges", QStringLiteral("changesSheet"),
        [allModels](QQuickItem& content) {
            if (allModels)
                content.property("changes").value<QObject*>()->setProperty("watchedOnly", false);
        });

    if (pin)
        Pins::shared().toggle(pinned);
    QFile::remove(platform::changeLogPath());
    return picture;
}

} // namespace

PRICELARK_SNAPSHOT_SCREEN("changes",
                          [](snapshot::Studio& studio) { return changesSheet(studio, false); });

PRICELARK_SNAPSHOT_SCREEN("changes-all",
                          [](snapshot::Studio& studio) { return changesSheet(studio, true); });
