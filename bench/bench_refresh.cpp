// The catalogue refresh cycle in process: decode, merge with the curated list, find the new
// models, compute the label. Run on the largest real catalogue and on a synthetic one of
// 20,000 entries, plus each step alone so that a regression points at its step, and the
// decoder on QJsonDocument alone for comparison.
#include "BenchData.h"

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "catalogue/wire/CatalogueWireFast.h"
#include "config/RemoteConfig.h"
#include "text/StatusLabel.h"

#include <benchmark/benchmark.h>

namespace {

using bench::catalogueBytes;
using bench::catalogueName;

void setLabel(benchmark::State& state, int which) {
    state.SetLabel(catalogueName(which));
    state.SetBytesProcessed(qint64(state.iterations()) * catalogueBytes(which).size());
}

void BM_RefreshCycle(benchmark::State& state) {
    const QByteArray& bytes = catalogueBytes(int(state.range(0)));
    const QList<CuratedModel>& curated = RemoteConfig::builtIn().curatedModels;
    const QDateTime now = bench::fixtureNow();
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
    const QByteArray& bytes = catalogueBytes(int(state.range(0)));
    for (auto _ : state) {
        auto decoded = decodeCatalogue(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    setLabel(state, int(state.range(0)));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same document through QJsonDocument alone (what decodeCatalogue falls back to), and
// through the fast path alone, which must take the real catalogue without falling back.
void BM_DecodeWithQt(benchmark::State& state) {
    const QByteArray& bytes = catalogueBytes(int(state.range(0)));
    for (auto _ : state) {
        auto decoded = decodeCatalogueWithQt(bytes);
        benchmark::DoNotOptimize(decoded);
    }
    setLabel(state, int(state.range(0)));
}
BENCHMARK(BM_DecodeWithQt)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeFastPathOnly(benchmark::State& state) {
    const QByteArray& bytes = catalogueBytes(int(state.range(0)));
    for (auto _ : state) {
        auto decoded = catalogue::detail::decodeCatalogueFast(bytes);
        if (!decoded) {
            state.SkipWithError("the fast path declined the document");
            break;
        }
        benchmark::DoNotOptimize(decoded);
    }
    setLabel(state, int(state.range(0)));
}
BENCHMARK(BM_DecodeFastPathOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MergeAndNewModels(benchmark::State& state) {
    const QList<ORModel> catalogue = decodeCatalogue(catalogueBytes(int(state.range(0)))).value();
    const QList<CuratedModel>& curated = RemoteConfig::builtIn().curatedModels;
    const QDateTime now = bench::fixtureNow();
    for (auto _ : state) {
        QList<AIModel> models = catalogue::mergeCurated(catalogue, curated);
        QList<AIModel> fresh = catalogue::findNewModels(catalogue, now);
        benchmark::DoNotOptimize(models);
        benchmark::DoNotOptimize(fresh);
    }
    state.SetLabel(catalogueName(int(state.range(0))));
}
BENCHMARK(BM_MergeAndNewModels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
