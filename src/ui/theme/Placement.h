#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// Where the popover's own windows go on the screen.
namespace ui {

// Distance kept between a window and the edges of the screen's usable area.
inline constexpr int screenMargin = 8;

// `rect` moved the least needed to lie inside `available` (a screen without its panels), at
// least screenMargin from its edges. A rect larger than the area keeps its top-left corner
// inside it.
QRect keptInside(QRect rect, QRect available);

// Where a sheet of `size` with a window frame of `frame` goes for the window at `owner` that
// presents it: centred on the owner, then kept inside `available` frame and all. Returns the
// sheet's geometry inside its frame, as windows are placed.
QRect sheetGeometry(QRect owner, QSize size, QMargins frame, QRect available);

} // namespace ui

// The placement rules for the views' own windows (the sheets).
class Placement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Placement(QObject* parent = nullptr);

    // Where `sheet` goes to open over `owner`, on the owner's screen. The frame counts once
    // the window manager has given the sheet one (from its second opening on).
    Q_INVOKABLE QPoint sheetPosition(QWindow* sheet, QWindow* owner) const;
    // Where `window`, at its current size, has to move to stay inside its screen's usable
    // area; its position when it already does.
    Q_INVOKABLE QPoint keptOnScreen(QWindow* window) const;
};
