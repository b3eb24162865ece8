// The recently added strip on its first and last page, and the two sheets (comparison of
// three models, cost calculator) as the popover presents them; the calculator also with part
// of the input cached and a prompt long enough to reach the tiers and exceed the smaller
// contexts. The strip shows only for a catalogue with recent models:
// tests/fixtures/recent-catalogue.json has seven.

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/store/ModelStore.h"
#include "ui/ViewHelpers.h"
#include "ui/calculator/CalculatorSettings.h"
#include "ui/strip/StripSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// The popover, with the views' clocks a few minutes after the fetch (whose time is the
// tool's), so that the header and the cards' ages read as they did then.
QQuickItem* popoverView(snapshot::Studio& studio) {
    const QDateTime now = studio.store().lastFetch().addSecs(4 * 60);
    ViewHelpers::shared().setClock([now] { return now; });
    StripSupport::shared().setClock([now] { return now; });
    return studio.popover().view();
}

QImage stripOnPage(snapshot::Studio& studio, bool lastPage) {
    QQuickItem* view = popoverView(studio);
    const auto count = studio.store().newModels().size();
    const int last = std::max(0, int((count + 2) / 3) - 1);
    view->setProperty("newPage", lastPage ? last : 0);
    return studio.grab(studio.popover());
}

// Opens one of the popover's sheets and takes its picture.
QImage sheet(snapshot::Studio& studio, const char* flag, const QString& sheetName) {
    return studio.grabSheet(*popoverView(studio), flag, sheetName);
}

} // namespace

PRICELARK_SNAPSHOT_SCREEN("strip-first",
                          [](snapshot::Studio& studio) { return stripOnPage(studio, false); });

PRICELARK_SNAPSHOT_SCREEN("strip-last",
                          [](snapshot::Studio& studio) { return stripOnPage(studio, true); });

// Three models far apart in the curated list, so the columns differ in every row.
PRICELARK_SNAPSHOT_SCREEN("compare", [](snapshot::Studio& studio) {
    const QList<AIModel>& models = studio.store().models();
    QStringList ids;
    for (qsizetype i : {qsizetype(0), models.size() / 2, models.size() - 1}) {
        if (i >= 0 && i < models.size() && !ids.contains(models[i].id))
            ids.append(models[i].id);
    }
    popoverView(studio)->setProperty("compareSelection", ids);
    return sheet(studio, "showCompareSheet", QStringLiteral("compareSheet"));
});

PRICELARK_SNAPSHOT_SCREEN("calculator", [](snapshot::Studio& studio) {
    return sheet(studio, "showCalculator", QStringLiteral("calculatorSheet"));
});

PRICELARK_SNAPSHOT_SCREEN("calculator-cached", [](snapshot::Studio& studio) {
    CalculatorSettings& settings = CalculatorSettings::shared();
    const double input = settings.inputTokens();
    const double cached = settings.cachedPercent();
    settings.setInputTokens(250'000);
    settings.setCachedPercent(40);
    QImage picture = sheet(studio, "showCalculator", QStringLiteral("calculatorSheet"));
    settings.setInputTokens(input);
    settings.setCachedPercent(cached);
    return picture;
});
