#pragma once

#include "app/terminal/BarFormats.h"
#include "catalogue/store/ModelStore.h"
#include "config/ConfigStore.h"
#include "platform/core/Clock.h"
#include "platform/core/Endpoints.h"
#include "text/StatusLabel.h"
#include "tracking/Pins.h"
#include "tracking/Prefs.h"
#include "tracking/UserModels.h"
#include "tracking/WorkloadSettings.h"

#include <QString>

#include <chrono>
#include <functional>

class QSettings;

namespace app {

// The stores of the modes that leave the user's state alone (--print and --watch): the
// configuration as the tray left it in the settings (else the built-in one), the catalogue with
// the shared cache, the label style, the pins, the user's own list and workload. Each is fetched on
// demand; no setting, history or notice is ever written. The one thing kept is the catalogue
// cache, derived data: a fetch that decoded is stored there for the next caller (see
// ModelStore::CacheUse::Guest), so that a bar running --print every few seconds asks the
// server at most once a minute.
class ReadOnlyStores {
public:
    // A catalogue fetched this recently stands for a fetch of its own: bars that run --print
    // every few seconds, and several bars started together, do not each ask the server again.
    static constexpr auto recentCacheAge = std::chrono::minutes(1);

    ReadOnlyStores(const platform::Endpoints& endpoints, QSettings& settings,
                   const QString& cachePath, platform::Clock clock = platform::systemClock());

    // Puts the cached catalogue on show, if it was fetched from this catalogue address. It may
    // stand for a fetch (recentCache()) when it was fetched less than recentCacheAge ago from a
    // network address: a local file costs nothing to read again, and may well have changed
    // since.
    bool loadCache() { return m_catalogue.loadCache(); }
    bool recentCache() const;
    // Fetches the configuration, then the catalogue; `done` runs once both have ended.
    void fetch(std::function<void()> done);

    ModelStore& catalogue() { return m_catalogue; }
    const ModelStore& catalogue() const { return m_catalogue; }
    std::chrono::minutes refreshInterval() const;
    // Prices for `workload` in this run, whatever the settings say (--workload).
    void useWorkload(const catalogue::Workload& workload) { m_oneRun = workload; }
    // The stored workload and its switch, or the workload of this run, in use.
    LabelPricing pricing() const;
    // The panel label over the data on show, as the tray would set it.
    QString label() const;
    BarState barState() const;

private:
    ConfigStore m_config;
    ModelStore m_catalogue;
    platform::Clock m_clock;
    Prefs m_prefs;
    Pins m_pins;
    UserModels m_userModels;
    WorkloadSettings m_workload;
    std::optional<catalogue::Workload> m_oneRun;
};

} // namespace app
