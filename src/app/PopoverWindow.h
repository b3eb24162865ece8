#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QVariantMap>

class QQmlEngine;

namespace app {

// Where the popover goes for a click at `anchor`: centred on it horizontally, below it when
// the click is in the upper half of the screen (a top panel) and above it otherwise, then
// moved inside `available` (the screen without its panels) with a small margin. A window
// larger than the area keeps its top-left corner inside it.
QRect popoverGeometry(QPoint anchor, QSize size, QRect available);

// The popover: a frameless tool window (never in the task bar) holding the main view. It is
// shown next to the click on the status item and hides again when it loses focus or on
// Escape, except while the view has one of its own sheets or pop-ups open.
class PopoverWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool busyWithSheet READ busyWithSheet NOTIFY busyWithSheetChanged)

public:
    static constexpr QSize contentSize{420, 600};
    static inline const QUrl viewUrl{QStringLiteral("qrc:/qt/qml/Pricelark/ContentView.qml")};

    // `initialProperties` go to the view when it is created (the store, the site root); the
    // ones the view does not declare are left out.
    PopoverWindow(QQmlEngine& engine, QVariantMap initialProperties, QUrl view = viewUrl);
    ~PopoverWindow() override;

    // Builds the view now; later calls do nothing. Returns false when it failed to load (the
    // window then shows the background colour only).
    bool ensureView();
    QQuickItem* view() const { return m_view; }

    // Shows the popover next to `anchor` (screen coordinates), or hides it when shown.
    void toggle(QPoint anchor);
    void showAt(QPoint anchor);
    void dismiss();

    // True while the view has a sheet or pop-up of its own open.
    bool busyWithSheet() const;

signals:
    void busyWithSheetChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onActiveChanged();
    void followTheme();

    QQmlEngine& m_engine;
    QVariantMap m_initialProperties;
    QUrl m_viewUrl;
    QPointer<QQuickItem> m_view;
    bool m_viewAttempted = false;
    // When focus loss hid the popover just now, the click that took the focus was most likely
    // the one on the status item: that click means "close", not "open again".
    QElapsedTimer m_hiddenByFocusLoss;
};

} // namespace app
