#pragma once

#include "support/TestEnv.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

// Small helpers for tests that load a view into a window and poke at it.
namespace probe {

// Every visible-or-not item under `root` (in tree order) whose objectName is `name`.
inline QList<QQuickItem*> findAll(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == name)
            found.append(item);
        const QList<QQuickItem*> children = item->childItems();
        for (QQuickItem* child : children)
            walk(child);
    };
    walk(root);
    return found;
}

inline QQuickItem* find(QQuickItem* root, const QString& name) {
    const QList<QQuickItem*> all = findAll(root, name);
    return all.isEmpty() ? nullptr : all.first();
}

// The items an item and all its ancestors show.
inline bool shown(const QQuickItem* item) {
    return item && item->isVisible() && item->opacity() > 0;
}

inline QStringList texts(const QList<QQuickItem*>& items) {
    QStringList out;
    for (const QQuickItem* item : items)
        out.append(item->property("text").toString());
    return out;
}

// The centre of `item` in its window's coordinates.
inline QPoint centre(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickItem* item) {
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre(item));
}

// Types `text` (plain ASCII) into whatever has the window's focus.
inline void typeText(QWindow* window, const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A window built from QML text; `qml` is the body of a Window item.
struct Loaded {
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QString error;
};

inline Loaded loadWindow(const QByteArray& qml, const QVariantMap& initial = {}) {
    Loaded out;
    out.engine = std::make_unique<QQmlEngine>();
    // Qt 6.4 does not look in the resource root for modules by itself; without this only the
    // module's C++ types would be found, not its QML files.
    out.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(out.engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/probe.qml")));
    if (!component.isReady()) {
        out.error = component.errorString();
        return out;
    }
    QObject* object = component.createWithInitialProperties(initial);
    out.window.reset(qobject_cast<QQuickWindow*>(object));
    if (!out.window) {
        delete object;
        out.error = component.errorString();
    }
    return out;
}

} // namespace probe

// PRICELARK_GUI_TEST_MAIN with a QApplication: test programs link Qt Widgets, so QtTest's mouse
// and key helpers reach the application as a QApplication, and a QGuiApplication there is a
// bad downcast that UBSan stops on.
#define PRICELARK_VIEW_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char** argv) {                                                              \
        testenv::isolate();                                                                        \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
