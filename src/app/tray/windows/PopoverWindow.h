#pragma once

#include "platform/desktop/Compositing.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;
class QVariantAnimation;

namespace app {

// Where the popover goes for a click at `anchor`: centred on it horizontally, below it when
// the click is in the upper half of the screen (a top panel) and above it otherwise, then
// moved inside `available` (the screen without its panels) with a small margin. A window
// larger than the area keeps its top-left corner inside it.
QRect popoverGeometry(QPoint anchor, QSize size, QRect available);

// Where the popover goes when it is asked for from the panel with no click on the item known
// (the panel's own menu, before any click on the item): `pointer` moved onto the edge of
// `available` that faces the panel, the side where panels take the most of `screen`, since
// the menu that was just chosen from hangs from the item there. The pointer itself when no
// panel takes room from the screen.
QPoint panelAnchor(QPoint pointer, QRect screen, QRect available);

// Where the popover's content starts as it fades in: `distance` pixels from its place towards
// the panel, that is towards the side of `popover` beyond which the click at `anchor` lies
// (the side with the wider gap when the click is off a corner; no slide for a click inside).
QPoint openingOffset(QPoint anchor, QRect popover, int distance);

// The popover: a frameless tool window (never in the task bar) holding the main view. It is
// shown next to the click on the status item and hides again on Escape (unless one of the
// view's sheets or pop-ups takes it) and when it loses the focus, except to one of the view's
// sheets: the focus going to another application closes the view's pop-ups (the More popover,
// a "Copy code" menu) along with it.
//
// Where the desktop composites windows the popover is translucent: the view draws its
// rounded outline and the corners outside it show the desktop, and it fades in when it opens
// and out when it closes. Elsewhere it is an opaque square, drawn without rounding, and
// appears and goes at once. The desktop is asked again at every opening, since a compositor
// may have started or stopped meanwhile.
class PopoverWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(bool busyWithSheet READ busyWithSheet NOTIFY busyWithSheetChanged)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY sheetOpenChanged)

public:
    static constexpr QSize contentSize{420, 600};
    static inline const QUrl viewUrl{QStringLiteral("qrc:/qt/qml/Pricelark/ContentView.qml")};
    // The opening fade. It never holds up the keyboard focus, and its first frame already
    // shows the popover, faintly.
    static constexpr int fadeInMs = 120;
    static constexpr double fadeInFrom = 0.25; // opacity
    static constexpr int slideDistance = 6;
    // The closing fade: the popover's last picture fades out as it slides back towards the
    // panel, in a window of its own that takes neither keys nor clicks. The popover itself is
    // gone at once, so the focus goes back without waiting for it, and an opening meanwhile
    // shows the popover at once, as it is.
    static constexpr int fadeOutMs = 120;

    // Whether the desktop composites windows right now.
    using CompositingProbe = std::function<bool()>;
    // Asks the window manager to leave the (not yet shown) window out of task bars and
    // pagers; run before every opening, since a window manager drops that request when the
    // window is hidden.
    using TaskbarHint = std::function<bool(QWindow&)>;

    // `initialProperties` go to the view when it is created (the store, the site root); the
    // ones the view does not declare are left out.
    PopoverWindow(QQmlEngine& engine, QVariantMap initialProperties, QUrl view = viewUrl,
                  CompositingProbe composites = platform::desktopComposites,
                  TaskbarHint keepOffTaskbar = platform::keepOffTaskbar);
    ~PopoverWindow() override;

    // Builds the view now; later calls do nothing. Returns false when it failed to load (the
    // window then shows the background colour only).
    bool ensureView();
    QQuickItem* view() const { return m_view; }

    // Shows the popover next to `anchor` (screen coordinates), or hides it when shown.
    // `clickedAtMs`, when the click that asked was made (ApplicationService's monotonic
    // clock; just now when negative): a click that hid the popover by taking the focus from
    // it, just before or whenever after, does not open it again.
    void toggle(QPoint anchor, qint64 clickedAtMs = -1);
    void showAt(QPoint anchor);
    void dismiss();

    // True while the view has a sheet or pop-up of its own open: Escape is theirs.
    bool busyWithSheet() const;
    // True while the view has a sheet open: a window of its own, to which the popover may
    // lose the focus without closing.
    bool sheetOpen() const;

    // True while the popover is translucent with a rounded outline: the desktop composited
    // when it last opened.
    bool translucent() const { return m_translucent; }
    // True while the opening fade runs.
    bool fading() const;
    // The window showing the closing fade while it runs, else null.
    QWindow* closingFade() const;

signals:
    void busyWithSheetChanged();
    void sheetOpenChanged();
    // The view asked for the preferences (to enter the API key, say, or with Ctrl+,).
    void preferencesRequested();
    // The view asked to quit the app (Ctrl+Q).
    void quitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onActiveChanged();
    void onApplicationStateChanged(Qt::ApplicationState state);
    // Hides the popover at once, fading its picture out where the desktop composites.
    void hideWithFade();
    void followTheme();
    void useOutline(bool translucent);
    void fadeIn();
    void showFadeAt(double progress); // 0 as it opens, 1 at rest
    void stopFade();
    void fadeOut();
    void stopFadeOut();

    QQmlEngine& m_engine;
    QVariantMap m_initialProperties;
    QUrl m_viewUrl;
    QPointer<QQuickItem> m_view;
    bool m_viewAttempted = false;
    CompositingProbe m_composites;
    TaskbarHint m_keepOffTaskbar;
    bool m_translucent = false;
    QVariantAnimation* m_fade = nullptr;
    // Where the content starts as it fades in, and where its picture goes as it fades out,
    // relative to its place: towards the panel.
    QPoint m_fadeFrom;
    QVariantAnimation* m_fadeOut = nullptr;
    std::unique_ptr<QWindow> m_closingFade;
    // When focus loss hid the popover just now, the click that took the focus was most likely
    // the one on the status item: that click means "close", not "open again".
    QElapsedTimer m_hiddenByFocusLoss;
};

} // namespace app
