#include "app/tray/QmlSetup.h"
#include "catalogue/models/AIModel.h"
#include "support/TestEnv.h"
#include "ui/quick_sheets/ViewProbe.h"
#include "ui/strip/StripSupport.h"
#include "ui/theme/Desktop.h"

#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

QVariantMap newModel(int i, double blended = 1.5, bool isNew = true) {
    AIModel m;
    m.id = u"maker/model-%1"_s.arg(i);
    m.name = u"Maker: Model %1"_s.arg(i);
    m.blendedPrice = blended;
    m.created = double(now.toSecsSinceEpoch()) - 3 * 86400;
    m.isNew = isNew;
    return modelToVariantMap(m);
}

QVariantList newModels(int count) {
    QVariantList out;
    for (int i = 1; i <= count; ++i)
        out.append(newModel(i));
    return out;
}

// The strip as the main view places it: the page lives outside and follows the requests.
// (No "//" in here: moc reads it as a comment even inside a raw string.)
const QByteArray stripWindow = R"(
import QtQuick
import Pricelark
Window {
    property alias strip: strip
    width: 420
    height: 160
    visible: true
    NewModelsStrip {
        id: strip
        objectName: "strip"
        width: parent.width
        onPageRequested: p => page = p
    }
}
)";

} // namespace

class TestStripView : public QObject {
    Q_OBJECT

    probe::Loaded m_view;
    QQuickItem* m_strip = nullptr;

    QQuickItem* item(const QString& name) { return probe::find(m_strip, name); }
    QList<QQuickItem*> cards() { return probe::findAll(m_strip, u"card"_s); }
    QList<QQuickItem*> placeholders() { return probe::findAll(m_strip, u"placeholder"_s); }
    bool arrowShown(const QString& name) { return item(name)->property("shown").toBool(); }
    // Arrows fade in and out; wait until both have arrived, and the row is laid out.
    void settle() {
        for (const QString& name : {u"leftArrow"_s, u"rightArrow"_s}) {
            QQuickItem* arrow = item(name);
            QTRY_COMPARE(arrow->opacity(), arrowShown(name) ? 1.0 : 0.0);
        }
    }

private slots:
    void initTestCase() {
        app::setUpQml();
        StripSupport::shared().setClock([] { return now; });
    }

