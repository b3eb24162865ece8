#include "app/PopoverWindow.h"

#include "platform/Logging.h"
#include "ui/Icons.h"
#include "ui/Placement.h"
#include "ui/Tokens.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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

} // namespace

QRect popoverGeometry(QPoint anchor, QSize size, QRect available) {
    const int x = anchor.x() - size.width() / 2;
    const bool below = anchor.y() < available.center().y();
    const int y = below ? anchor.y() + anchorGap : anchor.y() - anchorGap - size.height();
    return ui::keptInside(QRect(QPoint(x, y), size), available);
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
                             CompositingProbe composites)
    : m_engine(engine)
    , m_initialProperties(std::move(initialProperties))
    , m_viewUrl(std::move(view))
    , m_composites(std::move(composites)) {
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
}

PopoverWindow::~PopoverWindow() {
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

    const int busyIndex = item->metaObject()->indexOfProperty("busyWithSheet");
    if (busyIndex >= 0) {
        const QMetaProperty busy = item->metaObject()->property(busyIndex);
        if (busy.hasNotifySignal()) {
            const QMetaMethod changed =
                metaObject()->method(metaObject()->indexOfSignal("busyWithSheetChanged()"));
            connect(item, busy.notifySignal(), this, changed);
        }
    }
    const int requestIndex = item->metaObject()->indexOfSignal("preferencesRequested()");
    if (requestIndex >= 0)
        connect(item, item->metaObject()->method(requestIndex), this,
                QMetaMethod::fromSignal(&PopoverWindow::preferencesRequested));
    connect(this, &PopoverWindow::busyWithSheetChanged, this, [this] {
        // Closing a sheet may leave no window active; take the focus back so that a later
        // click elsewhere still closes the popover.
        if (!busyWithSheet() && isVisible() && !isActive())
            requestActivate();
    });
    return true;
}

bool PopoverWindow::busyWithSheet() const {
    return m_view && m_view->property("busyWithSheet").toBool();
}

void PopoverWindow::toggle(QPoint anchor) {
    if (isVisible()) {
        // With a sheet open the click brings the popover forward instead of closing it under
        // the sheet.
        if (busyWithSheet()) {
            raise();
            requestActivate();
            return;
        }
        dismiss();
        return;
    }
    if (m_hiddenByFocusLoss.isValid() && m_hiddenByFocusLoss.elapsed() < reopenGuardMs) {
        m_hiddenByFocusLoss.invalidate();
        return;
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
    if (opening)
        useOutline(m_composites && m_composites());
    else
        raise();
    show();
    requestActivate();
    // The window is up and takes the keyboard at once; the fade only changes how the first
    // frames look. Without a compositor a fading window would show its square behind it.
    if (opening && m_translucent)
        fadeIn(openingOffset(anchor, placed, slideDistance));
}

void PopoverWindow::dismiss() {
    m_hiddenByFocusLoss.invalidate();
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
    if (isActive() || !isVisible() || busyWithSheet())
        return;
    hide();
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

void PopoverWindow::fadeIn(QPoint from) {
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
    m_fadeFrom = from;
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

} // namespace app
