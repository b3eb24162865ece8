#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class FrameTicker;

// The one clock behind the popover's ambient animations (the pulsing live dot, the ticking
// logo). Its timer runs only while a ticker is running, at the highest rate any running ticker
// asks for, so that animations running together share their frames. Each frame of the
// software-rendered popover wakes the process several times, so slow animations ask for a low
// rate and only a quick movement asks for more, and only while it lasts.
class FrameClock : public QObject {
    Q_OBJECT

public:
    static FrameClock& shared();

    // Seconds on the clock, read now.
    double now() const { return double(m_epoch.nsecsElapsed()) / 1e9; }
    // Seconds on the clock at its last frame.
    double frameTime() const { return m_frameTime; }
    // The rate the timer runs at; 0 while it is stopped.
    int framesPerSecond() const { return m_timer.isActive() ? m_rate : 0; }

    void follow(FrameTicker* ticker);
    void unfollow(FrameTicker* ticker);
    // A running ticker's rate changed.
    void retime();

signals:
    void frame();

private:
    FrameClock();
    void onTimeout();

    QElapsedTimer m_epoch;
    QTimer m_timer;
    QSet<FrameTicker*> m_tickers;
    double m_frameTime = 0;
    int m_rate = 0;
};

// A QML handle on the frame clock: while `running`, `time` follows the clock at (at least)
// `framesPerSecond`; while not, it stands still and costs nothing.
//
//   FrameTicker { id: frame; running: item.visible; framesPerSecond: 8 }
//   opacity: 0.75 + 0.25 * Math.cos(frame.time * Math.PI)
class FrameTicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int framesPerSecond READ framesPerSecond WRITE setFramesPerSecond NOTIFY
                   framesPerSecondChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)

public:
    static constexpr int defaultFramesPerSecond = 8;

    explicit FrameTicker(QObject* parent = nullptr);
    ~FrameTicker() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    int framesPerSecond() const { return m_framesPerSecond; }
    void setFramesPerSecond(int framesPerSecond);
    // Seconds on the shared clock at the last frame this ticker saw.
    double time() const { return m_time; }
    // Seconds on the shared clock, read now (for marking when something started).
    Q_INVOKABLE double now() const;

signals:
    void runningChanged();
    void framesPerSecondChanged();
    void timeChanged();

private:
    void onFrame();

    QMetaObject::Connection m_frame;
    double m_time = 0;
    int m_framesPerSecond = defaultFramesPerSecond;
    bool m_running = false;
};
