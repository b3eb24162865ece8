#include "platform/ApiKeyStore.h"
#include "platform/Settings.h"
#include "support/FaultLog.h"
#include "support/KeyringDaemon.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

using platform::ApiKeyStore;

namespace {

// Distinctive enough that finding it anywhere can only mean the key leaked there.
const QString secretKey = QStringLiteral("sk-or-v1-5e3c0d1f9a7b4c2e8d6f0a1b3c5d7e9f");
const QString otherKey = QStringLiteral("sk-or-v1-0000aaaa1111bbbb2222cccc3333dddd");

// Waits for the store's operations to end and gives its state then.
ApiKeyStore::State settled(ApiKeyStore& store) {
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!store.busy(), 20000); }();
    return store.state();
}

ApiKeyStore::State freshRead() {
    ApiKeyStore store;
    store.reload();
    return settled(store);
}

// Files under the test's home (settings, keyrings, caches) that hold `text` as it is.
QStringList filesHolding(const QString& text) {
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (testenv::readFile(path).contains(text.toUtf8()))
            found.append(path);
    }
    return found;
}

} // namespace

class TestApiKeyStore : public QObject {
    Q_OBJECT

    KeyringDaemon m_keyring;

    void startKeyring() { QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error())); }

private slots:
    void usableKey_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key"); // empty: not usable
        QTest::newRow("a key") << secretKey << secretKey;
        QTest::newRow("blanks around it")
            << QStringLiteral("  \t") + secretKey + QStringLiteral("\n") << secretKey;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \n ") << QString();
        QTest::newRow("two words") << QStringLiteral("sk-or one") << QString();
        QTest::newRow("a line break inside") << QStringLiteral("sk-or\r\nX-Evil: 1") << QString();
        QTest::newRow("a control character") << QStringLiteral("sk-or\x01") << QString();
        QTest::newRow("not ASCII") << QStringLiteral("sk-or-clé") << QString();
        QTest::newRow("1,024 characters")
            << QString(1024, QLatin1Char('k')) << QString(1024, QLatin1Char('k'));
        QTest::newRow("1,025 characters") << QString(1025, QLatin1Char('k')) << QString();
    }

    // Only what can travel in a header line is a key.
    void usableKey() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(ApiKeyStore::usableKey(text).value_or(QString()), key);
    }

    // With no secret store on the bus the store says so and keeps nothing anywhere; when one
    // starts later, it is used without a restart.
    void noSecretStoreSavesNothing() {
        m_keyring.stop();
        ApiKeyStore store;
        QSignalSpy keyChanges(&store, &ApiKeyStore::keyChanged);
        QCOMPARE(store.stateName(), QStringLiteral("loading"));
        store.reload();
        QCOMPARE(settled(store), ApiKeyStore::State::Unavailable);
        QCOMPARE(store.stateName(), QStringLiteral("unavailable"));
        QVERIFY(store.lastError().contains(QLatin1String("No secret store")));

        store.save(secretKey);
        QCOMPARE(settled(store), ApiKeyStore::State::Unavailable);
        QVERIFY2(store.lastError().contains(QLatin1String("Nothing was saved")),
                 qPrintable(store.lastError()));
        QVERIFY(store.key().isEmpty());
        QCOMPARE(keyChanges.count(), 0);
        platform::appSettings().sync();
        QCOMPARE(filesHolding(secretKey), QStringList());

        startKeyring();
        QTRY_COMPARE_WITH_TIMEOUT(store.state(), ApiKeyStore::State::NoKey, 20000);
        QVERIFY(store.lastError().isEmpty());
        QCOMPARE(freshRead(), ApiKeyStore::State::NoKey);
    }

    // Saved in a real Secret Service, read back by a new instance, replaced, and removed; the
    // key reaches no file in plain text and no log line, even with every debug line on.
    void keyLivesInTheSecretServiceOnly() {
        startKeyring();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        FaultLog log;

        ApiKeyStore writer;
        QSignalSpy keyChanges(&writer, &ApiKeyStore::keyChanged);
        writer.reload();
        QCOMPARE(settled(writer), ApiKeyStore::State::NoKey);
        writer.save(QStringLiteral("  ") + otherKey + QStringLiteral("\n"));
        QCOMPARE(settled(writer), ApiKeyStore::State::HasKey);
        writer.save(secretKey);
        QCOMPARE(settled(writer), ApiKeyStore::State::HasKey);
        QCOMPARE(writer.key(), secretKey);
        QCOMPARE(keyChanges.count(), 2);
        QVERIFY(writer.lastError().isEmpty());

        // What cannot be a key is refused before the secret store hears of it.
        writer.save(QStringLiteral("two words"));
        QVERIFY(!writer.busy());
        QVERIFY(writer.lastError().contains(QLatin1String("not saved")));
        QCOMPARE(writer.key(), secretKey);

        ApiKeyStore reader;
        reader.reload();
        QCOMPARE(settled(reader), ApiKeyStore::State::HasKey);
        QCOMPARE(reader.key(), secretKey);
        QVERIFY(reader.hasKey());

        platform::appSettings().sync();
        QCOMPARE(filesHolding(secretKey), QStringList());
        for (const FaultLog::Entry& entry : log.entries())
            QVERIFY2(!entry.text.contains(secretKey) && !entry.text.contains(otherKey),
                     qPrintable(entry.text));

        reader.forget();
        QCOMPARE(settled(reader), ApiKeyStore::State::NoKey);
        QVERIFY(reader.key().isEmpty());
        QCOMPARE(freshRead(), ApiKeyStore::State::NoKey);

        // Removing what is not there is no failure.
        reader.save(QString());
        QCOMPARE(settled(reader), ApiKeyStore::State::NoKey);
        QVERIFY(reader.lastError().isEmpty());
        QLoggingCategory::setFilterRules(QString());
    }
};

PRICELARK_TEST_MAIN(TestApiKeyStore)
#include "tst_apikeystore.moc"
