#pragma once

#include "catalogue/models/AIModel.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// The inputs every benchmark shares, built once per process.
namespace bench {

// Which catalogue a benchmark runs on: the largest real one, or 20,000 synthetic entries.
enum Catalogue { Fixture = 0, Synthetic = 1 };

// A moment shortly after the fixture's newest entry, so that its new-model list is not empty.
QDateTime fixtureNow();

// The catalogue document, as the server sends it.
const QByteArray& catalogueBytes(int which);
// "fixture 549" or "synthetic 20000", for the benchmark's label.
const char* catalogueName(int which);

// The curated list the built-in configuration makes of the fixture (15 models).
const QList<AIModel>& curatedModels();
// Every entry of the synthetic catalogue as a curated model, tiers, tags, scores, ranks and
// speeds spread over them, as if a configuration named all 20,000.
const QList<AIModel>& manyModels();

} // namespace bench
