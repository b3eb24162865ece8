// The catalogue cache knows where each catalogue came from: it is read back only for the same
// address, and a body that does not belong to the time and address beside it is no cache.

#include "catalogue/store/CatalogueCache.h"
#include "platform/core/Endpoints.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime fetched = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123, Qt::UTC);
const QByteArray body = R"({"data":[{"id":"a/one","name":"A: One"}]})";

QUrl url(const char* text) {
    return QUrl(QString::fromLatin1(text));
}

} // namespace

class TestCatalogueCache : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    CatalogueCache cache() const {
        return CatalogueCache(m_dir.filePath(QStringLiteral("Pricelark/catalogue.json")));
    }

private slots:
    void init() {
        QFile::remove(cache().path());
        QFile::remove(cache().timePath());
    }

    // Stored from one address, asked for from another. A cache from before addresses were
    // kept (the time alone beside the body) counts as the built-in address's.
    void readBackOnlyForItsAddress_data() {
        QTest::addColumn<QUrl>("storedFrom"); // empty: written by a version without addresses
        QTest::addColumn<QUrl>("askedFor");
        QTest::addColumn<bool>("found");
        const QUrl mirror = url("http://127.0.0.1:8080/api/v1/models");
        const QUrl builtIn = platform::defaultCatalogueUrl();
        QTest::newRow("same address") << mirror << mirror << true;
        QTest::newRow("another port")
            << mirror << url("http://127.0.0.1:8081/api/v1/models") << false;
        QTest::newRow("another path") << mirror << url("http://127.0.0.1:8080/v2/models") << false;
        QTest::newRow("another query")
            << mirror << url("http://127.0.0.1:8080/api/v1/models?x=1") << false;
        QTest::newRow("built-in, asked by a mirror") << builtIn << mirror << false;
        QTest::newRow("mirror, asked by the built-in") << mirror << builtIn << false;
        QTest::newRow("local file, asked by the built-in")
            << QUrl::fromLocalFile(QStringLiteral("/tmp/models.json")) << builtIn << false;
        QTest::newRow("same address, another password")
            << url("https://me:one@mirror.example/models")
            << url("https://me:two@mirror.example/models") << true;
        QTest::newRow("another user") << url("https://me@mirror.example/models")
                                      << url("https://you@mirror.example/models") << false;
        QTest::newRow("old cache, asked by the built-in") << QUrl() << builtIn << true;
        QTest::newRow("old cache, asked by a mirror") << QUrl() << mirror << false;
    }

    void readBackOnlyForItsAddress() {
        QFETCH(QUrl, storedFrom);
        QFETCH(QUrl, askedFor);
        QFETCH(bool, found);
        if (storedFrom.isEmpty()) {
            // As a version without addresses wrote it.
            testenv::writeFile(cache().path(), body);
            testenv::writeFile(cache().timePath(), fetched.toString(Qt::ISODateWithMs).toLatin1());
        } else {
            QVERIFY(cache().store(body, fetched, storedFrom));
        }
        const auto loaded = cache().loadFor(askedFor);
        QCOMPARE(bool(loaded), found);
        // Whatever the address, the cache itself is intact: nothing is removed.
        QVERIFY(cache().load());
        QCOMPARE(cache().load()->body, body);
        if (loaded) {
            QCOMPARE(loaded->body, body);
            QCOMPARE(loaded->fetchedAt, fetched);
        }
    }

    // The time, the address (never its password) and the body's size, one a line.
    void addressIsKeptBesideTheTime() {
        const QUrl from = url("https://me:secret@mirror.example/api/v1/models?key=1");
        QVERIFY(cache().store(body, fetched, from));
        const QByteArray about = testenv::readFile(cache().timePath());
        QCOMPARE(about, fetched.toString(Qt::ISODateWithMs).toLatin1() +
                            "\nhttps://me@mirror.example/api/v1/models?key=1\n" +
                            QByteArray::number(body.size()) + '\n');
        QVERIFY(!about.contains("secret"));
        QCOMPARE(cache().load()->address, url("https://me@mirror.example/api/v1/models?key=1"));
    }

    // A body that is not the one its time and address were written for (a store cut short
    // between its two files, or another program's body) reads as no cache at all, rather than
    // as one address's catalogue under another's name.
    void bodyThatDoesNotMatchIsNoCache_data() {
        QTest::addColumn<QByteArray>("replacedBody"); // empty: left as stored
        QTest::addColumn<QByteArray>("about");        // empty: as stored
        QTest::addColumn<bool>("found");
        QTest::newRow("as stored") << QByteArray() << QByteArray() << true;
        QTest::newRow("another body") << QByteArray(R"({"data":[]})") << QByteArray() << false;
        QTest::newRow("body one byte longer") << body + ' ' << QByteArray() << false;
        QTest::newRow("size that is no number")
            << QByteArray() << QByteArray("2027-01-15T08:00:00.123Z\nhttp://a/m\nmany\n") << false;
        QTest::newRow("address without a size")
            << QByteArray() << QByteArray("2027-01-15T08:00:00.123Z\nhttp://a/m\n") << false;
        QTest::newRow("no address")
            << QByteArray() << QByteArray("2027-01-15T08:00:00.123Z\n\n41\n") << false;
    }

    void bodyThatDoesNotMatchIsNoCache() {
        QFETCH(QByteArray, replacedBody);
        QFETCH(QByteArray, about);
        QFETCH(bool, found);
        QCOMPARE(body.size(), 41);
        const QUrl from = url("http://a/m");
        QVERIFY(cache().store(body, fetched, from));
        if (!replacedBody.isEmpty())
            testenv::writeFile(cache().path(), replacedBody);
        if (!about.isEmpty())
            testenv::writeFile(cache().timePath(), about);
        QCOMPARE(bool(cache().load()), found);
        QCOMPARE(bool(cache().loadFor(from)), found);
    }
};

PRICELARK_TEST_MAIN(TestCatalogueCache)
#include "tst_cataloguecache.moc"
