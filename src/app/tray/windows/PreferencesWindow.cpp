#include "app/tray/windows/PreferencesWindow.h"

#include "platform/core/Logging.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace app {

PreferencesWindow::PreferencesWindow(QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine) {}

PreferencesWindow::~PreferencesWindow() {
    delete m_window.data();
}

QQuickWindow* PreferencesWindow::create() {
    QQmlComponent component(&m_engine, viewUrl);
    QObject* object = component.create();
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        qCWarning(lcTray).noquote()
            << "The preferences view failed to load:" << component.errorString();
        delete object;
        return nullptr;
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->setPosition(frame.topLeft());
    }
    return window;
}

QQuickWindow* PreferencesWindow::present() {
    if (!m_window)
        m_window = create();
    if (!m_window)
        return nullptr;
    if (m_window->isVisible())
        m_window->raise();
    m_window->show();
    m_window->requestActivate();
    return m_window;
}

} // namespace app
