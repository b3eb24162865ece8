// A new workload: the effective price of every entry of the real 549-entry catalogue, decoded
// as the app lists the whole catalogue, recomputed at once. One iteration is one change of the
// workload; the workloads taken in turn cross long-context tiers, read and write the cache with
// both lifetimes, and fall back where a cache price is missing.
#include "BenchData.h"

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/models/EffectivePrice.h"
#include "catalogue/wire/CatalogueWire.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

using catalogue::CacheLifetime;
using catalogue::Workload;

const QList<AIModel>& everyModel() {
    static const QList<AIModel> models = [] {
        auto decoded = decodeCatalogue(bench::catalogueBytes(bench::Fixture));
        if (!decoded) {
            std::fprintf(stderr, "%s does not decode\n", bench::catalogueName(bench::Fixture));
            std::exit(1);
        }
        return catalogue::catalogueModels(decoded.value());
    }();
    return models;
}

const Workload workloads[] = {
    {50000, 2000, 80, 0, CacheLifetime::none},
    {250000, 2000, 60, 20, CacheLifetime::oneHour},
    {3000, 1000, 0, 0, CacheLifetime::none},
    {120000, 4000, 70, 10, CacheLifetime::fiveMinutes},
};

void BM_EffectivePrices(benchmark::State& state) {
    const QList<AIModel>& models = everyModel();
    const QDateTime now = bench::fixtureNow();
    std::size_t next = 0;
    for (auto _ : state) {
        const QList<catalogue::EffectivePrice> prices =
            catalogue::effectivePrices(models, workloads[next], now);
        benchmark::DoNotOptimize(prices.constData());
        next = (next + 1) % std::size(workloads);
    }
    state.SetItemsProcessed(state.iterations() * models.size());
    state.SetLabel(bench::catalogueName(bench::Fixture));
}
BENCHMARK(BM_EffectivePrices)->Unit(benchmark::kMicrosecond);

// The same, then the models ordered by their new price as a price sort would order them
// (prices without a number last), to see what the recomputation leaves of the budget.
void BM_EffectivePricesSorted(benchmark::State& state) {
    const QList<AIModel>& models = everyModel();
    const QDateTime now = bench::fixtureNow();
    std::size_t next = 0;
    QList<qsizetype> order(models.size());
    for (auto _ : state) {
        const QList<catalogue::EffectivePrice> prices =
            catalogue::effectivePrices(models, workloads[next], now);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            const auto& pa = prices[a].perMillion;
            const auto& pb = prices[b].perMillion;
            return pa && (!pb || *pa < *pb);
        });
        benchmark::DoNotOptimize(order.constData());
        next = (next + 1) % std::size(workloads);
    }
    state.SetLabel(bench::catalogueName(bench::Fixture));
}
BENCHMARK(BM_EffectivePricesSorted)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
