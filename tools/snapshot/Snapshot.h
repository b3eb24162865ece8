#pragma once

// The snapshot tool's screen table. A screen is a name and a function that prepares the view
// state and returns the picture; the tool runs every screen once per theme. Add a screen from
// any .cpp file in this folder with one line:
//
//   PRICELARK_SNAPSHOT_SCREEN("popover-search", [](snapshot::Studio& studio) {
//       QQuickItem* view = studio.popover().view();
//       view->setProperty("searchVisible", true);
//       view->setProperty("searchText", QStringLiteral("claude"));
//       return studio.grab(studio.popover());
//   });

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class ModelStore;
class QQmlEngine;
class QQuickWindow;
class QWidget;
class QObject;
class QQuickItem;

namespace app {
class PopoverWindow;
}

namespace snapshot {

// What a screen function works with: the app's catalogue store loaded with the catalogue the
// tool was given, a QML engine with the app's module, the current theme, and helpers to build
// and grab windows. A fresh studio serves each screen in each theme, and everything made
// through it is gone before the next screen starts.
class Studio {
public:
    Studio(ModelStore& store, QQmlEngine& engine, QString siteRoot, bool light);
    ~Studio();
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    ModelStore& store() { return m_store; }
    QQmlEngine& engine() { return m_engine; }
    QString siteRoot() const { return m_siteRoot; }
    bool light() const { return m_light; }

    // The popover as the app shows it on a compositing desktop (the main view with the store
    // and site root, translucent with its rounded outline), built on first use and shown
    // offscreen.
    app::PopoverWindow& popover();
    // A popover of the studio's own as a desktop without a compositor shows it: opaque and
    // square.
    app::PopoverWindow& opaquePopover();
    // Another popover like popover(), whose view also gets `more` initial properties (the
    // stores of what is read with an API key, say).
    app::PopoverWindow& popoverWith(const QVariantMap& more);
    // A popover like popover() over another store (an object with the catalogue store's
    // properties), kept by the studio.
    app::PopoverWindow& popoverOver(QObject* store);

    // A window built from a QML file of the app's module (e.g. "PreferencesView.qml") whose
    // root is a Window, with the given initial properties, shown offscreen. Null (and a
    // message) when it failed to load.
    QQuickWindow* loadWindow(const QString& file, const QVariantMap& properties = {});

    // Takes ownership of an object the screen made (a dialog, a window), so that it is
    // deleted with the studio.
    template <typename T> T* keep(T* object) {
        adopt(object);
        return object;
    }

    // Runs the event loop for a while, so that bindings, layouts and animations settle.
    void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300));

    // The picture of a window or widget at its own size, after letting it settle; with its
    // transparency for a translucent window.
    QImage grab(QQuickWindow& window);
    QImage grab(QWidget& widget);
    // Opens one of the popover view's sheets (its property `flag`, the sheet window named
    // `sheetName`), takes its picture and closes it again; a null picture without that sheet.
    QImage grabSheet(QQuickItem& view, const char* flag, const QString& sheetName);

private:
    void adopt(QObject* object);
    QImage grabTranslucent(QQuickWindow& window);
    std::unique_ptr<app::PopoverWindow> makePopover(QObject* store, bool composited,
                                                    const QVariantMap& more = {});

    ModelStore& m_store;
    QQmlEngine& m_engine;
    QString m_siteRoot;
    bool m_light;
    std::unique_ptr<app::PopoverWindow> m_popover;
    std::unique_ptr<app::PopoverWindow> m_opaquePopover;
    std::vector<std::unique_ptr<QObject>> m_kept;
};

using Prepare = std::function<QImage(Studio&)>;

struct Screen {
    QString name;
    Prepare prepare;
};

// Adds a screen to the table; returns true so that it can initialise a static.
bool registerScreen(const char* name, Prepare prepare);

// Every registered screen, by name.
QList<Screen> screens();

} // namespace snapshot

#define PRICELARK_SNAPSHOT_CONCAT2(a, b) a##b
#define PRICELARK_SNAPSHOT_CONCAT(a, b) PRICELARK_SNAPSHOT_CONCAT2(a, b)
#define PRICELARK_SNAPSHOT_SCREEN(name, ...)                                                       \
    [[maybe_unused]] static const bool PRICELARK_SNAPSHOT_CONCAT(snapshotScreen_, __COUNTER__) =   \
        ::snapshot::registerScreen(name, __VA_ARGS__)
