/*
 * Checks Desktop's model-page addresses, the opening of them through a replaceable URL opener, and
 * plain-text clipboard copies. The shared Desktop's opener is swapped for a recording lambda and
 * then restored, so no browser starts and later tests keep the earlier opener.
 */
#include "support/TestEnv.h"
#include "ui/theme/Desktop.h"

#include <QGuiApplication>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void modelPageUrl_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected"); // empty: no address
        // The address is the root followed directly by the id, keeping suffixes such as :free. An
        // id with a space or an empty root gives an empty QUrl, whose string is empty.
        QTest::newRow("model") << u"https://openrouter.ai/"_s << u"anthropic/claude-opus-4.1"_s
                               << u"https://openrouter.ai/anthropic/claude-opus-4.1"_s;
        QTest::newRow("variant suffix") << u"https://openrouter.ai/"_s << u"meta/llama:free"_s
                                        << u"https://openrouter.ai/meta/llama:free"_s;
        QTest::newRow("mirror") << u"http://127.0.0.1:8080/"_s << u"x/y"_s
                                << u"http://127.0.0.1:8080/x/y"_s;
        QTest::newRow("space") << u"https://openrouter.ai/"_s << u"bad id"_s << u""_s;
        QTest::newRow("no root") << u""_s << u"x/y"_s << u""_s;
    }
    void modelPageUrl() {
        QFETCH(QString, root);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(Desktop::modelPageUrl(root, id).toString(), expected);
    }

    void opensOnlyFormedAddresses() {
        QList<QUrl> opened;
        Desktop& desktop = Desktop::shared();
        const auto previous = desktop.setUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        QVERIFY(desktop.openModelPage(u"https://openrouter.ai/"_s, u"a/b"_s));
        // A malformed id makes openModelPage return false without reaching the opener, so only one
        // address is recorded.
        QVERIFY(!desktop.openModelPage(u"https://openrouter.ai/"_s, u"a b"_s));
        QCOMPARE(opened, QList<QUrl>({QUrl(u"https://openrouter.ai/a/b"_s)}));
        desktop.setUrlOpener(previous);
    }

    void copiesPlainText() {
        Desktop& desktop = Desktop::shared();
        desktop.copyText(u"anthropic/claude-opus-4.1"_s);
        QCOMPARE(desktop.clipboardText(), u"anthropic/claude-opus-4.1"_s);
        // Markup is stored as literal text, not interpreted.
        desktop.copyText(u"<b>not markup</b>"_s);
        QCOMPARE(desktop.clipboardText(), u"<b>not markup</b>"_s);
    }
};

PRICELARK_GUI_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
