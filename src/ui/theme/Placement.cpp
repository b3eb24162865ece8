/*
 * Keeps the program's own windows inside their screen's usable area, a fixed margin from its
 * edges. clampInto settles one axis, keptInside applies it to both, and sheetGeometry centres a
 * sheet on its owner before clamping it with its frame added, so the decorations stay visible too.
 * Placement offers both to QML, and returns the current position unchanged when there is no
 * window, no screen or an empty area.
 */
#include "ui/theme/Placement.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ui {

namespace {

int clampInto(int position, int length, int start, int extent) {
    const int low = start + screenMargin;
    const int high = start + extent - screenMargin - length;
    // Example: position 1900, length 1950, start 0, extent 1920 gives high = -38, below low = 8,
    // so the result is max(0, min(1900, -30)) = 0.
    if (high < low) // it does not fit with margins: keep its start visible
        return std::max(start, std::min(position, start + extent - length));
    return std::clamp(position, low, high);
}

} // namespace

QRect keptInside(QRect rect, QRect available) {
    rect.moveTo(clampInto(rect.x(), rect.width(), available.x(), available.width()),
                clampInto(rect.y(), rect.height(), available.y(), available.height()));
    return rect;
}

QRect sheetGeometry(QRect owner, QSize size, QMargins frame, QRect available) {
    const QPoint centred = owner.topLeft() + QPoint((owner.width() - size.width()) / 2,
                                                    (owner.height() - size.height()) / 2);
    const QRect framed = keptInside(QRect(centred, size).marginsAdded(frame), available);
    return framed.marginsRemoved(frame);
}

} // namespace ui

namespace {

QRect usableArea(const QWindow& window) {
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

Placement::Placement(QObject* parent)
    : QObject(parent) {}

QPoint Placement::sheetPosition(QWindow* sheet, QWindow* owner) const {
    if (!sheet || !owner || usableArea(*owner).isEmpty())
        return sheet ? sheet->position() : QPoint();
    return ui::sheetGeometry(owner->geometry(), sheet->size(), sheet->frameMargins(),
                             usableArea(*owner))
        .topLeft();
}

QPoint Placement::keptOnScreen(QWindow* window) const {
    if (!window || usableArea(*window).isEmpty())
        return window ? window->position() : QPoint();
    const QMargins frame = window->frameMargins();
    return ui::keptInside(window->geometry().marginsAdded(frame), usableArea(*window))
        .marginsRemoved(frame)
        .topLeft();
}
