/*
 * Builds the Changes view's lines from the change log and the catalogue on show. changeLines first
 * records each catalogue id once, collects the models whose expiration date falls soon, and sorts
 * them by day and then by short name into LeavingSoon lines. It then orders the log newest first
 * and gives each entry a group from its local day, a time text shaped by that group, a tone from
 * its kind, and whether the catalogue lists the model. linesOf filters a finished list by id and
 * keeps its order. Nothing is kept between calls.
 */
#include "ui/changes/ChangeLines.h"

#include "catalogue/wire/CatalogueWire.h"
#include "text/ChangeText.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

using changes::Kind;

QString toneOf(const changes::Change& c) {
    switch (c.kind) {
    case Kind::Added:
        return QStringLiteral("accent");
    case Kind::Removed:
    case Kind::FreeVariantEnded:
        return QStringLiteral("warn");
    case Kind::Expiration:
        // An expiration change that sets a date is drawn as warn; one that clears it, with no new
        // value, is dim.
        return c.newValue ? QStringLiteral("warn") : QStringLiteral("dim");
    case Kind::Price: {
        // The direction alone, so the unit (per token or per call) does not matter. A price
        // that appears, goes or varies has none.
        const auto from = shiftedDecimal(c.oldValue.value_or(QString()), 0);
        const auto to = shiftedDecimal(c.newValue.value_or(QString()), 0);
        if (!from || !to || *from < 0 || *to < 0 || *from == *to)
            return QStringLiteral("dim");
        return *to < *from ? QStringLiteral("good") : QStringLiteral("warn");
    }
    default:
        return QStringLiteral("dim");
    }
}

QString whenText(const QDateTime& local, ChangeGroup group, QDate today) {
    // The C locale keeps these texts in one fixed form whatever the user's locale, such as "09:14"
    // or "Tue".
    const QLocale c = QLocale::c();
    switch (group) {
    case ChangeGroup::LeavingSoon:
        return QString();
    case ChangeGroup::Today:
    case ChangeGroup::Yesterday:
        return c.toString(local.time(), QStringLiteral("HH:mm"));
    case ChangeGroup::ThisWeek:
        return c.toString(local.date(), QStringLiteral("ddd"));
    case ChangeGroup::Earlier:
        break;
    }
    // Earlier changes show the year only when it is not today's year.
    return c.toString(local.date(), local.date().year() == today.year()
                                        ? QStringLiteral("d MMM")
                                        : QStringLiteral("d MMM yyyy"));
}

QString nameOf(const QString& name, const QString& id) {
    // A short name that is blank after trimming falls back to the id, so a line never has an empty
    // name.
    const QString shortened = shortName(name).trimmed();
    return shortened.isEmpty() ? id : shortened;
}

} // namespace

QString changeGroupTitle(ChangeGroup group) {
    switch (group) {
    case ChangeGroup::LeavingSoon:
        return QStringLiteral("Leaving soon");
    case ChangeGroup::Today:
        return QStringLiteral("Today");
    case ChangeGroup::Yesterday:
        return QStringLiteral("Yesterday");
    case ChangeGroup::ThisWeek:
        return QStringLiteral("This week");
    case ChangeGroup::Earlier:
        return QStringLiteral("Earlier");
    }
    return QString();
}

ChangeGroup changeGroupOf(QDate seen, QDate today) {
    // The count runs from seen to today. Zero or less is Today, 1 is Yesterday, 2 to 6 is
    // ThisWeek, and 7 or more is Earlier. For example, a change seen on a Friday and viewed the
    // next Monday gives 3, which is ThisWeek.
    const qint64 days = seen.daysTo(today);
    if (days <= 0)
        return ChangeGroup::Today;
    if (days == 1)
        return ChangeGroup::Yesterday;
    if (days <= 6)
        return ChangeGroup::ThisWeek;
    return ChangeGroup::Earlier;
}

QList<ChangeLine> changeLines(const QList<changes::LoggedChange>& log,
                              const QList<AIModel>& catalogue, const QDateTime& now) {
    const QDate today = now.toLocalTime().date();

    QSet<QString> listed;
    listed.reserve(catalogue.size());
    struct Leaving {
        QDate day;
        const AIModel* model;
    };
    std::vector<Leaving> leaving;
    for (const AIModel& m : catalogue) {
        // The first occurrence of a repeated id wins, so a model listed twice gets a single
        // leaving line.
        if (listed.contains(m.id))
            continue;
        listed.insert(m.id);
        if (m.expirationDate && app::leavesSoon(*m.expirationDate, today))
            leaving.push_back({*m.expirationDate, &m});
    }
    // On the same day, names are compared without regard to case, and names that compare equal
    // keep their catalogue order.
    std::stable_sort(leaving.begin(), leaving.end(), [](const Leaving& a, const Leaving& b) {
        if (a.day != b.day)
            return a.day < b.day;
        return shortName(a.model->name).compare(shortName(b.model->name), Qt::CaseInsensitive) < 0;
    });

    QList<ChangeLine> lines;
    for (const Leaving& l : leaving)
        lines.append({ChangeGroup::LeavingSoon, l.model->id, nameOf(l.model->name, l.model->id),
                      app::leavingText(l.day, today), QString(), QStringLiteral("warn"), true});

    // Pointers are sorted so the log itself is left in place. The stable sort on seen, newest
    // first, keeps entries with equal seen times in the log's order.
    std::vector<const changes::LoggedChange*> changes;
    changes.reserve(log.size());
    for (const changes::LoggedChange& entry : log)
        changes.push_back(&entry);
    std::stable_sort(changes.begin(), changes.end(),
                     [](const changes::LoggedChange* a, const changes::LoggedChange* b) {
                         return a->seen > b->seen;
                     });
    for (const changes::LoggedChange* entry : changes) {
        const changes::Change& c = entry->change;
        const QDateTime local = entry->seen.toLocalTime();
        const ChangeGroup group = changeGroupOf(local.date(), today);
        // listed is false for a change whose model is not in the catalogue on show, such as a
        // removed one, so its line cannot open the model.
        lines.append({group, c.modelId, nameOf(c.name, c.modelId), app::changeLine(c, today),
                      whenText(local, group, today), toneOf(c), listed.contains(c.modelId)});
    }
    return lines;
}

QList<ChangeLine> linesOf(const QList<ChangeLine>& lines, const QSet<QString>& ids) {
    // The leaving-soon lines are filtered by id in the same way as the log's lines.
    QList<ChangeLine> out;
    for (const ChangeLine& line : lines)
        if (ids.contains(line.modelId))
            out.append(line);
    return out;
}

} // namespace ui
