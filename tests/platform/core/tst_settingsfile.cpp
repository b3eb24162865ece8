// The settings file when the disk refuses a write: the file on disk stays as it was (never a
// shortened copy), nothing is left lying around, the values stay in memory, one line says so,
// and they reach the disk once it has room again.

#include "platform/core/Settings.h"
#include "support/FaultFiles.h"
#include "support/FaultLog.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QString files(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden).join(QStringLiteral(", "));
}

// Many ids, as the list of models seen so far holds: the file outgrows Qt's write buffer.
QStringList manyIds(int count, const QString& prefix) {
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(QStringLiteral("%1/model-%2").arg(prefix).arg(i));
    return ids;
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

private slots:
    // Qt's own check catches a small file; a large one is where it lets a short file through.
    void refusedWriteKeepsTheFile_data() {
        QTest::addColumn<int>("ids");
        QTest::newRow("small file") << 3;
        QTest::newRow("larger than Qt's write buffer") << 1500;
    }

    void refusedWriteKeepsTheFile() {
        QFETCH(int, ids);
        const QString dir = m_root.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/Pricelark.conf");
        platform::SafeSettings settings(path, 50ms);
        settings.setValue(QStringLiteral("seen"), manyIds(ids, QStringLiteral("old")));
        settings.setValue(QStringLiteral("interval"), 30);
        QVERIFY(settings.save());
        const QByteArray before = testenv::readFile(path);

        const QStringList grown = manyIds(ids * 2, QStringLiteral("new"));
        {
            const FileSizeLimit nearlyFull(rlim_t(before.size()) + 8);
            FaultLog log;
            settings.setValue(QStringLiteral("seen"), grown);
            settings.setValue(QStringLiteral("interval"), 15);
            QCoreApplication::processEvents(); // Qt writes changes from the event loop
            QCOMPARE(testenv::readFile(path), before);
            QCOMPARE(files(dir), QStringLiteral("Pricelark.conf"));
            QCOMPARE(log.warnings().size(), 1);
            QVERIFY2(
                log.warnings().first().startsWith(
                    QStringLiteral("pricelark.settings: Could not write the settings to ") + path),
                qPrintable(log.warnings().first()));
            QCOMPARE(settings.value(QStringLiteral("seen")).toStringList(), grown);
            QCOMPARE(settings.value(QStringLiteral("interval")).toInt(), 15);
            // Later changes wait for the retry instead of failing again at once.
            settings.setValue(QStringLiteral("theme"), true);
            QCoreApplication::processEvents();
            QCOMPARE(testenv::readFile(path), before);
            QCOMPARE(log.warnings().size(), 1);
        }

        // With room again the retry writes everything.
        QTRY_VERIFY(testenv::readFile(path) != before);
        // Read through a copy: Qt shares one in-memory copy among the objects of one path.
        const QString copy = m_root.filePath(QStringLiteral("copy.conf"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(path, copy));
        const QSettings reread(copy, QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("seen")).toStringList(), grown);
        QCOMPARE(reread.value(QStringLiteral("interval")).toInt(), 15);
        QCOMPARE(reread.value(QStringLiteral("theme")).toBool(), true);
        QCOMPARE(files(dir), QStringLiteral("Pricelark.conf"));
    }
};

PRICELARK_TEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
