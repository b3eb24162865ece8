/*
 * Keeps a process-wide table of named screens and gives each screen a Studio that builds windows
 * on the shared QML engine, lets them settle and grabs them as images. Screens register into the
 * table, and screens() hands them out sorted by name. A Studio makes popovers on demand and holds
 * every window it creates until it is destroyed, which happens before the engine goes away.
 * Grabbing shows the window, runs the event loop for a while, then takes the picture. Translucent
 * windows are taken twice and rebuilt with alpha.
 */
#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/store/ModelStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace snapshot {

namespace {

// A function-local static is built on first use, so registrations running from static initialisers
// in other files find it ready whatever order those files start in.
QList<Screen>& table() {
    static QList<Screen> screens;
    return screens;
}

} // namespace

// Each call appends, so a repeated name gives two entries.
bool registerScreen(const char* name, Prepare prepare) {
    table().append(Screen{QString::fromUtf8(name), std::move(prepare)});
    return true;
}

QList<Screen> screens() {
    // Sorting a copy leaves the table in registration order; the stable sort keeps same-named
    // screens in that order too.
    QList<Screen> sorted = table();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Screen& a, const Screen& b) { return a.name < b.name; });
    return sorted;
}

Studio::Studio(ModelStore& store, QQmlEngine& engine, QString siteRoot, bool light)
    : m_store(store)
    , m_engine(engine)
    , m_siteRoot(std::move(siteRoot))
    , m_light(light) {}

Studio::~Studio() {
    // Windows made by the screen go first, then the popover, while the engine still lives.
    while (!m_kept.empty())
        m_kept.pop_back();
    m_popover.reset();
    m_opaquePopover.reset();
    QCoreApplication::processEvents();
}

std::unique_ptr<app::PopoverWindow> Studio::makePopover(QObject* store, bool composited,
                                                        const QVariantMap& more) {
    QVariantMap properties{
        {QStringLiteral("store"), QVariant::fromValue<QObject*>(store)},
        {QStringLiteral("siteRoot"), m_siteRoot},
    };
    // Keys in `more` replace the defaults above, including store and siteRoot.
    properties.insert(more);
    auto popover = std::make_unique<app::PopoverWindow>(
        m_engine, properties, app::PopoverWindow::viewUrl, [composited] { return composited; });
    popover->ensureView();
    // The popover is shown at the origin and given time to lay out before it is returned.
    popover->showAt(QPoint(0, 0));
    settle();
    return popover;
}

app::PopoverWindow& Studio::popover() {
    // Made on the first call and reused by every later call on this Studio.
    if (!m_popover)
        m_popover = makePopover(&m_store, true);
    return *m_popover;
}

app::PopoverWindow& Studio::opaquePopover() {
    if (!m_opaquePopover)
        m_opaquePopover = makePopover(&m_store, false);
    return *m_opaquePopover;
}

app::PopoverWindow& Studio::popoverWith(const QVariantMap& more) {
    // Each call makes a new popover, which the Studio then holds until it is destroyed.
    return *keep(makePopover(&m_store, true, more).release());
}

app::PopoverWindow& Studio::popoverOver(QObject* store) {
    return *keep(makePopover(store, true).release());
}

QQuickWindow* Studio::loadWindow(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Pricelark/") + file));
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        std::fprintf(stderr, "pricelark-snapshot: %s did not load: %s\n", qPrintable(file),
                     qPrintable(component.errorString()));
        // A component that fails or makes something other than a window is deleted here, and the
        // caller gets null.
        delete object;
        return nullptr;
    }
    adopt(window);
    window->show();
    settle();
    return window;
}

void Studio::adopt(QObject* object) {
    // m_kept owns what it holds; the destructor pops entries from the back, so the newest object
    // is destroyed first.
    m_kept.emplace_back(object);
}

void Studio::settle(std::chrono::milliseconds time) {
    // A nested loop runs timers, animations and layout for `time`, then the single-shot timer
    // quits it.
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage Studio::grab(QQuickWindow& window) {
    if (!window.isVisible())
        window.show();
    settle();
    // An opaque window is grabbed directly; any alpha below 255 takes the two-backdrop path.
    return window.color().alpha() == 255 ? window.grabWindow() : grabTranslucent(window);
}

QImage Studio::grabTranslucent(QQuickWindow& window) {
    // The offscreen platform's pictures have no alpha channel, so the window is taken over a
    // black and over a white backdrop; how much of the backdrop shows through a pixel gives
    // its opacity, and the picture over black its colour.
    const QColor color = window.color();
    window.setColor(Qt::black);
    const QImage overBlack = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    window.setColor(Qt::white);
    const QImage overWhite = window.grabWindow().convertToFormat(QImage::Format_RGB32);
    // The window's own colour is put back, so a later grab sees it unchanged.
    window.setColor(color);

    QImage out(overBlack.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const auto* black = reinterpret_cast<const QRgb*>(overBlack.constScanLine(y));
        const auto* white = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
        auto* pixel = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The mean rise from black to white per channel. For a red at half opacity, black
            // gives (128,0,0) and white (255,127,127): through is 127 and alpha is 128.
            const int through = (qRed(white[x]) - qRed(black[x]) + qGreen(white[x]) -
                                 qGreen(black[x]) + qBlue(white[x]) - qBlue(black[x])) /
                                3;
            const int alpha = std::clamp(255 - through, 0, 255);
            // Over black, a pixel is its colour premultiplied by its opacity already.
            pixel[x] = qRgba(std::min(qRed(black[x]), alpha), std::min(qGreen(black[x]), alpha),
                             std::min(qBlue(black[x]), alpha), alpha);
        }
    }
    return out;
}

QImage Studio::grabSheet(QQuickItem& view, const char* flag, const QString& sheetName) {
    // Setting the flag opens the sheet, which is then looked up by object name as a child window.
    view.setProperty(flag, true);
    auto* window = view.findChild<QQuickWindow*>(sheetName);
    if (!window)
        return {};
    QImage picture = grab(*window);
    view.setProperty(flag, false);
    return picture;
}

QImage Studio::grab(QWidget& widget) {
    if (!widget.isVisible())
        widget.show();
    settle();
    return widget.grab().toImage();
}

} // namespace snapshot
