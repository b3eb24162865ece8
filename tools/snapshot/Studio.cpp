#include "Snapshot.h"

#include "app/PopoverWindow.h"
#include "catalogue/ModelStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace snapshot {

namespace {

QList<Screen>& table() {
    static QList<Screen> screens;
    return screens;
}

} // namespace

bool registerScreen(const char* name, Prepare prepare) {
    table().append(Screen{QString::fromUtf8(name), std::move(prepare)});
    return true;
}

QList<Screen> screens() {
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
    QCoreApplication::processEvents();
}

app::PopoverWindow& Studio::popover() {
    if (!m_popover) {
        const QVariantMap properties{
            {QStringLiteral("store"), QVariant::fromValue<QObject*>(&m_store)},
            {QStringLiteral("siteRoot"), m_siteRoot},
        };
        m_popover = std::make_unique<app::PopoverWindow>(m_engine, properties);
        m_popover->ensureView();
        m_popover->showAt(QPoint(0, 0));
        settle();
    }
    return *m_popover;
}

QQuickWindow* Studio::loadWindow(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Pricelark/") + file));
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        std::fprintf(stderr, "pricelark-snapshot: %s did not load: %s\n", qPrintable(file),
                     qPrintable(component.errorString()));
        delete object;
        return nullptr;
    }
    adopt(window);
    window->show();
    settle();
    return window;
}

void Studio::adopt(QObject* object) {
    m_kept.emplace_back(object);
}

void Studio::settle(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

QImage Studio::grab(QQuickWindow& window) {
    if (!window.isVisible())
        window.show();
    settle();
    return window.grabWindow();
}

QImage Studio::grab(QWidget& widget) {
    if (!widget.isVisible())
        widget.show();
    settle();
    return widget.grab().toImage();
}

} // namespace snapshot
