/*
 * Rebuilds one model's price history from the change log. The model's events are cut into segments
 * at each distinct seen time. Runs number the stretches between listing or variability changes.
 * Input and output price changes become steps tied to their segment and run. Each listed segment's
 * price is then read from the steps of its own run. The current catalogue fills gaps only for the
 * last run, and only while the model is listed.
 */
#include "catalogue/changes/PriceIntervals.h"

#include "catalogue/wire/CatalogueWire.h"

#include <array>

namespace changes {

namespace {

// Per million tokens; a price that varies (below zero) or is no number says nothing.
std::optional<double> perMillion(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const std::optional<double> value = shiftedDecimal(*text, 6);
    return value && *value >= 0 ? value : std::nullopt;
}

bool startsRun(Kind kind) {
    return kind == Kind::Added || kind == Kind::Removed || kind == Kind::FreeVariantEnded ||
           kind == Kind::BecameVariable || kind == Kind::StoppedBeingVariable;
}

bool isTokenPriceChange(const Change& c) {
    return c.kind == Kind::Price && (c.key == PriceKey::Input || c.key == PriceKey::Output);
}

// One stretch between two fetches that changed something of the model.
struct Segment {
    QDateTime from, to;
    int run = 0; // segments of one run share their prices' sources
    bool listed = true;
    bool variable = false;
};

// A logged price change, placed at the segment it starts.
struct PriceStep {
    int segment;
    int run;
    std::optional<QString> oldValue, newValue;
};

} // namespace

std::optional<double> PriceInterval::blendedPrice() const {
    if (!inputPrice || !outputPrice)
        return std::nullopt;
    // Weights input three to one: input 2.0 and output 10.0 give 0.75×2 + 0.25×10 = 4.0.
    return 0.75 * *inputPrice + 0.25 * *outputPrice;
}

QList<PriceInterval> priceIntervals(const QString& modelId, const QList<LoggedChange>& log,
                                    const std::optional<CurrentPrices>& current) {
    // Only run-starting events and input or output price changes are kept; the model's other
    // changes cut no segment.
    QList<const LoggedChange*> events;
    for (const LoggedChange& e : log)
        if (e.change.modelId == modelId &&
            (startsRun(e.change.kind) || isTokenPriceChange(e.change)))
            events.append(&e);
    if (events.isEmpty()) {
        if (!current)
            return {};
        return {PriceInterval{{}, {}, perMillion(current->input), perMillion(current->output)}};
    }

    // What held before the first event follows from the first event that says so.
    Segment first;
    // The state before the log is the opposite of the first listing event: a first Added means the
    // model was unlisted before it, and a first Removed or FreeVariantEnded means it was listed.
    for (const LoggedChange* e : events) {
        const Kind kind = e->change.kind;
        if (kind == Kind::Added || kind == Kind::Removed || kind == Kind::FreeVariantEnded) {
            first.listed = kind != Kind::Added;
            break;
        }
    }
    // Likewise, a first StoppedBeingVariable means the price varied before the log began.
    for (const LoggedChange* e : events) {
        const Kind kind = e->change.kind;
        if (kind == Kind::BecameVariable || kind == Kind::StoppedBeingVariable) {
            first.variable = kind == Kind::StoppedBeingVariable;
            break;
        }
    }

    // Segment 0 is the open past before the first event, so its from stays invalid.
    QList<Segment> segments{first};
    std::array<QList<PriceStep>, 2> steps; // input, output
    for (const LoggedChange* e : events) {
        // Events with the same seen time share one segment, while the first event always opens
        // segment 1. Each new segment copies the previous one's state, so only what the event
        // changes differs.
        if (segments.size() == 1 || segments.last().from != e->seen) {
            Segment next = segments.last();
            segments.last().to = e->seen;
            next.from = e->seen;
            next.to = QDateTime();
            segments.append(next);
        }
        Segment& now = segments.last();
        const Change& c = e->change;
        switch (c.kind) {
        case Kind::Added:
            now.listed = true;
            break;
        case Kind::Removed:
        case Kind::FreeVariantEnded:
            now.listed = false;
            break;
        case Kind::BecameVariable:
            now.variable = true;
            break;
        case Kind::StoppedBeingVariable:
            now.variable = false;
            break;
        default:
            break;
        }
        // For events Price, Removed, Price, Added at distinct times, segments 0 to 4 get runs 0,
        // 0, 1, 1, 2.
        if (startsRun(c.kind))
            now.run = segments.at(segments.size() - 2).run + 1;
        else
            steps[c.key == PriceKey::Input ? 0 : 1].append(
                {int(segments.size() - 1), now.run, c.oldValue, c.newValue});
    }

    const int lastRun = segments.last().run;
    const bool listedNow = segments.last().listed;
    // A price carries only within its run, since a removal or a switch to or from varying breaks
    // the chain of old and new values.
    const auto priceAt = [&](int key, int segment) -> std::optional<double> {
        const Segment& s = segments.at(segment);
        if (s.variable)
            return std::nullopt;
        const PriceStep* latest = nullptr;
        const PriceStep* next = nullptr;
        for (const PriceStep& step : steps[key]) {
            if (step.run != s.run)
                continue;
            // Steps are in log order, so latest ends as the last step at or before this segment
            // and next as the first one after it.
            if (step.segment <= segment)
                latest = &step;
            else if (!next)
                next = &step;
        }
        // With one step at segment 3 of a run, the earlier segments of that run read its oldValue,
        // and segment 3 and later read its newValue.
        if (latest)
            return perMillion(latest->newValue);
        if (next)
            return perMillion(next->oldValue);
        // The current prices apply only to the latest run, and only while the model is listed now.
        if (s.run == lastRun && listedNow && current)
            return perMillion(key == 0 ? current->input : current->output);
        return std::nullopt;
    };

    QList<PriceInterval> intervals;
    for (int i = 0; i < segments.size(); ++i) {
        const Segment& s = segments.at(i);
        // Unlisted segments give no interval, which leaves a gap between a removal and a
        // re-addition.
        if (s.listed)
            intervals.append({s.from, s.to, priceAt(0, i), priceAt(1, i)});
    }
    return intervals;
}

} // namespace changes
