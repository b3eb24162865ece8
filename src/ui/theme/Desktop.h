#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The views' way to the desktop: the clipboard and the web browser.
class Desktop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    // siteRoot + id when that forms a valid absolute address, else an empty URL.
    static QUrl modelPageUrl(const QString& siteRoot, const QString& modelId);

    static Desktop& shared();
    static Desktop* create(QQmlEngine*, QJSEngine*);

    // Replaces the clipboard's content with `text` as plain text.
    Q_INVOKABLE void copyText(const QString& text) const;
    // The text the clipboard holds (for tests and checks).
    Q_INVOKABLE QString clipboardText() const;
    // Opens the model's page in the default browser; false (and nothing opened) when the
    // address cannot be formed.
    Q_INVOKABLE bool openModelPage(const QString& siteRoot, const QString& modelId) const;

    // Tests swap the browser for a recorder; returns the previous opener.
    UrlOpener setUrlOpener(UrlOpener opener);

private:
    explicit Desktop(QObject* parent = nullptr);
    UrlOpener m_open;
};
