/*
 * Checks the icon table against the bundled icon font. Every symbol the views use must resolve,
 * and every symbol in the table must map to a codepoint the font contains. Filled and outlined
 * pairs must differ, and unknown symbols must warn. The font is read raw from the resources, so
 * the checks rest on the bundled file itself rather than on any installed font.
 */
#include "support/TestEnv.h"
#include "ui/theme/Icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestIcons : public QObject {
    Q_OBJECT
private slots:
    // Every symbol the views use maps to a glyph that the bundled font really has.
    void everySymbolHasAGlyph() {
        QFile font(Icons::fontResource());
        QVERIFY2(font.open(QIODevice::ReadOnly), "the icon font is among the resources");
        // The pixel size does not affect which characters the font covers; QRawFont only needs one
        // to load.
        const QRawFont raw(font.readAll(), 24);
        QVERIFY(raw.isValid());
        const QStringList used = {u"magnifyingglass"_s,
                                  u"arrow.clockwise"_s,
                                  u"star"_s,
                                  u"star.fill"_s,
                                  u"bell"_s,
                                  u"bell.fill"_s,
                                  u"bookmark"_s,
                                  u"bookmark.fill"_s,
                                  u"square.split.2x1"_s,
                                  u"square.split.2x1.fill"_s,
                                  u"chevron.down"_s,
                                  u"chevron.left"_s,
                                  u"chevron.right"_s,
                                  u"xmark.circle.fill"_s,
                                  u"checkmark"_s,
                                  u"flame.fill"_s,
                                  u"arrow.up.right"_s,
                                  u"arrow.down.right"_s,
                                  u"doc.on.doc"_s,
                                  u"chevron.left.forwardslash.chevron.right"_s,
                                  u"arrow.up.right.square"_s,
                                  u"function"_s,
                                  u"key"_s,
                                  u"clock.arrow.circlepath"_s,
                                  u"hourglass"_s};
        // This loop fails on a used symbol missing from the table. The next fails on a table entry
        // whose codepoint the font lacks, so a new symbol needs both a table entry and a real
        // glyph.
        for (const QString& symbol : used)
            QVERIFY2(Icons::lookup(symbol), qPrintable(symbol));
        for (const QString& symbol : Icons::symbols())
            QVERIFY2(raw.supportsCharacter(QChar(Icons::lookup(symbol)->codepoint)),
                     qPrintable(symbol));
    }

    // Filled and outlined forms are different glyphs.
    void pairsAreDistinct() {
        for (const QString& outline :
             {u"star"_s, u"bell"_s, u"bookmark"_s, u"square.split.2x1"_s}) {
            QVERIFY(Icons::lookup(outline)->codepoint !=
                    Icons::lookup(outline + QStringLiteral(".fill"))->codepoint);
        }
    }

    void fontLoadsAndUnknownSymbolsWarn() {
        Icons& icons = Icons::shared();
        QCOMPARE(icons.family(), u"Material Icons"_s);
        QCOMPARE(icons.glyph(u"magnifyingglass"_s), QString(QChar(0xe8b6)));
        // rotation reports the turn the views apply when drawing this symbol, 90 degrees here.
        QCOMPARE(icons.rotation(u"square.split.2x1"_s), 90);
        // The expected warning must be registered before the call that emits it; otherwise the
        // message is not matched.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"No icon for the symbol"_s));
        QCOMPARE(icons.glyph(u"no.such.symbol"_s), QString());
    }
};

PRICELARK_GUI_TEST_MAIN(TestIcons)
#include "tst_icons.moc"
