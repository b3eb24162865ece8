#include "ui/Tokens.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <array>

namespace {

QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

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
    struct Pair {
        QColor dark;
        QColor light;
    };
    // In the order of Token.
    static const std::array<Pair, 11> pairs{{
        {rgba(0.086, 0.2, 0.255, 1.0), rgba(0.957, 0.953, 0.933, 1.0)},   // bg0
        {rgba(0.784, 0.863, 1.0, 0.14), rgba(0.055, 0.055, 0.047, 0.14)}, // line
        {rgba(0.784, 0.863, 1.0, 0.24), rgba(0.055, 0.055, 0.047, 0.26)}, // lineHi
        {rgba(0.918, 0.933, 0.961, 1.0), rgba(0.055, 0.055, 0.047, 1.0)}, // text
        {rgba(0.604, 0.651, 0.741, 1.0), rgba(0.455, 0.455, 0.424, 1.0)}, // dim
        {rgba(0.42, 0.467, 0.569, 1.0), rgba(0.604, 0.604, 0.573, 1.0)},  // faint
        {rgba(0.831, 0.976, 0.235, 1.0), rgba(0.435, 0.549, 0.0, 1.0)},   // accent
        {rgba(0.235, 0.976, 0.478, 1.0), rgba(0.047, 0.561, 0.247, 1.0)}, // good
        {rgba(1.0, 0.69, 0.18, 1.0), rgba(0.604, 0.416, 0.0, 1.0)},       // warn
        {rgba(0.0, 0.0, 0.0, 0.35), rgba(0.914, 0.91, 0.882, 1.0)},       // panel
        {rgba(0.784, 0.863, 1.0, 0.06), rgba(0.914, 0.91, 0.886, 1.0)},   // chipBg
    }};
    const Pair& p = pairs[std::size_t(token)];
    return dyn(p.dark, p.light);
}

QColor Tokens::accentFill() {
    return rgba(0.831, 0.976, 0.235, 1.0);
}

QColor Tokens::onAccent() {
    return rgba(0.055, 0.055, 0.047, 1.0);
}

#include "Tokens.moc"
