#include "app/tray/windows/PopoverWindow.h"

#include "platform/core/Logging.h"
#include "platform/desktop/ApplicationService.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Placement.h"
#include "ui/theme/Tokens.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRasterWindow>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>

namespace app {

namespace {

constexpr int anchorGap = 6; // between the click and the popover's edge
constexpr int reopenGuardMs = 300;

QScreen* screenAt(QPoint point) {
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen;
    return QGuiApplication::primaryScreen();
}

// Under Wayland a client cannot place a window of its own next to the popover; the compositor
// there animates the closing itself, if at all.
bool windowsCanBePlaced() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The popover's last picture while it fades out where it stood: an override-redirect window
// (no window manager decides about it, none animates its mapping) that never takes the focus
// or a click, so whatever was under the popover has both at once.
class ClosingFade : public QRasterWindow {
public:
    ClosingFade(QImage picture, QRect geometry, QPoint towards, QScreen* screen)
        : m_picture(std::move(picture))
        , m_towards(towards) {
        setFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        QSurfaceFormat surface = format();
        surface.setAlphaBufferSize(8);
        setFormat(surface);
        if (screen)
            setScreen(screen);
        setGeometry(geometry);
    }

    // 0 as the popover was, 1 gone.
    void setProgress(double progress) {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(QPoint(), size()), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1 - m_progress);
        painter.drawImage(QPointF(m_towards) * m_progress, m_picture);
    }

private:
    QImage m_picture;
    QPoint m_towards;
    double m_progress = 0;
};

} // namespace

QRect popoverGeometry(QPoint anchor, QSize size, QRect available) {
    const int x = anchor.x() - size.width() / 2;
    const bool below = anchor.y() < available.center().y();
    const int y = below ? anchor.y() + anchorGap : anchor.y() - anchorGap - size.height();
    return ui::keptInside(QRect(QPoint(x, y), size), available);
}

QPoint panelAnchor(QPoint pointer, QRect screen, QRect available) {
    const int top = available.top() - screen.top();
    const int bottom = screen.bottom() - available.bottom();
    const int left = available.left() - screen.left();
    const int right = screen.right() - available.right();
    const int widest = std::max({top, bottom, left, right});
    if (widest <= 0)
        return pointer;
    const int x = std::clamp(pointer.x(), available.left(), available.right());
    const int y = std::clamp(pointer.y(), available.top(), available.bottom());
    if (widest == top)
        return QPoint(x, available.top());
    if (widest == bottom)
        return QPoint(x, available.bottom());
    if (widest == left)
        return QPoint(available.left(), y);
    return QPoint(available.right(), y);
}

QPoint openingOffset(QPoint anchor, QRect popover, int distance) {
    // How far the click lies beyond each side; at most one side per axis is positive.
    const int above = popover.top() - anchor.y();
    const int below = anchor.y() - popover.bottom();
    const int left = popover.left() - anchor.x();
    const int right = anchor.x() - popover.right();
    const int vertical = std::max(above, below);
    const int horizontal = std::max(left, right);
    if (vertical <= 0 && horizontal <= 0)
        return QPoint();
    if (vertical >= horizontal)
        return QPoint(0, above > 0 ? -distance : distance);
    return QPoint(left > 0 ? -distance : distance, 0);
}

PopoverWindow::PopoverWindow(QQmlEngine& engine, QVariantMap initialProperties, QUrl view,
                             CompositingProbe composites, TaskbarHint keepOffTaskbar)
    : m_engine(engine)
    , m_initialProperties(std::move(initialProperties))
    , m_viewUrl(std::move(view))
    , m_composites(std::move(composites))
    , m_keepOffTaskbar(std::move(keepOffTaskbar)) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Lumenrow"));
    resize(contentSize);
    setMinimumSize(contentSize);
    setMaximumSize(contentSize);
    // Always with an alpha channel, so that the window can turn translucent at any opening
    // without being created anew. While it draws opaque, the alpha channel changes nothing.
    QSurfaceFormat surface = format();
    surface.setAlphaBufferSize(8);
    setFormat(surface);
    followTheme();
    connect(&Tokens::shared(), &Tokens::themeChanged, this, &PopoverWindow::followTheme);
    connect(this, &QWindow::activeChanged, this, &PopoverWindow::onActiveChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &PopoverWindow::onApplicationStateChanged);
}

PopoverWindow::~PopoverWindow() {
    m_closingFade.reset();
    delete m_view.data();
}

