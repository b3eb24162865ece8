#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The one table from the symbol names the views use ("magnifyingglass", "star.fill", ...) to
// glyphs of the Material Icons font compiled into the program. Icon.qml draws them.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)

public:
    struct Glyph {
        char16_t codepoint;
        // Some symbols are a Material glyph turned on its side.
        int rotation = 0;
    };

    // Where the font lives among the program's resources.
    static QString fontResource();
    static std::optional<Glyph> lookup(const QString& symbol);
    static QStringList symbols();

    static Icons& shared();
    static Icons* create(QQmlEngine*, QJSEngine*);

    // The font family, registered on first use; empty if the font could not be loaded.
    QString family() const { return m_family; }
    // The glyph as text, or an empty text (and a warning) for an unknown symbol.
    Q_INVOKABLE QString glyph(const QString& symbol) const;
    Q_INVOKABLE int rotation(const QString& symbol) const;

private:
    explicit Icons(QObject* parent = nullptr);
    QString m_family;
};
