/*
 * Gives views the clipboard and a way to open a model's page. modelPageUrl builds and checks the
 * address before the swappable opener, by default QDesktopServices, ever receives it.
 */
#include "ui/theme/Desktop.h"

#include "platform/core/Logging.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQmlEngine>

QUrl Desktop::modelPageUrl(const QString& siteRoot, const QString& modelId) {
    const QUrl url(siteRoot + modelId, QUrl::StrictMode);
    // A root without a scheme forms a relative address, which is refused just like one that does
    // not parse.
    if (!url.isValid() || url.scheme().isEmpty())
        return {};
    return url;
}

Desktop::Desktop(QObject* parent)
    : QObject(parent)
    , m_open([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

Desktop& Desktop::shared() {
    static Desktop desktop;
    return desktop;
}

Desktop* Desktop::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void Desktop::copyText(const QString& text) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

QString Desktop::clipboardText() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

bool Desktop::openModelPage(const QString& siteRoot, const QString& modelId) const {
    const QUrl url = modelPageUrl(siteRoot, modelId);
    // An empty URL means modelPageUrl refused the address, and in that case the opener is never
    // called.
    if (url.isEmpty()) {
        qCDebug(lcUi) << "No page address for" << modelId;
        return false;
    }
    return m_open(url);
}

// std::exchange hands back the old opener, so a test can restore it afterwards.
Desktop::UrlOpener Desktop::setUrlOpener(UrlOpener opener) {
    return std::exchange(m_open, std::move(opener));
}
