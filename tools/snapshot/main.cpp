// pricelark-snapshot: renders the app's screens offscreen, in both themes, with the data of a
// given catalogue, to PNG files a reviewer can look at without a desktop.
//
//   pricelark-snapshot --catalogue-url tests/fixtures/2026-08-19.json --out /tmp/shots
//
// Everything runs against a temporary home: the user's settings, data and session bus are
// never touched, and nothing is fetched but the addresses given.

#include "Snapshot.h"

#include "app/tray/QmlSetup.h"
#include "catalogue/store/ModelStore.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/ConfigStore.h"
#include "config/RemoteConfig.h"
#include "platform/core/Endpoints.h"
#include "platform/core/Http.h"
#include "platform/core/Settings.h"
#include "tracking/Prefs.h"
#include "ui/ViewHelpers.h"
#include "ui/theme/Tokens.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Points HOME, the XDG directories and the session bus into `root`, before Qt reads any of
// them.
void isolate(const QString& root) {
    const auto set = [&](const char* name, const QString& sub) {
        const QString dir = root + sub;
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    };
    set("HOME", QStringLiteral("/home"));
    set("XDG_CONFIG_HOME", QStringLiteral("/config"));
    set("XDG_DATA_HOME", QStringLiteral("/data"));
    set("XDG_CACHE_HOME", QStringLiteral("/cache"));
    set("XDG_STATE_HOME", QStringLiteral("/state"));
    set("XDG_RUNTIME_DIR", QStringLiteral("/runtime"));
    // Only the owner may read, write or enter the runtime directory.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The bus address names a socket inside the temporary root that is never created, so nothing
    // can reach the real session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(root) + "/no-bus");
    // The offscreen platform and the software renderer let the tool run without a display or a
    // GPU.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
}

// Prints the message and returns 1, so main can return the call directly.
int fail(const QString& message) {
    std::fprintf(stderr, "pricelark-snapshot: %s\n", qPrintable(message));
    return 1;
}

// Three outcomes: nullopt when the option is not given, an empty QUrl when the value is invalid or
// has no scheme, otherwise the address.
std::optional<QUrl> addressOption(const QCommandLineParser& parser, const QString& name) {
    if (!parser.isSet(name))
        return std::nullopt;
    // A relative path such as tests/x.json resolves against the working directory and becomes a
    // file address.
    const QUrl url =
        QUrl::fromUserInput(parser.value(name), QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid() || url.scheme().isEmpty())
        return QUrl();
    return url;
}

// A clock for the "new in the last 30 days" rule: the given time, else a day after the newest
// model of the catalogue, so that pictures of an old catalogue look as they did then.
platform::Clock snapshotClock(const QByteArray& catalogue, const QString& now) {
    // An empty or invalid --now gives an invalid time, which falls back to the catalogue.
    QDateTime at = QDateTime::fromString(now, Qt::ISODate);
    if (!at.isValid()) {
        double newest = 0;
        // A catalogue that cannot be decoded, or whose models have no creation time, leaves newest
        // at 0, and the current UTC time is used.
        if (auto decoded = decodeCatalogue(catalogue)) {
            for (const ORModel& m : decoded.value())
                newest = std::max(newest, m.created.value_or(0));
        }
        // For example, a newest model created at 1,700,000,000 s gives a clock fixed at
        // 1,700,086,400 s.
        at = newest > 0 ? QDateTime::fromSecsSinceEpoch(qint64(newest) + 86400, Qt::UTC)
                        : QDateTime::currentDateTimeUtc();
    }
    // The clock is frozen: every call returns the same moment.
    return [at] { return at; };
}