bool PopoverWindow::ensureView() {
    if (m_viewAttempted)
        return m_view != nullptr;
    m_viewAttempted = true;

    QElapsedTimer building;
    building.start();
    // Qt reads the view's types on its loader thread while this thread would only wait for
    // them. Meanwhile this thread does what the first frame needs anyway: the window on the
    // display, and the first use of the font system (the icon font, the default face). The
    // synchronous load below then waits for the load already under way.
    QQmlComponent loading(&m_engine);
    loading.loadUrl(m_viewUrl, QQmlComponent::Asynchronous);
    create();
    Icons::shared();
    QFontMetricsF(QGuiApplication::font()).height();
    QQmlComponent component(&m_engine, m_viewUrl);
    const qint64 compiledMs = building.elapsed();
    if (component.isError()) {
        qCWarning(lcTray).noquote()
            << "The popover view failed to load:" << component.errorString();
        return false;
    }
    QObject* object = component.beginCreate(m_engine.rootContext());
    if (!object) {
        qCWarning(lcTray).noquote()
            << "The popover view failed to load:" << component.errorString();
        return false;
    }
    QVariantMap declared;
    for (auto it = m_initialProperties.cbegin(); it != m_initialProperties.cend(); ++it) {
        if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            declared.insert(it.key(), it.value());
    }
    component.setInitialProperties(object, declared);
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item || component.isError()) {
        qCWarning(lcTray).noquote()
            << "The popover view failed to load:" << component.errorString();
        delete object;
        return false;
    }
    item->setParentItem(contentItem());
    item->setSize(QSizeF(contentSize));
    m_view = item;
    qCDebug(lcTray) << "Popover view: loaded in" << compiledMs << "ms, created in"
                    << building.elapsed() - compiledMs << "ms";
    useOutline(m_translucent);

    // The view's own properties announce themselves as the window's.
    const auto relay = [this, item](const char* property, const QMetaMethod& signal) {
        const int index = item->metaObject()->indexOfProperty(property);
        if (index < 0)
            return;
        const QMetaProperty viewProperty = item->metaObject()->property(index);
        if (viewProperty.hasNotifySignal())
            connect(item, viewProperty.notifySignal(), this, signal);
    };
    relay("busyWithSheet", QMetaMethod::fromSignal(&PopoverWindow::busyWithSheetChanged));
    relay("sheetOpen", QMetaMethod::fromSignal(&PopoverWindow::sheetOpenChanged));
    // And its requests, the window's.
    const auto forward = [this, item](const char* request, const QMetaMethod& signal) {
        const int index = item->metaObject()->indexOfSignal(request);
        if (index >= 0)
            connect(item, item->metaObject()->method(index), this, signal);
    };
    forward("preferencesRequested()",
            QMetaMethod::fromSignal(&PopoverWindow::preferencesRequested));
    forward("quitRequested()", QMetaMethod::fromSignal(&PopoverWindow::quitRequested));
    connect(this, &PopoverWindow::sheetOpenChanged, this, [this] {
        // Closing a sheet may leave no window active; take the focus back so that a later
        // click elsewhere still closes the popover. (A pop-up closing never does this: it
        // does not hold the focus, and one closed by the focus going elsewhere must not
        // take it back.)
        if (!sheetOpen() && isVisible() && !isActive())
            requestActivate();
    });
    return true;
}

bool PopoverWindow::busyWithSheet() const {
    return m_view && m_view->property("busyWithSheet").toBool();
}

bool PopoverWindow::sheetOpen() const {
    return m_view && m_view->property("sheetOpen").toBool();
}

void PopoverWindow::toggle(QPoint anchor, qint64 clickedAtMs) {
    if (isVisible()) {
        // With a sheet open the click brings the popover forward instead of closing it under
        // the sheet. An open pop-up closes with the popover.
        if (sheetOpen()) {
            raise();
            requestActivate();
            return;
        }
        dismiss();
        return;
    }
    if (m_hiddenByFocusLoss.isValid()) {
        const qint64 hiddenAt = m_hiddenByFocusLoss.msecsSinceReference();
        const qint64 clickedAt =
            clickedAtMs >= 0 ? clickedAtMs : platform::ApplicationService::monotonicNowMs();
        if (hiddenAt > clickedAt - reopenGuardMs) {
            m_hiddenByFocusLoss.invalidate();
            return;
        }
    }
    showAt(anchor);
}

void PopoverWindow::showAt(QPoint anchor) {
    ensureView();
    QScreen* screen = screenAt(anchor);
    if (screen)
        setScreen(screen);
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(), contentSize);
    const QRect placed = popoverGeometry(anchor, contentSize, available);
    setGeometry(placed);
    const bool opening = !isVisible();
    // Opened again while its closing fade still runs: it is back at once, as it is, rather
    // than fading in over its own fading picture.
    const bool reopening = m_closingFade != nullptr;
    stopFadeOut();
    if (opening) {
        // A tool window is no task of its own, but some task bars (LXQt's) list it all the
        // same unless asked not to.
        if (m_keepOffTaskbar)
            m_keepOffTaskbar(*this);
        useOutline(m_composites && m_composites());
        m_fadeFrom = openingOffset(anchor, placed, slideDistance);
    } else {
        raise();
    }
    show();
    requestActivate();
    // The window is up and takes the keyboard at once; the fade only changes how the first
    // frames look. Without a compositor a fading window would show its square behind it.
    if (opening && m_translucent && !reopening)
        fadeIn();
}

