// The catalogue refresh cycle in process: decode, merge with the curated list, find the new
// models, compute the label. Run on the largest real catalogue and on a synthetic one of
// 20,000 entries, plus each step alone so that a regression points at its step.
#include "app/StatusLabel.h"
#include "catalogue/CatalogueMerge.h"
#include "catalogue/CatalogueWire.h"
#include "config/RemoteConfig.h"
#include "support/FaultCatalogue.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QByteArray readFixture(const char* name) {
    QFile file(QStringLiteral(PRICELARK_FIXTURES_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", name);
        std::exit(1);
    }
    return file.readAll();
}

// A moment shortly after the fixture's newest entry, so that its new-model list is not empty.
QDateTime fixtureNow() {
    return QDateTime::fromSecsSinceEpoch(1786722910 + 3600, Qt::UTC);
}

const QByteArray& fixtureBytes() {
    static const QByteArray bytes = readFixture("2026-08-19.json");
    return bytes;
}

const QByteArray& syntheticBytes() {
    static const QByteArray bytes = [] {
        QStringList curatedIds;
        for (const CuratedModel& m : RemoteConfig::builtIn().curatedModels)
            curatedIds.append(m.id);
        return faults::syntheticCatalogue(20000, fixtureNow(), curatedIds);
    }();
    return bytes;
}

const QByteArray& input(int which) {
    return which == 0 ? fixtureBytes() : syntheticBytes();
}

void setLabel(benchmark::State& state, int which) {
    state.SetLabel(which == 0 ? "fixture 549" : "synthetic 20000");
    state.SetBytesProcessed(qint64(state.iterations()) * input(which).size());
}

void BM_RefreshCycle(benchmark::State& state) {
    const QByteArray& bytes = input(int(state.range(0)));
    const QList<CuratedModel>& curated = RemoteConfig::builtIn().curatedModels;
    const QDateTime now = fixtureNow();
    for (auto _ : state) {
        auto decoded = decodeCatalogue(bytes);
        if (!decoded) {
            state.SkipWithError(qPrintable(decoded.error()));
            break;
        }
        const QList<ORModel>& catalogue = decoded.value();
        QList<AIModel> models = catalogue::mergeCurated(catalogue, curated);
        QList<AIModel> fresh = catalogue::findNewModels(catalogue, now);
        QString label = app::statusLabel(QStringLiteral("name+price"), {}, models);
        benchmark::DoNotOptimize(models);
        benchmark::DoNotOptimize(fresh);
        benchmark::DoNotOptimize(label);
    }
    setLabel(state, int(state.range(0)));
}
BENCHMARK(BM_RefreshCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
    const QByteArray& bytes = input(int(state.range(0)));
    for (auto _ : state) {
        auto decoded = decodeCatalogue(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    setLabel(state, int(state.range(0)));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MergeAndNewModels(benchmark::State& state) {
    const QList<ORModel> catalogue = decodeCatalogue(input(int(state.range(0)))).value();
    const QList<CuratedModel>& curated = RemoteConfig::builtIn().curatedModels;
    const QDateTime now = fixtureNow();
    for (auto _ : state) {
        QList<AIModel> models = catalogue::mergeCurated(catalogue, curated);
        QList<AIModel> fresh = catalogue::findNewModels(catalogue, now);
        benchmark::DoNotOptimize(models);
        benchmark::DoNotOptimize(fresh);
    }
    state.SetLabel(state.range(0) == 0 ? "fixture 549" : "synthetic 20000");
}
BENCHMARK(BM_MergeAndNewModels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The label over the curated list (what the tray computes every minute) and over every model
// of the big catalogue (the worst a huge curated list could do).
void BM_Label(benchmark::State& state) {
    const QList<ORModel> catalogue = decodeCatalogue(input(int(state.range(0)))).value();
    QList<AIModel> models;
    if (state.range(0) == 0) {
        models = catalogue::mergeCurated(catalogue, RemoteConfig::builtIn().curatedModels);
    } else {
        models.reserve(catalogue.size());
        for (const ORModel& entry : catalogue)
            models.append(makeModel(entry, nullptr, false));
    }
    const QSet<QString> pins{models.constLast().id};
    const QString style =
        state.range(1) ? QStringLiteral("cheapest") : QStringLiteral("name+price");
    for (auto _ : state) {
        QString label = app::statusLabel(style, pins, models);
        benchmark::DoNotOptimize(label);
    }
    state.SetLabel(QStringLiteral("%1 models, %2").arg(models.size()).arg(style).toStdString());
}
BENCHMARK(BM_Label)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(
    benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
