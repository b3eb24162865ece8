#include "platform/core/Settings.h"
#include "platform/desktop/ApiKeyStore.h"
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

QSettings& settings() {
    return platform::appSettings();
}

ApiKeyStore::State freshRead() {
    ApiKeyStore store(settings());
    store.reload();
    return settled(store);
}

QVariant savedMark() {
    return settings().value(ApiKeyStore::savedMarkKey);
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
        settings().remove(ApiKeyStore::savedMarkKey);
        ApiKeyStore store(settings());
        QSignalSpy keyChanges(&store, &ApiKeyStore::keyChanged);
        QCOMPARE(store.stateName(), QStringLiteral("noKey"));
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
        QCOMPARE(savedMark(), QVariant());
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

        ApiKeyStore writer(settings());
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

        ApiKeyStore reader(settings());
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

    void markDecidesWhatIsRead_data() {
        // What the settings hold before the store starts ("" for nothing), whether the secret
        // store holds a key, and what a new store then says and reads.
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("keyStored");
        QTest::addColumn<QString>("stateAtStart");
        QTest::addColumn<bool>("readWhenNeeded"); // readIfSaved() opens the secret store
        QTest::addColumn<bool>("readAtTheField"); // lookForSavedKey() opens the secret store
        QTest::addColumn<QString>("stateAfter");  // after both, once settled
        QTest::addColumn<QString>("markAfter");
        QTest::newRow("never saved") << "false" << false << "noKey" << false << false << "noKey"
                                     << "false";
        QTest::newRow("saved") << "true" << true << "hasKey" << true << false << "hasKey"
                               << "true";
        QTest::newRow("saved, removed by a keyring manager since")
            << "true" << false << "hasKey" << true << false << "noKey"
            << "false";
        QTest::newRow("saved before the mark existed")
            << "" << true << "noKey" << false << true << "hasKey"
            << "true";
        QTest::newRow("a fresh start") << "" << false << "noKey" << false << true << "noKey"
                                       << "false";
    }

    // The secret store is opened only when the mark says a key is there and something needs
    // it, or, with no mark at all, once at the user's coming to the key field.
    void markDecidesWhatIsRead() {
        QFETCH(QString, mark);
        QFETCH(bool, keyStored);
        QFETCH(QString, stateAtStart);
        QFETCH(bool, readWhenNeeded);
        QFETCH(bool, readAtTheField);
        QFETCH(QString, stateAfter);
        QFETCH(QString, markAfter);
        startKeyring();
        {
            ApiKeyStore setUp(settings());
            if (keyStored)
                setUp.save(secretKey);
            else
                setUp.forget();
            settled(setUp);
        }
        if (mark.isEmpty())
            settings().remove(ApiKeyStore::savedMarkKey);
        else
            settings().setValue(ApiKeyStore::savedMarkKey, mark == QLatin1String("true"));

        ApiKeyStore store(settings());
        QSignalSpy busy(&store, &ApiKeyStore::busyChanged);
        QCOMPARE(store.stateName(), stateAtStart);
        QVERIFY(!store.busy());
        QVERIFY(store.key().isEmpty());

        store.readIfSaved();
        QCOMPARE(store.busy(), readWhenNeeded);
        settled(store);
        store.readIfSaved(); // once is enough
        QVERIFY(!store.busy());

        store.lookForSavedKey();
        QCOMPARE(store.busy(), readAtTheField);
        settled(store);
        store.lookForSavedKey();
        QVERIFY(!store.busy());

        QCOMPARE(busy.count(), 2 * (int(readWhenNeeded) + int(readAtTheField)));
        QCOMPARE(store.stateName(), stateAfter);
        QCOMPARE(store.key(), stateAfter == QLatin1String("hasKey") ? secretKey : QString());
        QCOMPARE(savedMark(), QVariant(markAfter == QLatin1String("true")));
    }

    // Saving sets the mark and removing clears it, so the next start knows without looking.
    void saveAndRemoveMark() {
        startKeyring();
        settings().remove(ApiKeyStore::savedMarkKey);
        ApiKeyStore store(settings());
        store.save(secretKey);
        QCOMPARE(settled(store), ApiKeyStore::State::HasKey);
        QCOMPARE(savedMark(), QVariant(true));
        QCOMPARE(ApiKeyStore(settings()).stateName(), QStringLiteral("hasKey"));

        store.forget();
        QCOMPARE(settled(store), ApiKeyStore::State::NoKey);
        QCOMPARE(savedMark(), QVariant(false));
        QCOMPARE(ApiKeyStore(settings()).stateName(), QStringLiteral("noKey"));

        // A save the secret store refused leaves the mark as it was.
        m_keyring.stop();
        store.save(otherKey);
        QCOMPARE(settled(store), ApiKeyStore::State::Unavailable);
        QCOMPARE(savedMark(), QVariant(false));
    }
};

PRICELARK_TEST_MAIN(TestApiKeyStore)
#include "tst_apikeystore.moc"
