// The screens with the user's workload in use: an agent's call (50k tokens in, 2k out, 80 % of
// the input read from the prompt cache) prices the list, sorted by price, and the same list
// sorted by its blended price beside it; an expanded row with both prices; the comparison and
// the calculator (which then also takes the share written to the cache); and Preferences.

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "app/tray/windows/PreferencesWindow.h"
#include "catalogue/store/ModelStore.h"
#include "tracking/WorkloadSettings.h"
#include "ui/ViewHelpers.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Long enough for the score bars, which fill one row after another, to finish.
constexpr auto barsFilled = 1800ms;

const catalogue::Workload agentCall{50'000, 2'000, 80, 0, catalogue::CacheLifetime::none};

// Puts a workload in use for one screen and restores what the settings held.
class WorkloadInUse {
public:
    explicit WorkloadInUse(const catalogue::Workload& workload, bool inUse = true)
        : m_settings(WorkloadSettings::shared())
        , m_workload(m_settings.workload())
        , m_inUse(m_settings.inUse()) {
        m_settings.setWorkload(workload);
        m_settings.setInUse(inUse);
    }
    ~WorkloadInUse() {
        m_settings.setWorkload(m_workload);
        m_settings.setInUse(m_inUse);
    }
    WorkloadInUse(const WorkloadInUse&) = delete;
    WorkloadInUse& operator=(const WorkloadInUse&) = delete;

private:
    WorkloadSettings& m_settings;
    catalogue::Workload m_workload;
    bool m_inUse;
};

// The popover sorted by price, with its header reading "updated 4m ago".
QQuickItem* sortedByPrice(snapshot::Studio& studio) {
    const QDateTime now = studio.store().lastFetch().addSecs(4 * 60);
    ViewHelpers::shared().setClock([now] { return now; });
    QQuickItem* view = studio.popover().view();
    view->setProperty("sortKey", QStringLiteral("price"));
    return view;
}

QImage byPrice(snapshot::Studio& studio, bool inUse) {
    const WorkloadInUse workload(agentCall, inUse);
    sortedByPrice(studio);
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
}

} // namespace

// The same list and the same call without the switch: the blended order it replaces.
PRICELARK_SNAPSHOT_SCREEN("popover-price",
                          [](snapshot::Studio& studio) { return byPrice(studio, false); });

PRICELARK_SNAPSHOT_SCREEN("popover-workload",
                          [](snapshot::Studio& studio) { return byPrice(studio, true); });

// The cheapest row for the call, expanded: its price for the workload and its blended price.
PRICELARK_SNAPSHOT_SCREEN("popover-workload-expanded", [](snapshot::Studio& studio) {
    const WorkloadInUse workload(agentCall);
    QQuickItem* view = sortedByPrice(studio);
    auto* rows = view->property("listModel").value<QObject*>();
    const QStringList ids = rows ? rows->property("ids").toStringList() : QStringList();
    if (!ids.isEmpty())
        view->setProperty("expandedID", ids.first());
    studio.settle(barsFilled);
    return studio.grab(studio.popover());
});

// The first three models of the price order for the call.
PRICELARK_SNAPSHOT_SCREEN("compare-workload", [](snapshot::Studio& studio) {
    const WorkloadInUse workload(agentCall);
    QQuickItem* view = sortedByPrice(studio);
    auto* rows = view->property("listModel").value<QObject*>();
    const QStringList ids = rows ? rows->property("ids").toStringList() : QStringList();
    view->setProperty("compareSelection", ids.mid(0, 3));
    return studio.grabSheet(*view, "showCompareSheet", QStringLiteral("compareSheet"));
});

// The calculator takes the share written to the cache and its lifetime too.
PRICELARK_SNAPSHOT_SCREEN("calculator-workload", [](snapshot::Studio& studio) {
    catalogue::Workload writing = agentCall;
    writing.cachedPercent = 70;
    writing.writtenPercent = 10;
    writing.cacheLifetime = catalogue::CacheLifetime::fiveMinutes;
    const WorkloadInUse workload(writing);
    return studio.grabSheet(*sortedByPrice(studio), "showCalculator",
                            QStringLiteral("calculatorSheet"));
});

PRICELARK_SNAPSHOT_SCREEN("preferences-workload", [](snapshot::Studio& studio) {
    catalogue::Workload writing = agentCall;
    writing.writtenPercent = 10;
    writing.cacheLifetime = catalogue::CacheLifetime::oneHour;
    const WorkloadInUse workload(writing);
    auto* preferences = studio.keep(new app::PreferencesWindow(studio.engine()));
    QQuickWindow* window = preferences->present();
    return window ? studio.grab(*window) : QImage();
});
