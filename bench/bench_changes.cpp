// The change log's costs: the diff of two real catalogues nine months apart (549 entries
// after, 341 before) and of a catalogue with itself (what nearly every fetch finds), keeping
// the baseline the next fetch is compared with, and writing and reading a log of those
// changes.
#include "catalogue/changes/CatalogueBaseline.h"
#include "catalogue/changes/CatalogueDiff.h"
#include "catalogue/changes/ChangeLog.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(PRICELARK_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

const QByteArray& olderBody() {
    static const QByteArray body = fixture("2025-11-11.json");
    return body;
}

const QByteArray& newerBody() {
    static const QByteArray body = fixture("2026-08-19.json");
    return body;
}

changes::CatalogueSnapshot snapshotOf(const QByteArray& body, const char* fetchedAt) {
    auto decoded = decodeCatalogue(body);
    if (!decoded)
        qFatal("fixture does not decode: %s", qPrintable(decoded.error()));
    return {std::move(decoded).value(),
            QDateTime::fromString(QString::fromLatin1(fetchedAt), Qt::ISODate)};
}

const changes::CatalogueSnapshot& older() {
    static const changes::CatalogueSnapshot s = snapshotOf(olderBody(), "2025-11-11T12:00:00Z");
    return s;
}

const changes::CatalogueSnapshot& newer() {
    static const changes::CatalogueSnapshot s = snapshotOf(newerBody(), "2026-08-19T12:00:00Z");
    return s;
}

void BM_DiffNineMonths(benchmark::State& state) {
    std::size_t count = 0;
    for (auto _ : state) {
        const QList<changes::Change> list = changes::diff(older(), newer());
        count = std::size_t(list.size());
        benchmark::DoNotOptimize(list);
    }
    state.counters["changes"] = double(count);
    state.SetLabel("2025-11-11 (341) -> 2026-08-19 (549)");
}
BENCHMARK(BM_DiffNineMonths)->Unit(benchmark::kMicrosecond);

void BM_DiffNothingChanged(benchmark::State& state) {
    changes::CatalogueSnapshot later = newer();
    later.fetchedAt = later.fetchedAt.addSecs(1800);
    for (auto _ : state) {
        const QList<changes::Change> list = changes::diff(newer(), later);
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel("2026-08-19 (549), fetched again 30 minutes later");
}
BENCHMARK(BM_DiffNothingChanged)->Unit(benchmark::kMicrosecond);

// What each fetch adds besides the diff: the baseline of the fetch before read back, and the
// new one written.
void BM_EncodeBaseline(benchmark::State& state) {
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray json = changes::encodeBaseline(newer());
        bytes = json.size();
        benchmark::DoNotOptimize(json);
    }
    state.counters["bytes"] = double(bytes);
    state.SetLabel("2026-08-19 (549 entries, 1.28 MB as fetched)");
}
BENCHMARK(BM_EncodeBaseline)->Unit(benchmark::kMicrosecond);

void BM_DecodeBaseline(benchmark::State& state) {
    const QByteArray json = changes::encodeBaseline(newer());
    for (auto _ : state) {
        auto decoded = changes::decodeBaseline(json);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeBaseline)->Unit(benchmark::kMicrosecond);

QList<changes::LoggedChange> loggedNineMonths() {
    const QDateTime seen = newer().fetchedAt;
    QList<changes::LoggedChange> entries;
    for (const changes::Change& c : changes::diff(older(), newer()))
        entries.append({c, seen, seen.addSecs(-1800)});
    return entries;
}

// Also gives the size of one logged change on disk, for the estimate of the log's size.
void BM_EncodeLog(benchmark::State& state) {
    const QList<changes::LoggedChange> entries = loggedNineMonths();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray json = changes::encodeLog(entries);
        bytes = json.size();
        benchmark::DoNotOptimize(json);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["bytes_per_change"] = double(bytes) / double(entries.size());
}
BENCHMARK(BM_EncodeLog)->Unit(benchmark::kMicrosecond);

void BM_DecodeLog(benchmark::State& state) {
    const QByteArray json = changes::encodeLog(loggedNineMonths());
    for (auto _ : state) {
        auto decoded = changes::decodeLog(json);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeLog)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
