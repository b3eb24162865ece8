/*
 * Reads an RSS appcast into release items, orders version strings, decides what a fetched feed
 * means for the running version, and schedules and reports the checks. parseAppcast walks the XML
 * with readItem. compareVersions splits versions with VersionParts and compares them part by part.
 * evaluateAppcast combines both to pick the newest item. UpdateChecker sends the request through
 * HttpClient, hands the reply to evaluateAppcast, stores the check time under lastCheckKey, and
 * re-arms its single-shot timer from that time through nextCheckDelay.
 */
#include "app/tray/UpdateChecker.h"

#include "platform/core/Http.h"
#include "platform/core/Logging.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QXmlStreamReader>

#include <algorithm>

namespace app {

namespace {

// Version elements and enclosure attributes are matched only in this namespace; a same-named
// element in no namespace is skipped.
const QString sparkleNamespace =
    QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isWebAddress(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

bool isSparkle(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.namespaceUri() == sparkleNamespace && xml.name() == name;
}

// An element in any namespace, such as a namespaced link, does not match here.
bool isPlain(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.namespaceUri().isEmpty() && xml.name() == name;
}

QString sparkleAttribute(const QXmlStreamAttributes& attributes, const QString& name) {
    return attributes.value(sparkleNamespace, name).toString().trimmed();
}

// Reads one <item>; the reader stands on its start tag and ends on its end tag.
std::optional<AppcastItem> readItem(QXmlStreamReader& xml, qsizetype index, QString& why) {
    // Child order does not matter and unknown children are skipped. When an element repeats, the
    // last one wins.
    AppcastItem item;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QString link;
    QString enclosureUrl;
    while (xml.readNextStartElement()) {
        if (isPlain(xml, QLatin1String("title"))) {
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isPlain(xml, QLatin1String("link"))) {
            link = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isSparkle(xml, QLatin1String("version"))) {
            item.version = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isSparkle(xml, QLatin1String("shortVersionString"))) {
            item.shortVersion =
                xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (isPlain(xml, QLatin1String("enclosure"))) {
            const QXmlStreamAttributes attributes = xml.attributes();
            enclosureUrl = attributes.value(QLatin1String("url")).toString().trimmed();
            enclosureVersion = sparkleAttribute(attributes, QStringLiteral("version"));
            enclosureShortVersion =
                sparkleAttribute(attributes, QStringLiteral("shortVersionString"));
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    // On an XML error `why` stays empty; the caller tells the two kinds of failure apart with
    // xml.hasError().
    if (xml.hasError())
        return std::nullopt;

    // index is the zero-based count of items read so far, so the first item is reported as item 1.
    const QString where = QStringLiteral("item %1").arg(index + 1);
    // The version elements take precedence; the enclosure's attributes only fill in what they left
    // empty.
    if (item.version.isEmpty())
        item.version = enclosureVersion;
    if (item.shortVersion.isEmpty())
        item.shortVersion = enclosureShortVersion;
    if (item.version.isEmpty()) {
        why = QStringLiteral("%1 has no version").arg(where);
        return std::nullopt;
    }
    if (!link.isEmpty()) {
        // StrictMode refuses malformed text instead of repairing it. A relative link has no host
        // and so fails isWebAddress.
        item.pageUrl = QUrl(link, QUrl::StrictMode);
        if (!isWebAddress(item.pageUrl)) {
            why = QStringLiteral("%1 links to something that is not a web page").arg(where);
            return std::nullopt;
        }
    }
    if (!enclosureUrl.isEmpty()) {
        item.downloadUrl = QUrl(enclosureUrl, QUrl::StrictMode);
        if (!isWebAddress(item.downloadUrl)) {
            why = QStringLiteral("%1 has a download that is not a web address").arg(where);
            return std::nullopt;
        }
    }
    // An item passes only with a link or an enclosure address.
    if (item.downloadPage().isEmpty()) {
        why = QStringLiteral("%1 has no download address").arg(where);
        return std::nullopt;
    }
    return item;
}

// Splits a version into runs of digits and runs of other characters, as views into the text;
// dots, dashes, pluses, underscores and spaces only separate. Allocates nothing, since the
// fuzzer compares every pair of a feed's versions for every input.
class VersionParts {
public:
    struct Part {
        bool numeric = false;
        QStringView text;
    };

    explicit VersionParts(QStringView version)
        : m_rest(version) {}

    // The next part, or an empty one once the version is used up.
    Part next() {
        while (!m_rest.isEmpty() && isSeparator(m_rest.front()))
            m_rest = m_rest.mid(1);
        if (m_rest.isEmpty())
            return {};
        // A run ends at a separator or where digits change to other characters or back, so 10rc
        // splits into 10 and rc.
        const bool numeric = m_rest.front().isDigit();
        qsizetype length = 1;
        while (length < m_rest.size() && !isSeparator(m_rest[length]) &&
               m_rest[length].isDigit() == numeric)
            ++length;
        // The part is a view into the caller's text, which must outlive the VersionParts.
        const Part part{numeric, m_rest.first(length)};
        m_rest = m_rest.mid(length);
        return part;
    }

private:
    static bool isSeparator(QChar c) {
        return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
               c == QLatin1Char('_') || c.isSpace();
    }

    QStringView m_rest;
};

// At least one character is kept, so 000 gives 0, not an empty view. Empty input stays empty,
// since size() - 1 is then -1 and the loop never runs.
QStringView withoutLeadingZeros(QStringView digits) {
    qsizetype zeros = 0;
    while (zeros < digits.size() - 1 && digits[zeros] == QLatin1Char('0'))
        ++zeros;
    return digits.mid(zeros);
}

// Compares digit runs of any length without overflowing.
int compareNumbers(QStringView a, QStringView b) {
    // Once leading zeros are gone, a longer run is the larger number. Runs of equal length then
    // order correctly character by character. Example: 0012 against 9 gives 12 against 9, and the
    // longer run wins with 1.
    a = withoutLeadingZeros(a);
    b = withoutLeadingZeros(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

// A numeric run of zeros only, such as 00, counts as zero.
bool isZero(const VersionParts::Part& part) {
    return part.numeric && withoutLeadingZeros(part.text) == QLatin1String("0");
}

// Where the parts a longer version has left, `part` and the rest, put it against the shorter
// one it otherwise equals: trailing zeros change nothing (1.0 == 1), a further number makes a
// later release (1.0.1 > 1.0), a further suffix an earlier one (1.0b1 < 1.0).
int leftoverOrder(VersionParts::Part part, VersionParts& rest) {
    for (; !part.text.isEmpty(); part = rest.next()) {
        if (!isZero(part))
            return part.numeric ? 1 : -1;
    }
    return 0;
}

// The first line is a heading and a blank line sets it off from the body.
QString messageText(const UpdateCheckResult& result, const QString& currentVersion) {
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::UpdateAvailable:
        return QStringLiteral("A new version of Lumenrow is available!\n\n"
                              "Lumenrow %1 is out; you have %2. Open its download page?")
            .arg(result.latest.displayVersion(), currentVersion);
    case UpdateCheckResult::Outcome::UpToDate:
        return QStringLiteral("You're up to date!\n\n"
                              "Lumenrow %1 is the newest version available.")
            .arg(currentVersion);
    case UpdateCheckResult::Outcome::PackageManaged:
        return QStringLiteral("Lumenrow is updated by your package manager\n\n"
                              "This copy of Lumenrow (%1) gets its updates with the rest of "
                              "your system, from the package manager that installed it. If you "
                              "built it from source, build a newer release the same way.")
            .arg(currentVersion);
    case UpdateCheckResult::Outcome::Failed:
        break;
    }
    // Failed leaves the switch and lands here with the stored error text.
    return QStringLiteral("Update check failed\n\nLumenrow could not check for updates: %1")
        .arg(result.error);
}

} // namespace

platform::Decoded<QList<AppcastItem>> parseAppcast(const QByteArray& bytes) {
    using Result = platform::Decoded<QList<AppcastItem>>;
    QXmlStreamReader xml(bytes);
    const auto xmlError = [&xml] {
        return Result::failure(QStringLiteral("the update feed is not valid XML (line %1: %2)")
                                   .arg(xml.lineNumber())
                                   .arg(xml.errorString()));
    };

    // The first start element must be <rss> in no namespace; an empty document and broken XML are
    // told apart by hasError.
    if (!xml.readNextStartElement())
        return xml.hasError() ? xmlError()
                              : Result::failure(QStringLiteral("the update feed is empty"));
    if (!isPlain(xml, QLatin1String("rss")))
        return Result::failure(QStringLiteral("the update feed is not an RSS document"));

    QList<AppcastItem> items;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        // Only the first <channel> is read; any later channel and every other child of <rss> is
        // skipped whole.
        if (!isPlain(xml, QLatin1String("channel")) || sawChannel) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (!isPlain(xml, QLatin1String("item"))) {
                xml.skipCurrentElement();
                continue;
            }
            QString why;
            // One bad item refuses the whole feed, and its message numbers the item by its
            // position among the items read.
            std::optional<AppcastItem> item = readItem(xml, items.size(), why);
            if (!item)
                return xml.hasError() ? xmlError()
                                      : Result::failure(QStringLiteral("the update feed's ") + why);
            items.append(std::move(*item));
        }
    }
    // Anything after the root element must still be well-formed.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError())
        return xmlError();
    // A channel without items gives an empty list, not a failure, and evaluateAppcast then reports
    // up to date.
    if (!sawChannel)
        return Result::failure(QStringLiteral("the update feed has no channel"));
    return items;
}

int compareVersions(QStringView a, QStringView b) {
    VersionParts pa(a);
    VersionParts pb(b);
    for (;;) {
        const VersionParts::Part x = pa.next();
        const VersionParts::Part y = pb.next();
        // When `a` runs out first the leftover parts are b's, so the order is negated; both
        // running out at once gives 0. Example: 1.1 against 1.1b2 reaches b with `a` empty and
        // returns 1.
        if (x.text.isEmpty())
            return -leftoverOrder(y, pb);
        if (y.text.isEmpty())
            return leftoverOrder(x, pa);
        // Example: 1.10 against 1.9 matches at 1, then 10 against 9 differs in length and gives 1.
        if (x.numeric && y.numeric) {
            if (const int c = compareNumbers(x.text, y.text))
                return c;
        } else if (x.numeric != y.numeric) {
            // 1.0.1 against 1.0b: a further number is a later release than a suffix.
            return x.numeric ? 1 : -1;
        } else if (const int c = x.text.compare(y.text, Qt::CaseInsensitive)) {
            // Suffixes compare without case, so RC equals rc, and alpha comes before beta.
            return c < 0 ? -1 : 1;
        }
    }
}

UpdateCheckResult evaluateAppcast(const platform::HttpResult& result,
                                  const QString& currentVersion) {
    // The default outcome is Failed, so each early return below only has to set the error.
    UpdateCheckResult out;
    if (result.failed()) {
        out.error = result.transportError;
        return out;
    }
    if (!result.ok()) {
        out.error = QStringLiteral("the update server answered with status %1").arg(result.status);
        return out;
    }
    const auto feed = parseAppcast(result.body);
    if (!feed) {
        out.error = feed.error();
        return out;
    }
    const QList<AppcastItem>& items = feed.value();
    // max_element keeps the first of equal maxima. An empty list gives cend, which falls through
    // to UpToDate.
    const auto newest =
        std::max_element(items.cbegin(), items.cend(), [](const auto& x, const auto& y) {
            return compareVersions(x.version, y.version) < 0;
        });
    // A newest version equal to the running one counts as up to date.
    if (newest != items.cend() && compareVersions(newest->version, currentVersion) > 0) {
        out.outcome = UpdateCheckResult::Outcome::UpdateAvailable;
        out.latest = *newest;
    } else {
        out.outcome = UpdateCheckResult::Outcome::UpToDate;
    }
    return out;
}

// Example with a five-minute start delay: a check 23 hours ago gives one hour. A check 30 hours
// ago gives a negative delay, raised to five minutes. A check stamped two hours ahead gives 26
// hours, cut to 24.
std::chrono::milliseconds nextCheckDelay(const std::optional<QDateTime>& lastCheck,
                                         const QDateTime& now,
                                         std::chrono::milliseconds startDelay) {
    using std::chrono::milliseconds;
    const milliseconds interval = UpdateChecker::checkInterval;
    if (!lastCheck || !lastCheck->isValid())
        return startDelay;
    const milliseconds due{now.msecsTo(lastCheck->addMSecs(interval.count()))};
    // A last check "in the future" means the clock went back: wait one interval at most.
    return std::clamp(due, startDelay, std::max(startDelay, interval));
}

QMessageBox* makeUpdateMessageBox(const UpdateCheckResult& result, const QString& currentVersion) {
    auto* box = new QMessageBox;
    // The box is returned unshown and deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Software Update"));
    // The reason for a failure and the feed's version texts come from outside.
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText(result, currentVersion));
    if (result.outcome == UpdateCheckResult::Outcome::UpdateAvailable) {
        box->setIcon(QMessageBox::Information);
        QPushButton* open =
            box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        const QUrl page = result.latest.downloadPage();
        // The page is captured by value and the connection is bound to the box, so the handler
        // ends with the dialog and does not depend on `result`.
        QObject::connect(open, &QPushButton::clicked, box,
                         [page] { QDesktopServices::openUrl(page); });
    } else {
        box->setIcon(result.outcome == UpdateCheckResult::Outcome::Failed
                         ? QMessageBox::Warning
                         : QMessageBox::Information);
        box->addButton(QMessageBox::Ok);
    }
    return box;
}

UpdateChecker::UpdateChecker(platform::HttpClient& http, QUrl feedUrl, QString currentVersion,
                             QSettings& settings, platform::Clock clock, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_feedUrl(std::move(feedUrl))
    , m_currentVersion(std::move(currentVersion))
    , m_settings(settings)
    , m_clock(std::move(clock)) {
    // The timer fires once per arming; each check re-arms it through scheduleNext, so every delay
    // is worked out anew from the stored time.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateChecker::scheduledCheck);
}

void UpdateChecker::checkNow(std::function<void(const UpdateCheckResult&)> done) {
    // Without a feed, `done` runs before checkNow returns and nothing is sent.
    if (!hasFeed()) {
        UpdateCheckResult managed;
        managed.outcome = UpdateCheckResult::Outcome::PackageManaged;
        if (done)
            done(managed);
        return;
    }
    platform::HttpOptions options;
    options.timeout = requestTimeout;
    options.maxBodyBytes = maxFeedBytes;
    m_http.send(m_feedUrl, options, this,
                [this, done = std::move(done)](const platform::HttpResult& result) {
                    const UpdateCheckResult checked = evaluateAppcast(result, m_currentVersion);
                    if (checked.outcome == UpdateCheckResult::Outcome::Failed)
                        qCWarning(lcUpdates).noquote() << "Update check failed:" << checked.error;
                    // The time is stored after failures too, so a failed check also waits a full
                    // interval. An on-demand check also moves the stored time, which the next
                    // scheduleNext reads.
                    m_settings.setValue(lastCheckKey, m_clock());
                    if (done)
                        done(checked);
                });
}

void UpdateChecker::startScheduledChecks() {
    // Without a feed the timer is never started, so scheduledCheck never runs.
    if (hasFeed())
        scheduleNext();
}

void UpdateChecker::scheduleNext() {
    std::optional<QDateTime> last;
    const QVariant stored = m_settings.value(lastCheckKey);
    // A missing or unreadable value leaves `last` empty, so the check comes firstCheckDelay after
    // launch.
    if (stored.canConvert<QDateTime>() && stored.toDateTime().isValid())
        last = stored.toDateTime();
    m_timer.start(nextCheckDelay(last, m_clock(), firstCheckDelay));
}

void UpdateChecker::scheduledCheck() {
    checkNow([this](const UpdateCheckResult& result) {
        // The next check is armed before any early return, so the daily cycle goes on after
        // failures and up-to-date answers.
        scheduleNext();
        if (result.outcome != UpdateCheckResult::Outcome::UpdateAvailable)
            return;
        // announcedKey keeps the last announced version text across restarts. The comparison is
        // exact, so only a different version is announced again, and it then replaces the stored
        // one.
        if (m_settings.value(announcedKey).toString() == result.latest.version)
            return;
        m_settings.setValue(announcedKey, result.latest.version);
        emit updateFound(result);
    });
}

} // namespace app
