#include "app/tray/windows/AboutDialog.h"

#include "app/common/Version.h"
#include "platform/panel/StarIcon.h"
#include "ui/theme/Tokens.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Plain text keeps any markup in the name or credits from being rendered. The object name is what
// followTheme looks the label up by.
QLabel* addLabel(QVBoxLayout* layout, const char* name, const QString& text, int pixelSize,
                 QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

// The app's tile, as the header and the installed icon show it: the dark star on a lime
// rounded square with a hard shadow below and to the right.
QPixmap tilePixmap(int size, qreal ratio) {
    // The pixmap holds device pixels but paints in logical units. For size 64 at ratio 2 it is
    // 128×128 pixels drawn as 64×64.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // For size 64: shadow ≈ 4.57, tile ≈ 59.43, radius ≈ 6.37. The shadow square, offset down and
    // right, is painted first in the text colour; the accent tile at the origin then covers all of
    // it but the offset strip.
    const qreal shadow = size / 14.0;
    const qreal tile = size - shadow;
    const qreal radius = tile * 3 / 28;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::desktop().text());
    painter.drawRoundedRect(QRectF(shadow, shadow, tile, tile), radius, radius);
    painter.setBrush(Tokens::accentFill());
    painter.drawRoundedRect(QRectF(0, 0, tile, tile), radius, radius);
    // With tile ≈ 59.43, the inset is ≈ 13.07, so the star fills the central square of side ≈
    // 33.3.
    const qreal inset = tile * 0.22;
    painter.setBrush(Tokens::onAccent());
    painter.drawPath(
        platform::fourPointedStar(QRectF(inset, inset, tile - 2 * inset, tile - 2 * inset)));
    return pixmap;
}

} // namespace

AboutInfo aboutInfo() {
    return AboutInfo{
        QStringLiteral("Lumenrow"),
        appVersion(),
        QStringLiteral(
            "Live AI model pricing & benchmarks in your menu bar.\n\nData via OpenRouter."),
        QStringLiteral("Copyright © 2026 The Lumenrow developers."),
    };
}

AboutDialog::AboutDialog(const AboutInfo& info, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About %1").arg(info.name));
    setObjectName(QStringLiteral("about"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    layout->addSpacing(4);

    addLabel(layout, "name", info.name, 15, QFont::Bold);
    addLabel(layout, "version", QStringLiteral("Version %1").arg(info.version), 11, QFont::Normal);
    layout->addSpacing(6);
    addLabel(layout, "credits", info.credits, 11, QFont::Normal);
    layout->addSpacing(6);
    addLabel(layout, "copyright", info.copyright, 10, QFont::Normal);
    layout->addSpacing(8);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // This must come before sizing: it puts the 64-pixel tile into the icon label, whose height
    // the layout then counts.
    followTheme();
    // The wrapped credits need the height that goes with the dialog's width.
    constexpr int width = 300;
    // The size is fixed once. A later theme change redraws the tile at the same logical size, so
    // the height stays right.
    setFixedSize(width, layout->totalHeightForWidth(width));
    connect(&Tokens::desktop(), &Tokens::themeChanged, this, &AboutDialog::followTheme);
}

void AboutDialog::present() {
    // A hidden dialog only needs show(); raise() brings an already open one above other windows,
    // and activateWindow() asks for the focus in both cases.
    if (isVisible())
        raise();
    show();
    activateWindow();
}

void AboutDialog::followTheme() {
    const Tokens& t = Tokens::desktop();
    QPalette p = palette();
    p.setColor(QPalette::Window, t.bg0());
    p.setColor(QPalette::WindowText, t.text());
    p.setColor(QPalette::Base, t.bg0());
    p.setColor(QPalette::Text, t.text());
    p.setColor(QPalette::Button, t.bg0());
    p.setColor(QPalette::ButtonText, t.text());
    p.setColor(QPalette::Highlight, Tokens::accentFill());
    p.setColor(QPalette::HighlightedText, Tokens::onAccent());
    setPalette(p);
    // The tile's colours come from Tokens, so it is redrawn on each theme change rather than kept
    // from the first drawing.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("icon")))
        icon->setPixmap(tilePixmap(64, devicePixelRatioF()));
    if (auto* copyright = findChild<QLabel*>(QStringLiteral("copyright"))) {
        QPalette dim = copyright->palette();
        dim.setColor(QPalette::WindowText, t.dim());
        copyright->setPalette(dim);
    }
}

} // namespace app
