// The update feed on any bytes a server could send: parsing fails with a reason or yields
// items that each carry a version and a web address; the check's verdict agrees with the
// version order; and that order is a consistent one (reflexive, antisymmetric, transitive)
// over the feed's versions. Inputs that do not start with '<' are read as one version per line,
// so the order is also fuzzed on its own.

#include "FuzzSupport.h"

#include "app/tray/UpdateChecker.h"
#include "platform/core/Http.h"

#include <QList>

#include <vector>

namespace {

// How many versions of one input the order is checked over: every pair is compared.
constexpr qsizetype maxVersions = 32;

int sign(int v) {
    return (v > 0) - (v < 0);
}

// The order must be a consistent one: reflexive, antisymmetric and transitive, with versions
// that compare equal interchangeable everywhere. That holds exactly when some ranking r of the
// versions gives compareVersions(a, b) == sign(r(a) - r(b)) for every pair a, b:
// - if the order is consistent, r(a) = the number of versions below a is such a ranking: a < c
//   puts every version below a, and a itself, below c, so r(a) < r(c); a == c puts the same
//   versions below both, so r(a) == r(c);
// - if such a ranking exists, the order is the order of the integers carried over through r,
//   which is consistent.
// So counting, then checking every pair against the counts, proves with n² comparisons what
// checking every triple proves with n³. (Sorting by compareVersions and checking neighbours
// would not do: sorting by an inconsistent order is undefined behaviour.)
void checkOrder(const QStringList& versions) {
    const qsizetype n = versions.size();
    std::vector<int> order(std::size_t(n * n)); // order[i * n + j]: sign(compare(i, j))
    std::vector<int> rank(std::size_t(n), 0);
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < n; ++j) {
            const int c = sign(app::compareVersions(versions[i], versions[j]));
            order[std::size_t(i * n + j)] = c;
            rank[std::size_t(i)] += c > 0;
        }
    }
    const auto ranks = [&] {
        QString text;
        for (qsizetype i = 0; i < n; ++i)
            text += QStringLiteral("\n    %1  %2").arg(rank[std::size_t(i)]).arg(versions[i]);
        return text;
    };
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = 0; j < n; ++j) {
            FUZZ_CHECK(order[std::size_t(i * n + j)] ==
                           sign(rank[std::size_t(i)] - rank[std::size_t(j)]),
                       versions[i] + QStringLiteral(" against ") + versions[j] +
                           QStringLiteral(", versions by the number below them:") + ranks());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (!bytes.startsWith('<')) {
        checkOrder(QString::fromUtf8(bytes).split(QLatin1Char('\n')).mid(0, maxVersions));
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
        if (versions.size() < maxVersions)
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