    void init() {
        m_view = probe::loadWindow(stripWindow);
        QVERIFY2(m_view.window, qPrintable(m_view.error));
        m_strip = m_view.window->property("strip").value<QQuickItem*>();
        QVERIFY(m_strip);
        m_strip->setProperty("siteRoot", u"https://openrouter.ai/"_s);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window.get()));
    }

    void cleanup() { m_view = {}; }

    // One model: a single page, no arrows, no dots, and the card takes a third of the row
    // beside two empty slots.
    void oneModel() {
        m_strip->setProperty("models", newModels(1));
        QTRY_COMPARE(cards().size(), 1);
        QCOMPARE(placeholders().size(), 2);
        QVERIFY(!arrowShown(u"leftArrow"_s));
        QVERIFY(!arrowShown(u"rightArrow"_s));
        QVERIFY(!item(u"dots"_s)->isVisible());
        QTRY_VERIFY(item(u"cards"_s)->width() > 300);
        const qreal row = item(u"cards"_s)->width();
        QVERIFY(qAbs(cards()[0]->width() - (row - 12) / 3) < 1);
        QVERIFY(qAbs(placeholders()[1]->width() - cards()[0]->width()) < 1);
        QCOMPARE(item(u"stripCount"_s)->property("text").toString(), u"1 in last 30d"_s);
    }

    void threeModels() {
        m_strip->setProperty("models", newModels(3));
        QTRY_COMPARE(cards().size(), 3);
        QCOMPARE(placeholders().size(), 0);
        QVERIFY(!arrowShown(u"rightArrow"_s));
        QVERIFY(!item(u"dots"_s)->isVisible());
    }

    // Four models: two pages with dots; the arrows page back and forth, and the last page
    // shows one card at the same width as on a full page.
    void pagingThroughFour() {
        m_strip->setProperty("models", newModels(4));
        QTRY_COMPARE(cards().size(), 3);
        settle();
        const qreal fullWidth = cards()[0]->width();
        QVERIFY(!arrowShown(u"leftArrow"_s));
        QVERIFY(arrowShown(u"rightArrow"_s));
        QVERIFY(item(u"dots"_s)->isVisible());
        QList<QQuickItem*> dots = item(u"dots"_s)->childItems();
        dots.removeIf([](QQuickItem* i) { return i->width() == 0; });
        QCOMPARE(dots.size(), 2);
        QTRY_COMPARE(dots[0]->width(), 14.0);
        QCOMPARE(dots[1]->width(), 4.0);

        probe::click(item(u"rightArrow"_s));
        QCOMPARE(m_strip->property("page").toInt(), 1);
        QTRY_COMPARE(cards().size(), 1);
        QCOMPARE(placeholders().size(), 2);
        QCOMPARE(probe::texts(probe::findAll(m_strip, u"cardName"_s)), QStringList{u"Model 4"_s});
        QVERIFY(arrowShown(u"leftArrow"_s));
        QVERIFY(!arrowShown(u"rightArrow"_s));
        settle();
        QTRY_COMPARE(dots[1]->width(), 14.0);
        QCOMPARE(dots[0]->width(), 4.0);
        QVERIFY(qAbs(cards()[0]->width() - fullWidth) < 1);

        probe::click(item(u"leftArrow"_s));
        QCOMPARE(m_strip->property("page").toInt(), 0);
        QTRY_COMPARE(cards().size(), 3);
    }

    // The page is left alone when the list shrinks: three empty slots, the left arrow leads
    // back one page at a time, and there is no right arrow.
    void listShrinksBelowThePage() {
        m_strip->setProperty("models", newModels(8));
        m_strip->setProperty("page", 2);
        QTRY_COMPARE(cards().size(), 2);
        m_strip->setProperty("models", newModels(2));
        QCOMPARE(m_strip->property("page").toInt(), 2);
        QTRY_COMPARE(placeholders().size(), 3);
        QCOMPARE(cards().size(), 0);
        QVERIFY(arrowShown(u"leftArrow"_s));
        QVERIFY(!arrowShown(u"rightArrow"_s));
        QVERIFY(!item(u"dots"_s)->isVisible());
        settle();
        probe::click(item(u"leftArrow"_s));
        QCOMPARE(m_strip->property("page").toInt(), 1);
        QCOMPARE(cards().size(), 0);
        settle();
        probe::click(item(u"leftArrow"_s));
        QCOMPARE(m_strip->property("page").toInt(), 0);
        QTRY_COMPARE(cards().size(), 2);
        QTRY_VERIFY(!arrowShown(u"leftArrow"_s));
    }

    // What a card says, and the badge that only new models carry.
    void cardTexts() {
        QVariantMap free = newModel(1, 0, false);
        free.insert(u"name"_s, u"Plain name: with: colons"_s);
        free.insert(u"created"_s, QVariant::fromValue(nullptr));
        QVariantMap cheap = newModel(2, 0.004, true);
        cheap.insert(u"created"_s, double(now.toSecsSinceEpoch()) - 47 * 3600);
        m_strip->setProperty("models", QVariantList{free, cheap});
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(probe::texts(probe::findAll(m_strip, u"cardName"_s)),
                 (QStringList{u"with: colons"_s, u"Model 2"_s}));
        QCOMPARE(probe::texts(probe::findAll(m_strip, u"cardPrice"_s)),
                 (QStringList{u"free"_s, u"$0.00"_s}));
        QCOMPARE(probe::texts(probe::findAll(m_strip, u"cardAge"_s)),
                 (QStringList{u"· —"_s, u"· yest."_s}));
        const QList<QQuickItem*> badges = probe::findAll(m_strip, u"newBadge"_s);
        QCOMPARE(badges.size(), 2);
        QVERIFY(!badges[0]->isVisible());
        QVERIFY(badges[1]->isVisible());
        // Only a badged card keeps room for the badge beside the name.
        const QList<QQuickItem*> names = probe::findAll(m_strip, u"cardName"_s);
        const qreal room = cards()[0]->width() - names[0]->width();
        QVERIFY2(qAbs(cards()[1]->width() - names[1]->width() - room - 30) < 1,
                 qPrintable(QString::number(room)));
    }

    // A router's card says "varies"; a model whose tokens are free but which charges per image
    // or for what the record does not itemise is never "free".
    void cardPricesThatAreNotBlended() {
        QVariantMap router = newModel(1, 0);
        router.insert(u"variablePrice"_s, true);
        QVariantMap images = newModel(2, 0);
        images.insert(u"extraPrices"_s, QVariantMap{{u"image"_s, 0.04}});
        QVariantMap other = newModel(3, 0);
        other.insert(u"otherCharges"_s, true);
        m_strip->setProperty("models", QVariantList{router, images, other});
        QTRY_COMPARE(cards().size(), 3);
        QCOMPARE(probe::texts(probe::findAll(m_strip, u"cardPrice"_s)),
                 (QStringList{u"varies"_s, u"$0.04 / image"_s, u"other charges"_s}));
    }

    // A tap hands siteRoot + id to the desktop's browser.
    void tapOpensTheModelPage() {
        QList<QUrl> opened;
        const Desktop::UrlOpener previous = Desktop::shared().setUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        m_strip->setProperty("models", newModels(2));
        QTRY_COMPARE(cards().size(), 2);
        QTRY_VERIFY(cards()[1]->width() > 50);
        probe::click(cards()[1]);
        Desktop::shared().setUrlOpener(previous);
        QCOMPARE(opened, QList<QUrl>{QUrl(u"https://openrouter.ai/maker/model-2"_s)});
    }
};

PRICELARK_VIEW_TEST_MAIN(TestStripView)
#include "tst_strip_view.moc"
