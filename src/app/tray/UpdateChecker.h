#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QMessageBox;
class QSettings;
namespace platform {
class HttpClient;
struct HttpResult;
} // namespace platform

namespace app {

// One release in the appcast: an RSS 2.0 <item> with Sparkle's version elements (or the same
// attributes on its <enclosure>), see packaging/appcast.xml.
struct AppcastItem {
    QString title;
    QString version;      // sparkle:version, what versions are compared by
    QString shortVersion; // sparkle:shortVersionString, what the user is shown; may be empty
    QUrl downloadUrl;     // the enclosure's url; may be empty when the item has a page
    QUrl pageUrl;         // the item's <link>; may be empty when the item has an enclosure

    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
    // Where "Open Download Page" goes: the release page, else the download itself.
    QUrl downloadPage() const { return pageUrl.isEmpty() ? downloadUrl : pageUrl; }
};

// Reads an appcast. The document must be an <rss> with a <channel>; every item must carry a
// version and an http(s) address (link or enclosure), or the whole feed is refused.
platform::Decoded<QList<AppcastItem>> parseAppcast(const QByteArray& xml);

// Below, at or above zero as `a` is older than, the same as or newer than `b`. Numbers compare
// as numbers (1.10 > 1.9), missing parts count as zero (1.0 == 1), and a pre-release suffix
// comes before its release (1.1b2 < 1.1 < 1.1.1).
int compareVersions(QStringView a, QStringView b);

struct UpdateCheckResult {
    // PackageManaged: this build has no feed; its updates come from the package manager.
    enum class Outcome { UpdateAvailable, UpToDate, Failed, PackageManaged };
    Outcome outcome = Outcome::Failed;
    AppcastItem latest; // the newest release, for UpdateAvailable
    QString error;      // why the check failed, for Failed
};

// What a fetched feed means for the running version.
UpdateCheckResult evaluateAppcast(const platform::HttpResult& result,
                                  const QString& currentVersion);

// How long to wait before the next scheduled check: a day after the last one, but never
// sooner than `startDelay` after launch (start-up has its own work to do first).
std::chrono::milliseconds nextCheckDelay(const std::optional<QDateTime>& lastCheck,
                                         const QDateTime& now,
                                         std::chrono::milliseconds startDelay);

// The dialog a check ends in: a newer version with a button that opens its download page,
// "You're up to date", why the check failed, or that the package manager brings updates.
// Deletes itself when closed.
QMessageBox* makeUpdateMessageBox(const UpdateCheckResult& result, const QString& currentVersion);

// Checks the appcast for a newer version: on demand, and on a schedule of once a day. A
// scheduled check that finds a newer version announces each version once; its failures are
// only logged. Without a feed address (a build for a distribution's packages, whose package
// manager updates it) nothing is ever requested: there are no scheduled checks, and a check on
// demand answers PackageManaged at once.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    static constexpr auto checkInterval = std::chrono::hours(24);
    static constexpr auto firstCheckDelay = std::chrono::minutes(5);
    static constexpr auto requestTimeout = std::chrono::seconds(30);
    static constexpr qint64 maxFeedBytes = 1024 * 1024;
    static inline const QString lastCheckKey = QStringLiteral("Pricelark.updates.lastCheck");
    static inline const QString announcedKey = QStringLiteral("Pricelark.updates.announced");

    // The feed this build was configured with (PRICELARK_UPDATE_FEED); empty by default.
    static QUrl defaultFeedUrl();

    UpdateChecker(platform::HttpClient& http, QUrl feedUrl, QString currentVersion,
                  QSettings& settings, platform::Clock clock = platform::systemClock(),
                  QObject* parent = nullptr);

    QString currentVersion() const { return m_currentVersion; }
    bool hasFeed() const { return !m_feedUrl.isEmpty(); }

    // Fetches the feed once; `done` runs when the check has ended, either way (at once, without
    // a feed).
    void checkNow(std::function<void(const UpdateCheckResult&)> done);

    // Arms the daily check, when there is a feed.
    void startScheduledChecks();
    const QTimer& scheduleTimer() const { return m_timer; }

signals:
    // A scheduled check found a version newer than this one that was not announced before.
    void updateFound(const UpdateCheckResult& result);

private:
    void scheduledCheck();
    void scheduleNext();

    platform::HttpClient& m_http;
    QUrl m_feedUrl;
    QString m_currentVersion;
    QSettings& m_settings;
    platform::Clock m_clock;
    QTimer m_timer;
};

} // namespace app

Q_DECLARE_METATYPE(app::UpdateCheckResult)
