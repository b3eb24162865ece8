/*
 * Checks that the QML bindings a view uses follow ProviderStore and KeyStatusStore as their state
 * changes. A small QML object is built from the bindings text, with both stores set as context
 * properties. It reads a per-model providers object with its state, message and offers, and the
 * key status line. A LoopbackServer answers the endpoints and key requests, so the test can drive
 * the stores through idle, noKey and loaded by calling expand, setting an API key and collapsing.
 */
#include "catalogue/keyed/KeyStatusStore.h"
#include "catalogue/keyed/ProviderStore.h"
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"
#include "support/TestEnv.h"

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {

// What a row's details and the footer bind to, the way a view does.
const QByteArray bindings = R"(
import QtQml
QtObject {
    property string modelId
    readonly property var providers: providerStore.providers(modelId)
    readonly property string state: providers.state
    readonly property string message: providers.message
    readonly property int count: providers.offers.length
    readonly property string cheapest: count > 0 ? providers.offers[0].provider : ""
    readonly property var latency: count > 0 ? providers.offers[0].latencyMs : undefined
    readonly property string spend: keyStatus.summary
    readonly property string spendState: keyStatus.state
    function expand() { providers.load() }
    function collapse() { providerStore.cancel(modelId) }
}
)";

} // namespace

class TestKeyedBindings : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_manager;
    // Members are built in declaration order, so m_manager exists before m_http takes its address.
    // Swapping the two would hand HttpClient a pointer to an unconstructed manager.
    platform::HttpClient m_http{&m_manager};

private slots:
    // The stores' state reaches QML bindings as it changes: per-model objects handed out by
    // an invokable, their offers as plain maps with null for what is absent, and the footer's
    // line.
    void viewsFollowTheStores() {
        LoopbackServer server;
        // The cheaper endpoint is listed second and reports latency_last_30m as null. The checks
        // below therefore show that the store puts the cheapest offer first and passes an absent
        // latency through as null.
        server.setResponse("/api/v1/models/a/b/endpoints", 200,
                           R"({"data": {"endpoints": [
                               {"provider_name": "Dear", "pricing": {"prompt": "0.000002",
                                "completion": "0.000002"}},
                               {"provider_name": "Cheap", "pricing": {"prompt": "0.000001",
                                "completion": "0.000001"}, "latency_last_30m": null}]}})");
        server.setResponse("/api/v1/key", 200, R"({"data": {"usage": 1.5, "limit": null}})");
        ProviderStore providers(m_http, server.url("/api/v1/models"));
        KeyStatusStore keyStatus(m_http, server.url("/api/v1/models"));

        // The stores are declared before the engine and the view, so they are destroyed after them
        // and outlive every binding that reads them.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("providerStore"), &providers);
        engine.rootContext()->setContextProperty(QStringLiteral("keyStatus"), &keyStatus);
        QQmlComponent component(&engine);
        // The text is compiled from memory; the URL gives the component a base for resolving
        // relative references and a name in error messages.
        component.setData(bindings, QUrl(QStringLiteral("qrc:/bindings.qml")));
        std::unique_ptr<QObject> view(component.createWithInitialProperties(
            {{QStringLiteral("modelId"), QStringLiteral("a/b")}}));
        // On failure the component's error text is printed, for example a QML syntax error in
        // bindings.
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("state").toString(), QStringLiteral("idle"));
        QCOMPARE(view->property("spendState").toString(), QStringLiteral("noKey"));

        QMetaObject::invokeMethod(view.get(), "expand");
        // Expanding without an API key settles at once in the noKey state, with a message that
        // points to Preferences.
        QCOMPARE(view->property("state").toString(), QStringLiteral("noKey"));
        QVERIFY(view->property("message").toString().contains(QLatin1String("Preferences")));

        providers.setApiKey(QStringLiteral("sk-or-v1-test"));
        keyStatus.setApiKey(QStringLiteral("sk-or-v1-test"));
        // Setting the keys starts the requests; QTRY_COMPARE spins the event loop until the
        // replies arrive and the bindings reach loaded.
        QTRY_COMPARE(view->property("state").toString(), QStringLiteral("loaded"));
        QCOMPARE(view->property("count").toInt(), 2);
        QCOMPARE(view->property("cheapest").toString(), QStringLiteral("Cheap"));
        QVERIFY(view->property("latency").isNull());
        // Usage 1.5 with a null limit gives the summary "$1.50 spent · no limit".
        QTRY_COMPARE(view->property("spend").toString(), QStringLiteral("$1.50 spent · no limit"));

        // collapse cancels the model's load. Clearing the key afterwards returns its state to idle
        // and empties the offers, so count drops to 0.
        QMetaObject::invokeMethod(view.get(), "collapse");
        providers.setApiKey(QString());
        QCOMPARE(view->property("state").toString(), QStringLiteral("idle"));
        QCOMPARE(view->property("count").toInt(), 0);
    }
};

PRICELARK_GUI_TEST_MAIN(TestKeyedBindings)
#include "tst_keyedbindings.moc"
