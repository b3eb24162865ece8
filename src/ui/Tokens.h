#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// The palette. Dynamic tokens carry a dark and a light variant and resolve by the theme of
// the popover (and its sheets), which follows the "lightTheme" preference; three tokens are
// fixed. Every colour a view draws comes from here.
class Tokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The theme the dynamic tokens resolve for. True unless the light theme is chosen.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY themeChanged)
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
    struct Pair {
        QColor dark;
        QColor light;
    };

    // The dynamic tokens, by name, for tables and tests.
    static const Pair& pair(const char* name);

    static Tokens& shared();
    static Tokens* create(QQmlEngine*, QJSEngine*);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    // A dynamic colour resolved for the current theme.
    Q_INVOKABLE QColor dyn(const QColor& dark, const QColor& light) const {
        return m_dark ? dark : light;
    }

    QColor bg0() const { return resolve("bg0"); }
    QColor line() const { return resolve("line"); }
    QColor lineHi() const { return resolve("lineHi"); }
    QColor text() const { return resolve("text"); }
    QColor dim() const { return resolve("dim"); }
    QColor faint() const { return resolve("faint"); }
    QColor accent() const { return resolve("accent"); }
    QColor good() const { return resolve("good"); }
    QColor warn() const { return resolve("warn"); }
    QColor panel() const { return resolve("panel"); }
    QColor chipBg() const { return resolve("chipBg"); }
    static QColor accentFill();
    static QColor onAccent();
    static QColor accent2() { return accentFill(); }

signals:
    void themeChanged();

private:
    // Not default-constructible from outside: QML would otherwise build its own instance
    // instead of calling create().
    explicit Tokens(QObject* parent = nullptr);
    QColor resolve(const char* name) const;
    bool m_dark = true;
};
