// The long-lived modes let go of the descriptors they were started with. A bar that launches
// the app hands it its own open pipes; the test plays that bar: it starts the real program with
// the write end of a pipe open as descriptor 200, closes its own copy, and expects the read end
// to see end-of-file while the program keeps working.

#include "support/CatalogueBuilder.h"
#include "support/FakeWatcher.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// High enough not to land on a descriptor QProcess itself uses in the child.
constexpr int inheritedFd = 200;

// Reads what is there without waiting: true once the writer side is closed everywhere.
bool atEndOfFile(int fd) {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return false; // EAGAIN: a writer still holds it
    }
}

} // namespace

class TestInheritedDescriptors : public QObject {
    Q_OBJECT

    LoopbackServer m_server;

    QStringList endpoints() const {
        return {QStringLiteral("--catalogue-url"), m_server.url("/api/v1/models").toString(),
                QStringLiteral("--config-url"), m_server.url("/config.json").toString()};
    }

    // Starts the program with the write end of a fresh pipe as its descriptor 200, as a bar
    // that does not mark its descriptors close-on-exec would; returns the read end.
    int startWithInheritedPipe(QProcess& process, const QStringList& arguments) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        const int writeEnd = ends[1];
        // dup2 clears close-on-exec on the copy, so the program inherits it.
        process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, inheritedFd); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PRICELARK_BINARY), arguments);
        const bool started = process.waitForStarted(10000);
        ::close(writeEnd);
        if (!started) {
            ::close(ends[0]);
            return -1;
        }
        return ends[0];
    }

    static void stop(QProcess& process) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase() {
        m_server.setResponse("/api/v1/models", 200,
                             CatalogueBuilder()
                                 .add(QStringLiteral("openai/gpt-5"),
                                      QStringLiteral("OpenAI: GPT-5"), 1.7e9,
                                      QStringLiteral("0.00000125"), QStringLiteral("0.00001"))
                                 .json());
        m_server.setResponse("/config.json", 404, "{}");
    }

    // The tray: the pipe's reader sees its end while the item goes on to register with the
    // panel (closing happened before the app opened its own bus connection).
    void trayLetsGoOfInheritedPipes() {
        testenv::FakeWatcher watcher;
        QVERIFY(watcher.start());
        QProcess tray;
        tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const int readEnd = startWithInheritedPipe(tray, endpoints());
        QVERIFY2(readEnd >= 0, qPrintable(tray.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(atEndOfFile(readEnd), 10000);
        ::close(readEnd);
        QVERIFY2(watcher.waitForItems(1, 20000), "the tray's item never registered");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.itemProperty(QStringLiteral("XAyatanaLabel")).toString(),
                                  QStringLiteral("✦ GPT-5 $3"), 15000);
        QCOMPARE(tray.state(), QProcess::Running);
        stop(tray);
    }

    // --watch runs as long as the bar: the same holds, and it goes on printing.
    void watchLetsGoOfInheritedPipes() {
        QProcess watch;
        const int readEnd = startWithInheritedPipe(
            watch, QStringList{QStringLiteral("--print"), QStringLiteral("--watch"),
                               QStringLiteral("--format"), QStringLiteral("text")} +
                       endpoints());
        QVERIFY2(readEnd >= 0, qPrintable(watch.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(atEndOfFile(readEnd), 10000);
        ::close(readEnd);
        QByteArray printed;
        QTRY_VERIFY_WITH_TIMEOUT((printed += watch.readAllStandardOutput()).contains("✦ GPT-5 $3"),
                                 15000);
        QCOMPARE(watch.state(), QProcess::Running);
        stop(watch);
    }
};

PRICELARK_TEST_MAIN(TestInheritedDescriptors)

#include "tst_inheriteddescriptors.moc"