platform::HttpResult fetch(const QUrl& url) {
    platform::HttpResult out;
    QEventLoop loop;
    // The loop is the callback's context, and the callback writes the result through the captured
    // reference before quitting the loop.
    platform::HttpClient::shared().send(url, platform::HttpOptions{}, &loop,
                                        [&](const platform::HttpResult& r) {
                                            out = r;
                                            loop.quit();
                                        });
    // Blocks until the reply arrives, so fetch is synchronous for its caller.
    loop.exec();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // The directory is removed again when `home` goes out of scope at the end of main.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pricelark-snapshot-XXXXXX"));
    if (!home.isValid())
        return fail(QStringLiteral("cannot create a temporary directory"));
    // The environment must be set before QApplication exists, since Qt reads these variables while
    // it starts.
    isolate(home.path());

    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pricelark"));
    QCoreApplication::setApplicationName(QStringLiteral("Pricelark"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Renders the app's screens offscreen to <out>/<screen>-dark.png and "
                       "<out>/<screen>-light.png."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("catalogue-url"), QStringLiteral("Catalogue to show (address or file)."),
         QStringLiteral("url")},
        {QStringLiteral("out"), QStringLiteral("Directory for the pictures."),
         QStringLiteral("dir")},
        {QStringLiteral("config-url"),
         QStringLiteral("Configuration to use (address or file); the built-in one otherwise."),
         QStringLiteral("url")},
        {QStringLiteral("site-root"), QStringLiteral("Site root handed to the views."),
         QStringLiteral("url")},
        {QStringLiteral("screen"), QStringLiteral("Render only this screen (repeatable)."),
         QStringLiteral("name")},
        {QStringLiteral("now"),
         QStringLiteral("The time the views see (ISO 8601); a day after the catalogue's newest "
                        "model by default."),
         QStringLiteral("time")},
        {QStringLiteral("list"), QStringLiteral("List the screens and exit.")},
    });
    parser.process(application);

    // --list is handled before any other option is checked, so it works without a catalogue or an
    // output directory.
    const QList<snapshot::Screen> all = snapshot::screens();
    if (parser.isSet(QStringLiteral("list"))) {
        for (const snapshot::Screen& screen : all)
            std::printf("%s\n", qPrintable(screen.name));
        return 0;
    }

    const std::optional<QUrl> catalogueUrl = addressOption(parser, QStringLiteral("catalogue-url"));
    // An unset option and an unusable address are both refused.
    if (!catalogueUrl || catalogueUrl->isEmpty())
        return fail(QStringLiteral("--catalogue-url needs an address or a file"));
    if (!parser.isSet(QStringLiteral("out")))
        return fail(QStringLiteral("--out needs a directory"));
    const QString out = parser.value(QStringLiteral("out"));
    if (!QDir().mkpath(out))
        return fail(QStringLiteral("cannot create %1").arg(out));

    QStringList wanted = parser.values(QStringLiteral("screen"));
    // Unknown screen names fail before anything is fetched.
    for (const QString& name : wanted) {
        if (std::none_of(all.cbegin(), all.cend(),
                         [&](const snapshot::Screen& s) { return s.name == name; }))
            return fail(QStringLiteral("no screen called %1 (see --list)").arg(name));
    }

    // The configuration: the built-in one unless another was named.
    QList<CuratedModel> curated = RemoteConfig::builtIn().curatedModels;
    // The configuration is fetched only when --config-url is given; it must come back ok, not just
    // arrive.
    if (const auto configUrl = addressOption(parser, QStringLiteral("config-url"))) {
        const platform::HttpResult result = fetch(*configUrl);
        if (!result.ok())
            return fail(QStringLiteral("cannot read the configuration: %1")
                            .arg(result.failed() ? result.transportError
                                                 : QStringLiteral("status %1").arg(result.status)));
        auto decoded = decodeRemoteConfig(result.body);
        if (!decoded)
            return fail(QStringLiteral("configuration refused: %1").arg(decoded.error()));
        curated = decoded.value().curatedModels;
    }

    // This body only feeds the clock. The store reads the same address again when it refreshes
    // below, and problems with its content are reported there.
    const platform::HttpResult catalogue = fetch(*catalogueUrl);
    if (catalogue.failed())
        return fail(QStringLiteral("cannot read the catalogue: %1").arg(catalogue.transportError));
    const platform::Clock clock =
        snapshotClock(catalogue.body, parser.value(QStringLiteral("now")));
    // The store gets a copy of the curated list and the same frozen clock as the views.
    ModelStore store(
        platform::HttpClient::shared(), *catalogueUrl, [curated] { return curated; }, clock);
    {
        QEventLoop loop;
        // The refresh callback quits the loop, so execution waits here until the catalogue has
        // loaded or failed.
        store.refresh([&loop] { loop.quit(); });
        loop.exec();
    }
    if (store.lastError())
        return fail(QStringLiteral("catalogue refused: %1").arg(*store.lastError()));

    QString siteRoot = platform::defaultSiteRoot();
    if (const auto root = addressOption(parser, QStringLiteral("site-root")))
        siteRoot = root->toString();

    // The QML setup runs before the engine that every Studio shares is created.
    app::setUpQml();
    QQmlEngine engine;
    int failures = 0;
    for (const snapshot::Screen& screen : all) {
        if (!wanted.isEmpty() && !wanted.contains(screen.name))
            continue;
        // Each screen is rendered dark first, then light.
        for (const bool light : {false, true}) {
            // Every screen starts with the views reading the tool's time, as the store does.
            ViewHelpers::shared().setClock(clock);
            Prefs::shared().setLightTheme(light);
            Tokens::shared().setDark(!light);
            QImage picture;
            {
                // The Studio lives only for this block, so the windows of one pass are destroyed
                // before the next pass starts; the picture outlives it.
                snapshot::Studio studio(store, engine, siteRoot, light);
                picture = screen.prepare(studio);
            }
            const QString path = QStringLiteral("%1/%2-%3.png")
                                     .arg(out, screen.name,
                                          light ? QStringLiteral("light") : QStringLiteral("dark"));
            // An empty picture or a failed save counts as a failure, and the run moves on to the
            // next picture.
            if (picture.isNull() || !picture.save(path)) {
                std::fprintf(stderr, "pricelark-snapshot: %s: no picture\n", qPrintable(path));
                ++failures;
                continue;
            }
            std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
        }
    }
    // Any failure makes the whole run exit with 1, even though every other picture was written.
    return failures == 0 ? 0 : 1;
}
