/*
 * Tests the About box: the texts app::aboutInfo returns, and that AboutDialog shows each of them
 * in a QLabel found by object name, as plain text, with the credits label tall enough for its
 * wrapped lines.
 */
#include "app/tray/windows/AboutDialog.h"
#include "support/TestEnv.h"
#include "support/WidgetTestMain.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

class TestAbout : public QObject {
    Q_OBJECT

    static QString labelText(const QWidget& dialog, const char* name) {
        // A missing label yields a "<missing name>" marker instead of a null dereference, so the
        // comparison fails and names the label.
        const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

private slots:
    void texts() {
        const app::AboutInfo info = app::aboutInfo();
        QCOMPARE(info.name, QStringLiteral("Lumenrow"));
        QCOMPARE(info.version, QStringLiteral(PRICELARK_PROJECT_VERSION));
        QCOMPARE(info.credits, QStringLiteral("Live AI model pricing & benchmarks in your menu "
                                              "bar.\n\nData via OpenRouter."));
        QVERIFY(info.copyright.startsWith(QStringLiteral("Copyright © ")));
        QVERIFY(!info.copyright.contains(QLatin1Char('\n')));
    }

    void dialogShowsThemAsPlainText() {
        app::AboutDialog dialog;
        dialog.present();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Lumenrow"));
        QCOMPARE(labelText(dialog, "name"), QStringLiteral("Lumenrow"));
        QCOMPARE(labelText(dialog, "version"),
                 QStringLiteral("Version " PRICELARK_PROJECT_VERSION));
        QCOMPARE(labelText(dialog, "credits"), app::aboutInfo().credits);
        QCOMPARE(labelText(dialog, "copyright"), app::aboutInfo().copyright);
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // Only labels that show text are checked.
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Tall enough for every line of the wrapped credits.
        const auto* credits = dialog.findChild<QLabel*>(QStringLiteral("credits"));
        // heightForWidth gives the height the wrapped text needs at the label's current width.
        QVERIFY(credits->height() >= credits->heightForWidth(credits->width()));
    }
};

PRICELARK_WIDGET_TEST_MAIN(TestAbout)

#include "tst_about.moc"
