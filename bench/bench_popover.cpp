// Opens the tray's popover the way a panel does and times it from the X server's point of view,
// then measures what the open and the closed popover cost.
//
//   bench_popover <pricelark> <catalogue.json> [runs] [openings per run]
//
// Run it through bench/popover.sh, which gives it Xvfb, a private session bus and a temporary
// home. Each run starts the app afresh (so its first opening is a real first opening), plays
// the panel's StatusNotifierWatcher, and waits until the label shows a price. Then:
//   - opening: from the Activate call on the status item to the first damage of the popover's
//     window after it is mapped (the first frame the X server has on screen), taken from
//     MapNotify and DamageNotify events, never by polling;
//   - open and untouched: CPU time and context switches of all the app's threads over 10 s;
//   - closed again: context switches over a minute, from 5 s after closing.
// Resident memory is read before the first opening.

#include "support/FakeWatcher.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The X side: every top-level window gets a damage object as soon as it is created, so that
// the first frame drawn into it is seen however quickly it follows the map.
class XWatch {
public:
    // Null once connected, else what is missing.
    const char* connect() {
        m_x = xcb_connect(nullptr, nullptr);
        if (const int error = xcb_connection_has_error(m_x)) {
            std::fprintf(stderr, "xcb error %d\n", error);
            return "cannot connect to the X display";
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_x, &xcb_damage_id);
        if (!damage || !damage->present)
            return "the X server has no DAMAGE extension";
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_x, xcb_damage_query_version(m_x, 1, 1), nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_x);
        return nullptr;
    }
    ~XWatch() {
        if (m_x)
            xcb_disconnect(m_x);
    }

    enum class Kind { Map, Unmap, Damage };
    struct Event {
        Kind kind;
        xcb_window_t window;
        int width = 0, height = 0;
    };

    // Waits for the next map, unmap or damage of a top-level window. Between events the process
    // sleeps in the event loop (D-Bus replies still come in) until the X connection has
    // something to read: a probe that spun here would take a core away from the app during the
    // very moments it measures.
    std::optional<Event> next(QDeadlineTimer deadline) {
        while (!deadline.hasExpired()) {
            // xcb may hold events it read while waiting for a reply, so ask it before sleeping.
            xcb_generic_event_t* raw = xcb_poll_for_event(m_x);
            if (!raw) {
                sleepUntilReadable(deadline);
                continue;
            }
            std::optional<Event> event = translate(raw);
            free(raw);
            if (event)
                return event;
        }
        return std::nullopt;
    }

private:
    void sleepUntilReadable(QDeadlineTimer deadline) {
        QEventLoop loop;
        QSocketNotifier readable(xcb_get_file_descriptor(m_x), QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(std::max<qint64>(deadline.remainingTime(), 0)), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }

    std::optional<Event> translate(xcb_generic_event_t* raw) {
        const uint8_t type = raw->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            auto* created = reinterpret_cast<xcb_create_notify_event_t*>(raw);
            xcb_damage_create(m_x, xcb_generate_id(m_x), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(m_x);
            return std::nullopt;
        }
        if (type == XCB_MAP_NOTIFY) {
            auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(raw);
            Event event{Kind::Map, mapped->window};
            if (auto* geometry =
                    xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, mapped->window), nullptr)) {
                event.width = geometry->width;
                event.height = geometry->height;
                free(geometry);
            }
            return event;
        }
        if (type == XCB_UNMAP_NOTIFY)
            return Event{Kind::Unmap, reinterpret_cast<xcb_unmap_notify_event_t*>(raw)->window};
        if (type == m_damageEvent) {
            auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(raw);
            // Report the next drawing as a new event.
            xcb_damage_subtract(m_x, damaged->damage, XCB_NONE, XCB_NONE);
            xcb_flush(m_x);
            return Event{Kind::Damage, damaged->drawable};
        }
        return std::nullopt;
    }

    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
};

struct ProcessCost {
    double cpuSeconds = 0;
    long long switches = 0;
};

ProcessCost costOf(qint64 pid) {
    ProcessCost cost;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            cost.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
                              double(sysconf(_SC_CLK_TCK));
    }
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches"))
                cost.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return cost;
}

double residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Lets the event loop run for ms, asleep unless something arrives.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct RunFigures {
    double idleMiB = 0;
    double firstOpeningMs = 0;
    std::vector<double> laterOpeningsMs;
    double openCpuPercent = 0;
    double openWakeupsPerSecond = 0;
    double closedWakeupsPerMinute = 0;
};

class Run {
public:
    Run(XWatch& x, testenv::FakeWatcher& watcher, qint64 pid)
        : m_x(x)
        , m_watcher(watcher)
        , m_pid(pid) {}

    // Activates the item and waits for the popover's first frame; the time in ms, or -1.
    double open() {
        const Clock::time_point start = Clock::now();
        activate();
        std::optional<xcb_window_t> mapped;
        const QDeadlineTimer deadline(10000);
        while (auto event = m_x.next(deadline)) {
            if (event->kind == XWatch::Kind::Map && event->width >= 200 && event->height >= 200)
                mapped = event->window;
            else if (event->kind == XWatch::Kind::Damage && mapped && event->window == *mapped) {
                m_popover = *mapped;
                return msSince(start);
            }
        }
        return -1;
    }

    bool close() {
        activate();
        const QDeadlineTimer deadline(10000);
        while (auto event = m_x.next(deadline))
            if (event->kind == XWatch::Kind::Unmap && event->window == m_popover)
                return true;
        return false;
    }

