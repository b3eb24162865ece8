/*
 * Wraps a QSystemTrayIcon as a status item, shown as soon as it is made. The label and the
 * tool-tip detail are joined into the tray's tool tip, and the badge swaps the icon. The tray's
 * activation reasons become activated or contextMenuRequested signals at the cursor position.
 */
#include "app/tray/item/TrayIconFallback.h"

#include "platform/panel/PriceBadge.h"
#include "platform/panel/StarIcon.h"

#include <QCursor>

namespace app {

TrayIconFallback::TrayIconFallback(QObject* parent)
    : StatusItem(parent)
    , m_tray(new QSystemTrayIcon(platform::starIcon(), this)) {
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIconFallback::trayActivated);
    m_tray->show();
}

TrayIconFallback::~TrayIconFallback() = default;

void TrayIconFallback::setLabel(const QString& text) {
    m_label = text;
    updateToolTip();
}

void TrayIconFallback::updateToolTip() {
    const QString detail = toolTipDetail();
    // For example, a label "$3" with detail "per 1M tokens" becomes two lines; an empty detail
    // leaves the label alone.
    m_tray->setToolTip(detail.isEmpty() ? m_label : m_label + QLatin1Char('\n') + detail);
}

void TrayIconFallback::badgeChanged() {
    const auto& shown = badge();
    // Without a badge the icon falls back to the star, so clearing the badge restores the plain
    // icon.
    m_tray->setIcon(shown ? platform::priceBadgeIcon(shown->text, shown->colours)
                          : platform::starIcon());
}

void TrayIconFallback::setVisible(bool visible) {
    m_tray->setVisible(visible);
}

bool TrayIconFallback::isVisible() const {
    return m_tray->isVisible();
}

void TrayIconFallback::trayActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit activated(QCursor::pos());
        break;
    case QSystemTrayIcon::Context:
        emit contextMenuRequested(QCursor::pos());
        break;
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        // These reasons emit nothing, so a double or middle click never opens or closes anything
        // twice.
        break; // the first press of a double click already came as Trigger
    }
}

} // namespace app