void PopoverWindow::dismiss() {
    m_hiddenByFocusLoss.invalidate();
    hideWithFade();
}

void PopoverWindow::hideWithFade() {
    if (!isVisible())
        return;
    if (m_translucent && isExposed() && windowsCanBePlaced())
        fadeOut();
    hide();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    // Read before delivery: an Escape that closes the view's own pop-up must not close the
    // popover as well.
    const bool busy = busyWithSheet();
    const bool focusedItem = activeFocusItem() != nullptr && activeFocusItem() != contentItem();
    QQuickWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Escape && !busy && (!focusedItem || !event->isAccepted())) {
        event->accept();
        dismiss();
    }
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    // However the popover goes (Escape, a click elsewhere, the status item), nothing of the
    // fade runs on while it is hidden.
    stopFade();
    QQuickWindow::hideEvent(event);
}

void PopoverWindow::onActiveChanged() {
    // The focus went to one of the view's sheets: the popover stays beneath it. Anywhere else
    // (another application, or a window of this one that is no sheet) it closes, also with
    // one of the view's pop-ups open: they live inside the popover's window and close as it
    // loses the focus.
    if (isActive() || !isVisible() || sheetOpen())
        return;
    hideWithFade();
    m_hiddenByFocusLoss.start();
}

void PopoverWindow::onApplicationStateChanged(Qt::ApplicationState state) {
    // The same when the whole application loses the focus while a pop-up is open: a
    // pop-up's press outside never comes from another application, and the window may
    // report no change of its own. Without a pop-up the window's own change is enough (a
    // sheet closing may leave the application without focus for a moment).
    if (state == Qt::ApplicationActive || !isVisible() || sheetOpen() || !busyWithSheet())
        return;
    hideWithFade();
    m_hiddenByFocusLoss.start();
}

void PopoverWindow::followTheme() {
    setColor(m_translucent ? QColor(Qt::transparent) : Tokens::shared().bg0());
}

void PopoverWindow::useOutline(bool translucent) {
    m_translucent = translucent;
    followTheme();
    if (m_view && m_view->metaObject()->indexOfProperty("rounded") >= 0)
        m_view->setProperty("rounded", translucent);
}

bool PopoverWindow::fading() const {
    return m_fade && m_fade->state() == QAbstractAnimation::Running;
}

void PopoverWindow::fadeIn() {
    if (!m_fade) {
        m_fade = new QVariantAnimation(this);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->setDuration(fadeInMs);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { showFadeAt(value.toDouble()); });
    }
    m_fade->stop();
    showFadeAt(0);
    m_fade->start();
}

void PopoverWindow::showFadeAt(double progress) {
    contentItem()->setOpacity(fadeInFrom + (1 - fadeInFrom) * progress);
    contentItem()->setPosition(QPointF(m_fadeFrom) * (1 - progress));
}

void PopoverWindow::stopFade() {
    if (m_fade)
        m_fade->stop();
    contentItem()->setOpacity(1);
    contentItem()->setPosition(QPointF());
}

QWindow* PopoverWindow::closingFade() const {
    return m_closingFade.get();
}

void PopoverWindow::fadeOut() {
    stopFadeOut();
    // The picture as the popover rests, also when it closes while still fading in.
    stopFade();
    QImage picture = grabWindow();
    if (picture.isNull())
        return;
    auto* fade = new ClosingFade(std::move(picture), geometry(), m_fadeFrom, screen());
    m_closingFade.reset(fade);
    if (!m_fadeOut) {
        m_fadeOut = new QVariantAnimation(this);
        m_fadeOut->setStartValue(0.0);
        m_fadeOut->setEndValue(1.0);
        m_fadeOut->setDuration(fadeOutMs);
        m_fadeOut->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_fadeOut, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            if (auto* fading = static_cast<ClosingFade*>(m_closingFade.get()))
                fading->setProgress(value.toDouble());
        });
        connect(m_fadeOut, &QVariantAnimation::finished, this, [this] { m_closingFade.reset(); });
    }
    fade->show();
    m_fadeOut->start();
}

void PopoverWindow::stopFadeOut() {
    if (m_fadeOut)
        m_fadeOut->stop();
    m_closingFade.reset();
}

} // namespace app
