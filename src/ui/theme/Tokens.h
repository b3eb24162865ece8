#pragma once

#include "text/Palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QWindow;

// The palette. Dynamic tokens carry a dark and a light variant and resolve by the theme of the
// window that draws them; three tokens are fixed. Every colour a view draws comes from here.
//
// Two themes exist. The popover and the windows it opens (its sheets) follow the "lightTheme"
// preference: that is Tokens::shared(), which the shell keeps in step with the preference. A
// window that sets `Tokens.followsDesktop: true` (the preferences window), and the windows it
// opens, follow the desktop's own light or dark appearance instead: Tokens::desktop(). Widget
// windows such as the About dialog read Tokens::desktop() directly.
//
// In QML a token is an attached property, `Tokens.bg0`: every object that reads one gets a
// small Tokens of its own, which resolves by the window its item is in and follows it when the
// item moves to another window or a theme changes. Each is a flag and two connections, small
// beside the item that reads it.
class Tokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tokens are attached properties: read them as Tokens.bg0.")
    QML_ATTACHED(Tokens)
    // The theme the dynamic tokens resolve for.
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    // Set on a window: it and the windows it opens follow the desktop's appearance.
    Q_PROPERTY(bool followsDesktop READ followsDesktop WRITE setFollowsDesktop NOTIFY
                   followsDesktopChanged)
    Q_PROPERTY(QColor bg0 READ bg0 NOTIFY themeChanged)
    Q_PROPERTY(QColor line READ line NOTIFY themeChanged)
    Q_PROPERTY(QColor lineHi READ lineHi NOTIFY themeChanged)
    Q_PROPERTY(QColor text READ text NOTIFY themeChanged)
    Q_PROPERTY(QColor dim READ dim NOTIFY themeChanged)
    Q_PROPERTY(QColor faint READ faint NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY themeChanged)
    Q_PROPERTY(QColor good READ good NOTIFY themeChanged)
    Q_PROPERTY(QColor warn READ warn NOTIFY themeChanged)
    Q_PROPERTY(QColor panel READ panel NOTIFY themeChanged)
    Q_PROPERTY(QColor chipBg READ chipBg NOTIFY themeChanged)
    Q_PROPERTY(QColor accentFill READ accentFill CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor accent2 READ accent2 CONSTANT)

public:
    // The popover's palette: dark unless the light theme is chosen.
    static Tokens& shared();
    // The palette of the desktop's appearance: dark when the application palette's window
    // colour is dark.
    static Tokens& desktop();
    // The dark palette, whatever theme the popover uses: for text drawn on someone else's dark
    // surface, such as a status bar.
    static const Tokens& darkPalette();
    static Tokens* qmlAttachedProperties(QObject* attachee);

    bool dark() const { return m_dark; }
    // Chooses the theme of shared() (an attached Tokens takes its window's).
    void setDark(bool dark);
    bool followsDesktop() const { return m_followsDesktop; }
    void setFollowsDesktop(bool follows);

    // A dynamic colour resolved for the current theme.
    Q_INVOKABLE QColor dyn(const QColor& dark, const QColor& light) const {
        return m_dark ? dark : light;
    }

    QColor bg0() const { return resolve(Token::bg0); }
    QColor line() const { return resolve(Token::line); }
    QColor lineHi() const { return resolve(Token::lineHi); }
    QColor text() const { return resolve(Token::text); }
    QColor dim() const { return resolve(Token::dim); }
    QColor faint() const { return resolve(Token::faint); }
    QColor accent() const { return resolve(Token::accent); }
    QColor good() const { return resolve(Token::good); }
    QColor warn() const { return resolve(Token::warn); }
    QColor panel() const { return resolve(Token::panel); }
    QColor chipBg() const { return resolve(Token::chipBg); }
    static QColor accentFill();
    static QColor onAccent();
    static QColor accent2() { return accentFill(); }

signals:
    void themeChanged();
    void followsDesktopChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Token = palette::Token;
    // Not default-constructible from outside: the palettes are the two above, and QML makes
    // the attached ones.
    explicit Tokens(bool dark);
    explicit Tokens(QObject* attachee);
    // The palette `window` draws with; the popover's for no window.
    static Tokens& forWindow(const QWindow* window);
    QColor resolve(Token token) const;
    bool setTheme(bool dark);
    void follow();
    QWindow* attacheeWindow() const;

    bool m_dark = true;
    bool m_followsDesktop = false;
};
