#include "app/terminal/WatchMode.h"

#include "app/common/BarStateBus.h"
#include "app/terminal/BarFormats.h"
#include "app/terminal/BarSources.h"
#include "app/terminal/OutputPipe.h"
#include "platform/desktop/ApplicationService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace app {

namespace {

// Prints what the bar shows, following the tray while one runs and fetching by itself when
// none does.
class Watcher : public QObject {
public:
    Watcher(const Options& options, QSettings& settings, const QString& cachePath, OutputPipe& out)
        : m_options(options)
        , m_settings(settings)
        , m_cachePath(cachePath)
        , m_out(out)
        , m_bus(QDBusConnection::sessionBus()) {}

    void start() {
        if (!m_bus.isConnected()) {
            fetchByItself();
            return;
        }
        barbus::registerTypes();
        const QString service = platform::ApplicationService::serviceName();
        // Watching before looking, so that a tray starting in between is not missed.
        auto* watcher =
            new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    if (newOwner.isEmpty())
                        fetchByItself();
                    else
                        followTray();
                });
        if (m_bus.interface()->isServiceRegistered(service))
            followTray();
        else
            fetchByItself();
    }

private:
    void followTray() {
        // Also when following already: a new owner is another tray, which tells its state anew.
        m_fetching = false;
        use(std::make_unique<TrayFollower>(m_bus));
    }

    void fetchByItself() {
        if (m_fetching)
            return;
        m_fetching = true;
        auto fetcher =
            std::make_unique<CatalogueFetcher>(m_options.endpoints, m_settings, m_cachePath);
        CatalogueFetcher& started = *fetcher;
        use(std::move(fetcher));
        started.start();
    }

    void use(std::unique_ptr<BarSource> source) {
        m_source = std::move(source);
        connect(m_source.get(), &BarSource::changed, this, &Watcher::show);
    }

    // A line is printed when what it tells has changed; a new fetch time alone is no news (it
    // changes at every refresh, and the line that goes out carries the latest one).
    void show(const BarState& state) {
        QByteArray key = watchChangeKey(m_options.format, state);
        if (m_printed && key == m_lastKey)
            return;
        m_printed = true;
        m_lastKey = std::move(key);
        m_out.write(watchLine(m_options.format, state));
    }

    const Options& m_options;
    QSettings& m_settings;
    QString m_cachePath;
    OutputPipe& m_out;
    QDBusConnection m_bus;
    std::unique_ptr<BarSource> m_source;
    bool m_fetching = false;
    bool m_printed = false;
    QByteArray m_lastKey;
};

} // namespace

int runWatchMode(const Options& options, QSettings& settings, const QString& cachePath) {
    OutputPipe::ignoreBrokenPipes();
    OutputPipe out(STDOUT_FILENO);
    // The reader is gone: a bar that quit or restarted its module. Nothing to say to anyone.
    QObject::connect(&out, &OutputPipe::closed, [] { QCoreApplication::exit(0); });
    QObject::connect(&out, &OutputPipe::failed, [](const QString& why) {
        std::fprintf(stderr, "pricelark: cannot write the output: %s\n", qPrintable(why));
        QCoreApplication::exit(1);
    });
    Watcher watcher(options, settings, cachePath, out);
    watcher.start();
    return QCoreApplication::exec();
}

} // namespace app
