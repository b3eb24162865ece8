#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class QQmlEngine;
class QQuickWindow;

namespace app {

// Owns the preferences window: built from PreferencesView.qml on first use, centred on the
// screen then, and reused afterwards (closing only hides it).
class PreferencesWindow : public QObject {
    Q_OBJECT
public:
    static inline const QUrl viewUrl{QStringLiteral("qrc:/qt/qml/Pricelark/PreferencesView.qml")};

    explicit PreferencesWindow(QQmlEngine& engine, QObject* parent = nullptr);
    ~PreferencesWindow() override;

    // Creates the window if needed, shows it and brings it to the front. Returns the window,
    // or null when the view failed to load.
    QQuickWindow* present();
    // The window once created, else null.
    QQuickWindow* window() const { return m_window; }

private:
    QQuickWindow* create();

    QQmlEngine& m_engine;
    QPointer<QQuickWindow> m_window;
};

} // namespace app
