#include "app/PopoverWindow.h"

#include "platform/Logging.h"
#include "ui/Tokens.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

#include <algorithm>

namespace app {

namespace {

constexpr int anchorGap = 6;    // between the click and the popover's edge
constexpr int screenMargin = 8; // between the popover and the edge of the usable area
constexpr int reopenGuardMs = 300;

int clampInto(int position, int length, int start, int extent) {
    const int low = start + screenMargin;
    const int high = start + extent - screenMargin - length;
    if (high < low) // the window does not fit with margins: keep its start visible
        return std::max(start, std::min(position, start + extent - length));
    return std::clamp(position, low, high);
}

QScreen* screenAt(QPoint point) {
    if (QScreen* screen = QGuiApplication::screenAt(point))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect popoverGeometry(QPoint anchor, QSize size, QRect available) {
    int x = anchor.x() - size.width() / 2;
    const bool below = anchor.y() < available.center().y();
    int y = below ? anchor.y() + anchorGap : anchor.y() - anchorGap - size.height();
    x = clampInto(x, size.width(), available.x(), available.width());
    y = clampInto(y, size.height(), available.y(), available.height());
    return QRect(QPoint(x, y), size);
}

PopoverWindow::PopoverWindow(QQmlEngine& engine, QVariantMap initialProperties, QUrl view)
    : m_engine(engine)
    , m_initialProperties(std::move(initialProperties))
    , m_viewUrl(std::move(view)) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(QStringLiteral("Lumenrow"));
    resize(contentSize);
    setMinimumSize(contentSize);
    setMaximumSize(contentSize);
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

    QQmlComponent component(&m_engine, m_viewUrl);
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

    const int busyIndex = item->metaObject()->indexOfProperty("busyWithSheet");
    if (busyIndex >= 0) {
        const QMetaProperty busy = item->metaObject()->property(busyIndex);
        if (busy.hasNotifySignal()) {
            const QMetaMethod changed =
                metaObject()->method(metaObject()->indexOfSignal("busyWithSheetChanged()"));
            connect(item, busy.notifySignal(), this, changed);
        }
    }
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
    setGeometry(popoverGeometry(anchor, contentSize, available));
    if (isVisible())
        raise();
    show();
    requestActivate();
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

void PopoverWindow::onActiveChanged() {
    if (isActive() || !isVisible() || busyWithSheet())
        return;
    hide();
    m_hiddenByFocusLoss.start();
}

void PopoverWindow::followTheme() {
    setColor(Tokens::shared().bg0());
}

} // namespace app
