// The update feed on any bytes a server could send: parsing fails with a reason or yields
// items that each carry a version and a web address; the check's verdict agrees with the
// version order; and that order is a consistent one (reflexive, antisymmetric, transitive)
// over the feed's versions. Inputs that do not start with '<' are read as one version per line,
// so the order is also fuzzed on its own.

#include "FuzzSupport.h"

#include "app/UpdateChecker.h"
#include "platform/Http.h"

#include <QList>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

void checkOrder(const QStringList& versions) {
    for (const QString& a : versions) {
        FUZZ_CHECK(app::compareVersions(a, a) == 0, a);
        for (const QString& b : versions) {
            const int ab = sign(app::compareVersions(a, b));
            FUZZ_CHECK(ab == -sign(app::compareVersions(b, a)), a + QStringLiteral(" / ") + b);
            for (const QString& c : versions) {
                const int bc = sign(app::compareVersions(b, c));
                const int ac = sign(app::compareVersions(a, c));
                const QString trio = a + QStringLiteral(" / ") + b + QStringLiteral(" / ") + c;
                if (ab == bc && ab != 0)
                    FUZZ_CHECK(ac == ab, trio);
                if (ab == 0)
                    FUZZ_CHECK(ac == bc, trio);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (!bytes.startsWith('<')) {
        checkOrder(QString::fromUtf8(bytes).split(QLatin1Char('\n')).mid(0, 12));
        return 0;
    }

    const auto feed = app::parseAppcast(bytes);
    fuzz::checkReason(feed);
    if (!feed)
        return 0;
    QStringList versions{QStringLiteral("1.0")};
    for (const app::AppcastItem& item : feed.value()) {
        FUZZ_CHECK(!item.version.isEmpty(), item.title);
        const QUrl page = item.downloadPage();
        FUZZ_CHECK(page.isValid() && (page.scheme() == QLatin1String("https") ||
                                      page.scheme() == QLatin1String("http")),
                   page.toString());
        if (versions.size() < 12)
            versions.append(item.version);
    }
    checkOrder(versions);

    platform::HttpResult answer;
    answer.isHttp = true;
    answer.status = 200;
    answer.body = bytes;
    const app::UpdateCheckResult result = app::evaluateAppcast(answer, QStringLiteral("1.0"));
    using Outcome = app::UpdateCheckResult::Outcome;
    FUZZ_CHECK(result.outcome != Outcome::Failed, result.error);
    bool newer = false;
    for (const app::AppcastItem& item : feed.value())
        newer = newer || app::compareVersions(item.version, QStringLiteral("1.0")) > 0;
    FUZZ_CHECK((result.outcome == Outcome::UpdateAvailable) == newer, result.latest.version);
    if (newer) {
        for (const app::AppcastItem& item : feed.value())
            FUZZ_CHECK(app::compareVersions(item.version, result.latest.version) <= 0,
                       item.version + QStringLiteral(" > ") + result.latest.version);
    }
    return 0;
}
