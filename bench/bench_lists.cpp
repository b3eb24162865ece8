// What the views compute from the published lists: the popover's list (filter, search, sort,
// pins first) and the tray's label, over the 15 curated models of the real catalogue and over
// 20,000 models (a configuration that named every entry of a very large catalogue).
#include "BenchData.h"

#include "text/FilterSort.h"
#include "text/StatusLabel.h"

#include <benchmark/benchmark.h>

namespace {

const QList<AIModel>& models(int which) {
    return which == bench::Fixture ? bench::curatedModels() : bench::manyModels();
}

QString modelsLabel(int which) {
    return QStringLiteral("%1 models").arg(models(which).size());
}

// A pin near the end of the list, so that moving pins up has something to move.
QSet<QString> pinsFor(const QList<AIModel>& list) {
    return {list.at(list.size() * 3 / 4).id, list.constLast().id};
}

struct ListCase {
    ui::Filter filter;
    ui::SortKey key;
    const char* search;
    const char* name;
};

const ListCase listCases[] = {
    {ui::Filter::top10, ui::SortKey::score, "", "Top 10 by intelligence (the opening view)"},
    {ui::Filter::all, ui::SortKey::price, "", "All by price"},
    {ui::Filter::coding, ui::SortKey::popularity, "", "Coding by popularity"},
    {ui::Filter::all, ui::SortKey::context, "model", "All, search, by context"},
    {ui::Filter::all, ui::SortKey::speed, "  Nothing Matches \n", "All, search without a match"},
};

void BM_FilteredSorted(benchmark::State& state) {
    const QList<AIModel>& list = models(int(state.range(0)));
    const ListCase& c = listCases[state.range(1)];
    const QString search = QString::fromUtf8(c.search);
    const QSet<QString> pins = pinsFor(list);
    for (auto _ : state) {
        QList<AIModel> shown = ui::filteredSorted(list, c.filter, c.key, search, pins);
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel((modelsLabel(int(state.range(0))) + QStringLiteral(", ") + QLatin1String(c.name))
                       .toStdString());
}
BENCHMARK(BM_FilteredSorted)
    ->ArgsProduct({{bench::Fixture, bench::Synthetic}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMicrosecond);

// What the tray computes every minute, in the two styles that look at more than one model.
void BM_Label(benchmark::State& state) {
    const QList<AIModel>& list = models(int(state.range(0)));
    const QSet<QString> pins = pinsFor(list);
    const QString style =
        state.range(1) ? QStringLiteral("cheapest") : QStringLiteral("name+price");
    for (auto _ : state) {
        QString label = app::statusLabel(style, pins, list);
        benchmark::DoNotOptimize(label);
    }
    state.SetLabel((modelsLabel(int(state.range(0))) + QStringLiteral(", ") + style).toStdString());
}
BENCHMARK(BM_Label)
    ->ArgsProduct({{bench::Fixture, bench::Synthetic}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
