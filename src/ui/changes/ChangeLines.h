#pragma once

#include "catalogue/changes/ChangeLog.h"
#include "catalogue/models/AIModel.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

// What the Changes view lists, and in which groups: rules over the change log and the
// catalogue on show, with no state of their own.
namespace ui {

// The view's groups, in the order it shows them.
enum class ChangeGroup { LeavingSoon, Today, Yesterday, ThisWeek, Earlier };

// "Leaving soon", "Today", "Yesterday", "This week", "Earlier".
QString changeGroupTitle(ChangeGroup group);

// The group of a change first seen on the local day `seen`, looked at on `today`. "This week"
// is the five days before yesterday rather than the calendar week, so that on a Monday the
// weekend's changes still count as recent. A day after today (a clock put back) is today.
ChangeGroup changeGroupOf(QDate seen, QDate today);

// One line of the view.
struct ChangeLine {
    ChangeGroup group = ChangeGroup::Earlier;
    QString modelId;
    QString name; // the model's short name
    QString text; // what changed: "Input $1.25 → $0.63 (−50 %)", "Leaves 31 Dec (18 days)"
    // When, as short as the group allows: "09:14" today and yesterday, "Tue" this week,
    // "12 Aug" earlier; empty for a model leaving soon.
    QString when;
    // The palette token the change is drawn in: "good" for a price that fell, "warn" for one
    // that rose and for what takes something away (removed, leaving, free variant ended),
    // "accent" for an added model, "dim" for the rest.
    QString tone;
    // The catalogue on show lists the model, so the popover can open it.
    bool listed = false;

    friend bool operator==(const ChangeLine&, const ChangeLine&) = default;
};

// The lines of the view: the catalogue's models that leave within leavingSoonDays (the
// soonest first, then by name; one line per id), then the log's changes group by group,
// newest first, the changes of one fetch in the log's order. Today is the local day of `now`.
QList<ChangeLine> changeLines(const QList<changes::LoggedChange>& log,
                              const QList<AIModel>& catalogue, const QDateTime& now);

// The lines of the models in `ids`, in their order.
QList<ChangeLine> linesOf(const QList<ChangeLine>& lines, const QSet<QString>& ids);

} // namespace ui
