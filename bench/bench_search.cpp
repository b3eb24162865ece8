// One keystroke of the popover's search, the whole way the list takes it: the list's own
// matches, the catalogue section (every other entry matching), and the row changes a view is
// told of. Over the real 549-entry catalogue and over 20,000 synthetic entries, each with the
// built-in curated list. One iteration is one keystroke: a word typed letter by letter, then
// deleted again the same way.
#include "BenchData.h"

#include "catalogue/models/CatalogueMerge.h"
#include "catalogue/wire/CatalogueWire.h"
#include "config/RemoteConfig.h"
#include "ui/list/ModelListModel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

ModelListModel::Catalogue catalogueOf(int which) {
    auto decoded = decodeCatalogue(bench::catalogueBytes(which));
    if (!decoded) {
        std::fprintf(stderr, "%s does not decode\n", bench::catalogueName(which));
        std::exit(1);
    }
    return std::make_shared<const QList<AIModel>>(catalogue::catalogueModels(decoded.value()));
}

// The texts the search field holds as `word` is typed and deleted: "d", "de", ..., "de", "d", "".
QStringList keystrokes(const QString& word) {
    QStringList texts;
    for (qsizetype n = 1; n <= word.size(); ++n)
        texts.append(word.left(n));
    for (qsizetype n = word.size() - 1; n >= 0; --n)
        texts.append(word.left(n));
    return texts;
}

struct SearchCase {
    const char* word;
    const char* sortKey;
    const char* filter;
};

// "deepseek" matches a fifteenth of the synthetic catalogue and 14 real entries; "model"'s
// first letter matches nearly every entry; "gpt-5" narrows fast; "m" alone is the heaviest
// pair of keystrokes there is: nearly the whole catalogue arrives, sorted, and leaves again.
const SearchCase searchCases[] = {
    {"deepseek", "intelligence", "Top 10"},
    {"model", "price", "All"},
    {"gpt-5", "context", "All"},
    {"m", "price", "All"},
};

void BM_SearchKeystroke(benchmark::State& state) {
    const int which = int(state.range(0));
    const SearchCase& c = searchCases[state.range(1)];
    const auto catalogue = catalogueOf(which);
    ModelListModel model;
    model.setModels(catalogue::mergeListed(*catalogue, RemoteConfig::builtIn().curatedModels, {}));
    model.setCatalogue(catalogue);
    model.setFilter(QLatin1String(c.filter));
    model.setSortKey(QLatin1String(c.sortKey));
    const QStringList texts = keystrokes(QLatin1String(c.word));
    qsizetype next = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        model.setSearchText(texts.at(next));
        rows += model.count();
        next = (next + 1) % texts.size();
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
    state.SetLabel(QStringLiteral("%1, \"%2\" typed and deleted, by %3")
                       .arg(QLatin1String(bench::catalogueName(which)), QLatin1String(c.word),
                            QLatin1String(c.sortKey))
                       .toStdString());
}
BENCHMARK(BM_SearchKeystroke)
    ->ArgsProduct({{bench::Fixture, bench::Synthetic}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// The first keystroke after a new catalogue: the search texts of every entry are lower-cased
// once, then matched.
void BM_FirstSearchAfterPublish(benchmark::State& state) {
    const int which = int(state.range(0));
    const auto catalogue = catalogueOf(which);
    ModelListModel model;
    model.setModels(catalogue::mergeListed(*catalogue, RemoteConfig::builtIn().curatedModels, {}));
    model.setSearchText(QStringLiteral("d"));
    for (auto _ : state) {
        model.setCatalogue(std::make_shared<const QList<AIModel>>(*catalogue));
        benchmark::DoNotOptimize(model.count());
    }
    state.SetLabel(bench::catalogueName(which));
}
BENCHMARK(BM_FirstSearchAfterPublish)
    ->Arg(bench::Fixture)
    ->Arg(bench::Synthetic)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
