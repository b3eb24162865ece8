// What the popover shows with an OpenRouter API key: a row's providers side by side and the
// key's spending in the footer; and without one, the line that leads to the key. The
// documents come from a loopback server of the tool's own, with the tests' real-shaped
// fixtures, so nothing leaves the machine.

#include "Snapshot.h"

#include "app/tray/windows/PopoverWindow.h"
#include "catalogue/keyed/KeyStatusStore.h"
#include "catalogue/keyed/ProviderStore.h"
#include "platform/core/Http.h"
#include "support/LoopbackServer.h"

#include <QFile>
#include <QQuickItem>

namespace {

using namespace std::chrono_literals;

// The model of the endpoints fixture, curated by the built-in configuration.
const QString modelId = QStringLiteral("meta-llama/llama-3.3-70b-instruct");

QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(PRICELARK_SNAPSHOT_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The popover with the model's row expanded and scrolled so that its providers show, its
// stores reading from `server`; with `key` empty they have no key to read with.
QImage expandedWithProviders(snapshot::Studio& studio, const LoopbackServer& server,
                             const QString& key) {
    auto& http = platform::HttpClient::shared();
    const QUrl catalogue = server.url("/api/v1/models");
    auto* providers = studio.keep(new ProviderStore(http, catalogue));
    auto* keyStatus = studio.keep(new KeyStatusStore(http, catalogue));
    providers->setApiKey(key);
    keyStatus->setApiKey(key);
    app::PopoverWindow& popover = studio.popoverWith({
        {QStringLiteral("providerStore"), QVariant::fromValue<QObject*>(providers)},
        {QStringLiteral("keyStatus"), QVariant::fromValue<QObject*>(keyStatus)},
    });
    QQuickItem* view = popover.view();
    // Found by its id, so that it is the one row; the details start under the row's summary.
    view->setProperty("filter", QStringLiteral("All"));
    QMetaObject::invokeMethod(view, "toggleSearch");
    view->setProperty("searchText", modelId);
    view->setProperty("expandedID", modelId);
    studio.settle(1500ms);
    if (auto* list = view->findChild<QQuickItem*>(QStringLiteral("modelList"))) {
        // As far down as the list goes, for the providers under the facts.
        const double end = list->property("contentHeight").toDouble() - list->height();
        list->setProperty("contentY", std::max(0.0, std::min(end, 150.0)));
    }
    return studio.grab(popover);
}

} // namespace

PRICELARK_SNAPSHOT_SCREEN("popover-providers", [](snapshot::Studio& studio) {
    LoopbackServer server;
    server.setResponse("/api/v1/models/" + modelId.toUtf8() + "/endpoints", 200,
                       fixture("endpoints-llama.json"));
    server.setResponse("/api/v1/key", 200, fixture("key-info.json"));
    return expandedWithProviders(studio, server, QStringLiteral("sk-or-v1-snapshot"));
});

PRICELARK_SNAPSHOT_SCREEN("popover-providers-no-key", [](snapshot::Studio& studio) {
    LoopbackServer server;
    return expandedWithProviders(studio, server, QString());
});
