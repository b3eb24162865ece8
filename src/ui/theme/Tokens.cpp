#include "ui/theme/Tokens.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Tells every attached Tokens to look at its window's theme again: a palette changed theme,
// or a window changed which palette it follows. Both are rare; one signal serves them all.
class Appearance : public QObject {
    Q_OBJECT
signals:
    void changed();
};

Appearance& appearance() {
    static Appearance hub;
    return hub;
}

// Qt 6.4 has no colour-scheme query: a desktop in dark mode hands applications a palette
// whose window colour is dark.
bool desktopIsDark() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

Tokens::Tokens(bool dark)
    : m_dark(dark) {}

Tokens::Tokens(QObject* attachee)
    : QObject(attachee) {
    for (QObject* o = attachee; o; o = o->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(o)) {
            connect(item, &QQuickItem::windowChanged, this, &Tokens::follow);
            break;
        }
        if (qobject_cast<QWindow*>(o))
            break;
    }
    connect(&appearance(), &Appearance::changed, this, &Tokens::follow);
    follow();
}

Tokens& Tokens::shared() {
    static Tokens tokens(true);
    return tokens;
}

const Tokens& Tokens::darkPalette() {
    static const Tokens tokens(true);
    return tokens;
}

Tokens& Tokens::desktop() {
    static Tokens tokens(desktopIsDark());
    // The application palette changes when the desktop switches between light and dark, and
    // only the application object hears of it: the palette watches its events from the first
    // time something follows the desktop.
    static const bool watching = [] {
        QCoreApplication* application = QCoreApplication::instance();
        if (application)
            application->installEventFilter(&tokens);
        return application != nullptr;
    }();
    Q_UNUSED(watching)
    return tokens;
}

Tokens& Tokens::forWindow(const QWindow* window) {
    for (const QWindow* w = window; w; w = w->transientParent()) {
        const auto* own = qobject_cast<Tokens*>(qmlAttachedPropertiesObject<Tokens>(w, false));
        if (own && own->m_followsDesktop)
            return desktop();
    }
    return shared();
}

Tokens* Tokens::qmlAttachedProperties(QObject* attachee) {
    return new Tokens(attachee);
}

// The window of the attachee, or of its nearest ancestor that is an item or a window (a
// Popup, a Timer or a QtObject has none of its own).
QWindow* Tokens::attacheeWindow() const {
    for (QObject* o = parent(); o; o = o->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(o))
            return item->window();
        if (auto* window = qobject_cast<QWindow*>(o))
            return window;
    }
    return nullptr;
}

void Tokens::follow() {
    setTheme(forWindow(attacheeWindow()).dark());
}

bool Tokens::setTheme(bool dark) {
    if (m_dark == dark)
        return false;
    m_dark = dark;
    emit themeChanged();
    return true;
}

void Tokens::setDark(bool dark) {
    if (setTheme(dark))
        emit appearance().changed();
}

void Tokens::setFollowsDesktop(bool follows) {
    if (m_followsDesktop == follows)
        return;
    m_followsDesktop = follows;
    emit followsDesktopChanged();
    emit appearance().changed();
}

bool Tokens::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange &&
        watched == QCoreApplication::instance())
        setDark(desktopIsDark());
    return QObject::eventFilter(watched, event);
}

QColor Tokens::resolve(Token token) const {
    return palette::colour(token, m_dark);
}

QColor Tokens::accentFill() {
    return palette::accentFill();
}

QColor Tokens::onAccent() {
    return palette::onAccent();
}

#include "Tokens.moc"