    ProcessCost costOver(int ms) {
        const ProcessCost before = costOf(m_pid);
        wait(ms);
        const ProcessCost after = costOf(m_pid);
        return {after.cpuSeconds - before.cpuSeconds, after.switches - before.switches};
    }

private:
    void activate() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_watcher.itemService(), m_watcher.itemPath(),
            QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
        call << 800 << 0; // a click on a panel along the top of the screen
        m_watcher.connection().send(call);
    }

    XWatch& m_x;
    testenv::FakeWatcher& m_watcher;
    qint64 m_pid;
    xcb_window_t m_popover = 0;
};

bool waitForPrice(testenv::FakeWatcher& watcher) {
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString().contains(u'$'))
            return true;
        wait(100);
    }
    return false;
}

std::optional<RunFigures> measureOnce(const QString& program, const QStringList& arguments,
                                      int openings) {
    XWatch x;
    if (const char* missing = x.connect()) {
        std::fprintf(stderr, "%s\n", missing);
        return std::nullopt;
    }
    testenv::FakeWatcher watcher;
    if (!watcher.start()) {
        std::fprintf(stderr, "could not play the StatusNotifierWatcher\n");
        return std::nullopt;
    }
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(program, arguments);
    const auto stop = qScopeGuard([&app] {
        app.terminate();
        if (!app.waitForFinished(5000))
            app.kill();
    });
    if (!app.waitForStarted() || !watcher.waitForItems(1, 20000) || !waitForPrice(watcher)) {
        std::fprintf(stderr, "the app did not show a price in its label\n");
        return std::nullopt;
    }
    wait(3000); // start-up work (history, notices) settles

    RunFigures figures;
    Run run(x, watcher, app.processId());
    figures.idleMiB = residentMiB(app.processId());
    figures.firstOpeningMs = run.open();
    for (int i = 0; i < openings && figures.firstOpeningMs >= 0; ++i) {
        wait(400); // the popover ignores a click right after it closed
        if (!run.close())
            return std::nullopt;
        wait(400);
        figures.laterOpeningsMs.push_back(run.open());
    }
    if (figures.firstOpeningMs < 0 ||
        std::ranges::any_of(figures.laterOpeningsMs, [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "the popover did not appear\n");
        return std::nullopt;
    }
    wait(2000); // the opening's own animations end
    const ProcessCost open = run.costOver(10000);
    figures.openCpuPercent = open.cpuSeconds * 10.0;
    figures.openWakeupsPerSecond = double(open.switches) / 10.0;
    wait(400);
    run.close();
    wait(5000);
    figures.closedWakeupsPerMinute = double(run.costOver(60000).switches);
    return figures;
}

// "median (min–max)" of the values.
QString spread(std::vector<double> values, int decimals) {
    std::ranges::sort(values);
    const double median = values.size() % 2
                              ? values[values.size() / 2]
                              : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    return QStringLiteral("%1 (%2–%3)")
        .arg(median, 0, 'f', decimals)
        .arg(values.front(), 0, 'f', decimals)
        .arg(values.back(), 0, 'f', decimals);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_popover <pricelark> <catalogue.json> [runs] "
                             "[openings per run]\n");
        return 2;
    }
    const int runs = args.size() > 3 ? args.at(3).toInt() : 5;
    const int openings = args.size() > 4 ? args.at(4).toInt() : 5;
    const QStringList appArguments{
        QStringLiteral("--catalogue-url"), QStringLiteral("file://") + args.at(2),
        QStringLiteral("--config-url"),    QStringLiteral("file:///nonexistent/config.json"),
        QStringLiteral("--site-root"),     QStringLiteral("http://127.0.0.1:1/")};

    std::vector<double> idle, first, later, cpu, wakeups, closed;
    for (int i = 0; i < runs; ++i) {
        const std::optional<RunFigures> run = measureOnce(args.at(1), appArguments, openings);
        if (!run)
            return 1;
        std::printf("run %d: idle %.1f MiB, first opening %.0f ms, later %.1f ms, open %.1f %% "
                    "CPU and %.0f wake-ups/s, closed %.0f wake-ups/min\n",
                    i + 1, run->idleMiB, run->firstOpeningMs,
                    *std::ranges::max_element(run->laterOpeningsMs), run->openCpuPercent,
                    run->openWakeupsPerSecond, run->closedWakeupsPerMinute);
        std::fflush(stdout);
        idle.push_back(run->idleMiB);
        first.push_back(run->firstOpeningMs);
        later.insert(later.end(), run->laterOpeningsMs.begin(), run->laterOpeningsMs.end());
        cpu.push_back(run->openCpuPercent);
        wakeups.push_back(run->openWakeupsPerSecond);
        closed.push_back(run->closedWakeupsPerMinute);
    }
    std::printf("\nmedian (min–max) over %d runs:\n", runs);
    const auto line = [](const char* what, const QString& figure, const char* target) {
        std::printf("  %-46s %-22s %s\n", what, qPrintable(figure), target);
    };
    line("resident memory, popover never opened (MiB)", spread(idle, 1), "target ≤ 35");
    line("first opening, Activate to first frame (ms)", spread(first, 0), "target ≤ 100");
    line("later openings (ms)", spread(later, 1), "target ≤ 20");
    line("open and untouched, CPU of one core (%)", spread(cpu, 1), "target ≤ 2");
    line("open and untouched, wake-ups per second", spread(wakeups, 0), "target ≤ 65");
    line("closed again, wake-ups per minute", spread(closed, 0), "target ≤ 2");
    return 0;
}
