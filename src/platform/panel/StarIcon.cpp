#include "platform/panel/StarIcon.h"

#include <QPainter>
#include <QPixmap>

namespace platform {

QColor starFillColour() {
    return QColor::fromRgbF(0.831f, 0.976f, 0.235f, 1.0f);
}

QColor starRimColour() {
    return QColor::fromRgbF(0.055f, 0.055f, 0.047f, 1.0f);
}

QPainterPath fourPointedStar(const QRectF& box) {
    const QPointF c = box.center();
    const qreal rx = box.width() / 2;
    const qreal ry = box.height() / 2;
    // Each side bows in towards a control point close to the centre on the diagonal; the
    // closer it sits, the slimmer the points.
    const qreal pinch = 0.2;
    const auto control = [&](qreal sx, qreal sy) {
        return QPointF(c.x() + sx * rx * pinch, c.y() + sy * ry * pinch);
    };
    const QPointF top(c.x(), box.top());
    const QPointF right(box.right(), c.y());
    const QPointF bottom(c.x(), box.bottom());
    const QPointF left(box.left(), c.y());
    QPainterPath path(top);
    path.quadTo(control(1, -1), right);
    path.quadTo(control(1, 1), bottom);
    path.quadTo(control(-1, 1), left);
    path.quadTo(control(-1, -1), top);
    path.closeSubpath();
    return path;
}

QImage starImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A rim of about one pixel at 16 px, growing slowly with the size.
    const qreal rim = qMax<qreal>(1.0, size / 20.0);
    const qreal inset = rim / 2 + size * 0.02;
    const QRectF box(inset, inset, size - 2 * inset, size - 2 * inset);
    painter.setPen(QPen(starRimColour(), rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(starFillColour());
    painter.drawPath(fourPointedStar(box));
    painter.end();
    return image;
}

QList<int> starIconSizes() {
    return {16, 22, 24, 32, 48, 64};
}

QIcon starIcon() {
    QIcon icon;
    for (int size : starIconSizes())
        icon.addPixmap(QPixmap::fromImage(starImage(size)));
    return icon;
}

} // namespace platform
