// The price badge drawn into the status item's icon: at every size hosts ask for, and twice
// that for scaled screens, every short price form is drawn whole, inside the badge, at no
// less than one pixel per glyph cell (digits of 5 pixels) per scale step.

#include "platform/panel/DBusTypes.h"
#include "platform/panel/PriceBadge.h"
#include "support/TestEnv.h"

#include <QGuiApplication>
#include <QIcon>
#include <QtTest>

using platform::BadgeColours;
using platform::BadgeLayout;

namespace {

// Colours that appear nowhere else, so that each pixel says what drew it.
const BadgeColours probe{QColor(255, 255, 255), QColor(255, 0, 0), QColor(0, 0, 255)};

const QStringList shortForms{
    QStringLiteral("$3"),  QStringLiteral("$30"), QStringLiteral("$150"), QStringLiteral("$1K"),
    QStringLiteral("69¢"), QStringLiteral("<1¢"), QStringLiteral("free"), QStringLiteral("var."),
    QStringLiteral("—"),   QStringLiteral("$?"),  QStringLiteral("$999"), QStringLiteral("88¢"),
};

} // namespace

class TestPriceBadge : public QObject {
    Q_OBJECT

private slots:
    void legibleAtEverySize_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        for (const int size : {16, 22, 24, 32, 48}) {
            for (const int scale : {1, 2}) {
                for (const QString& text : shortForms) {
                    QTest::addRow("%d@%dx %s", size, scale, qPrintable(text))
                        << size << scale << text;
                }
            }
        }
    }

    void legibleAtEverySize() {
        QFETCH(int, size);
        QFETCH(int, scale);
        QFETCH(QString, text);
        const int pixels = size * scale;
        QVERIFY(platform::badgeCanDraw(text));
        const BadgeLayout layout = platform::priceBadgeLayout(pixels, text);
        QVERIFY(layout.fits);
        // Never smaller than the glyphs' design (digits 3 × 5 pixels) at 1×, and than twice
        // that on a 2× screen.
        QVERIFY2(layout.cellWidth >= scale && layout.cellHeight >= scale,
                 qPrintable(
                     QStringLiteral("cells %1 × %2").arg(layout.cellWidth).arg(layout.cellHeight)));
        // Inside the outline, with fill above and below, and at the sides.
        const QRect margins = layout.interior.adjusted(1, 1, -1, -1);
        QVERIFY2(margins.contains(layout.text),
                 qPrintable(QStringLiteral("text %1,%2 %3×%4 in %5,%6 %7×%8")
                                .arg(layout.text.x())
                                .arg(layout.text.y())
                                .arg(layout.text.width())
                                .arg(layout.text.height())
                                .arg(margins.x())
                                .arg(margins.y())
                                .arg(margins.width())
                                .arg(margins.height())));
        // What is drawn is the text or a shorter form of it, never another text.
        QVERIFY(layout.shown == text || layout.shown == text.chopped(1) ||
                layout.shown == text.mid(1));
        // A shorter form only on the 16-pixel icon and its 2× image, and the same on both.
        if (layout.shown != text) {
            QVERIFY(pixels == 16 || pixels == 32);
            QCOMPARE(platform::priceBadgeLayout(16, text).shown, layout.shown);
        }

        // Every cell of every glyph drawn, whole, where the layout says: the text is not
        // clipped and nothing covers it.
        const QImage image = platform::priceBadgeImage(pixels, text, probe);
        QCOMPARE(image.size(), QSize(pixels, pixels));
        int inked = 0;
        QRect inkBox;
        for (int y = 0; y < pixels; ++y) {
            for (int x = 0; x < pixels; ++x) {
                if (image.pixelColor(x, y) == probe.text) {
                    ++inked;
                    inkBox |= QRect(x, y, 1, 1);
                }
            }
        }
        QCOMPARE(inked,
                 platform::badgeInkCells(layout.shown) * layout.cellWidth * layout.cellHeight);
        QVERIFY(layout.text.contains(inkBox));
        QCOMPARE(inkBox.height(), layout.text.height());
        // Ink touches both sides of its box: the box is the text, not a guess.
        QCOMPARE(inkBox.width(), layout.text.width());
    }

    // The badge has its own fill inside an outline all round, so it reads on any panel.
    void outlineAndFillAllRound_data() {
        QTest::addColumn<int>("pixels");
        for (const int pixels : platform::badgeIconSizes())
            QTest::addRow("%d", pixels) << pixels;
    }

    void outlineAndFillAllRound() {
        QFETCH(int, pixels);
        const QImage image = platform::priceBadgeImage(pixels, QStringLiteral("$3"), probe);
        const int middle = pixels / 2;
        const BadgeLayout layout = platform::priceBadgeLayout(pixels, QStringLiteral("$3"));
        for (const QPoint edge : {QPoint(middle, 0), QPoint(0, middle), QPoint(pixels - 1, middle),
                                  QPoint(middle, pixels - 1)})
            QCOMPARE(image.pixelColor(edge), probe.outline);
        for (const QPoint inside : {QPoint(middle, layout.outline), QPoint(layout.outline, middle),
                                    QPoint(pixels - 1 - layout.outline, middle),
                                    QPoint(middle, pixels - 1 - layout.outline)})
            QCOMPARE(image.pixelColor(inside), probe.fill);
        // Rounded: the corners show the panel.
        QVERIFY(image.pixelColor(0, 0).alpha() < 32);
    }

    // On the smallest icon, four glyphs give up what they can spare rather than touch the
    // outline.
    void shorterFormsOnTheSmallestIcon_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("variable") << QStringLiteral("var.") << QStringLiteral("var");
        QTest::newRow("three digits") << QStringLiteral("$150") << QStringLiteral("150");
        QTest::newRow("free fits") << QStringLiteral("free") << QStringLiteral("free");
        QTest::newRow("cents fit") << QStringLiteral("69¢") << QStringLiteral("69¢");
    }

    void shorterFormsOnTheSmallestIcon() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(platform::priceBadgeLayout(16, text).shown, shown);
    }

    void characters() {
        QVERIFY(platform::badgeCanDraw(QStringLiteral("$0123456789¢<+?.—freeVAR.K")));
        QVERIFY(!platform::badgeCanDraw(QStringLiteral("GPT")));
        QCOMPARE(platform::badgeInkCells(QStringLiteral("1")), 5);
        QCOMPARE(platform::badgeInkCells(QStringLiteral("8")), 13);
        // What it cannot draw is left out, and the rest still fits.
        QVERIFY(platform::priceBadgeLayout(16, QStringLiteral("x$3")).fits);
    }

    // The sizes hosts ask for and their doubles, each once, smallest first; one image each.
    void publishedSizes() {
        QCOMPARE(platform::badgeIconSizes(), (QList<int>{16, 22, 24, 32, 44, 48, 64, 96}));
        const platform::SniIconPixmaps pixmaps =
            platform::priceBadgePixmaps(QStringLiteral("$3"), probe);
        QCOMPARE(pixmaps.size(), platform::badgeIconSizes().size());
        for (qsizetype i = 0; i < pixmaps.size(); ++i) {
            const int size = platform::badgeIconSizes().at(i);
            QCOMPARE(pixmaps.at(i).width, size);
            QCOMPARE(pixmaps.at(i).height, size);
            QCOMPARE(pixmaps.at(i).bytes,
                     platform::toSniIconPixmap(
                         platform::priceBadgeImage(size, QStringLiteral("$3"), probe))
                         .bytes);
        }
        // The tray icon where no status notifier host runs has the same images.
        const QIcon icon = platform::priceBadgeIcon(QStringLiteral("$3"), probe);
        QList<int> iconSizes;
        for (const QSize size : icon.availableSizes())
            iconSizes.append(size.width());
        QCOMPARE(iconSizes, platform::badgeIconSizes());
        QCOMPARE(icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32),
                 platform::priceBadgeImage(22, QStringLiteral("$3"), probe)
                     .convertToFormat(QImage::Format_ARGB32));
    }
};

PRICELARK_GUI_TEST_MAIN(TestPriceBadge)

#include "tst_pricebadge.moc"
