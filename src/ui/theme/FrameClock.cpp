/*
 * Drives every running FrameTicker from one precise timer. A ticker joins the clock's set when it
 * starts running and leaves when it stops or is destroyed. retime sets the timer to the fastest
 * rate in that set, and each timeout stamps one frame time before emitting frame, so all tickers
 * read the same time for a frame.
 */
#include "ui/theme/FrameClock.h"

#include <algorithm>

FrameClock& FrameClock::shared() {
    static FrameClock clock;
    return clock;
}

FrameClock::FrameClock() {
    m_epoch.start();
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::onTimeout);
}

void FrameClock::follow(FrameTicker* ticker) {
    m_tickers.insert(ticker);
    retime();
}

void FrameClock::unfollow(FrameTicker* ticker) {
    m_tickers.remove(ticker);
    retime();
}

void FrameClock::retime() {
    int rate = 0;
    for (const FrameTicker* ticker : std::as_const(m_tickers))
        rate = std::max(rate, ticker->framesPerSecond());
    if (rate <= 0) {
        m_timer.stop();
        m_rate = 0;
        return;
    }
    // Restarting an active timer at its own rate would push its next tick back, so it is left
    // alone.
    if (rate == m_rate && m_timer.isActive())
        return;
    m_rate = rate;
    // The interval is an integer: 8 fps gives 125 ms, and 60 fps gives 16 ms.
    m_timer.start(1000 / rate);
}

void FrameClock::onTimeout() {
    m_frameTime = now();
    emit frame();
}

FrameTicker::FrameTicker(QObject* parent)
    : QObject(parent) {}

FrameTicker::~FrameTicker() {
    // A running ticker is still in the clock's set, and leaving it there would let retime read a
    // destroyed object.
    if (m_running)
        FrameClock::shared().unfollow(this);
}

double FrameTicker::now() const {
    return FrameClock::shared().now();
}

void FrameTicker::setRunning(bool running) {
    if (running == m_running)
        return;
    m_running = running;
    FrameClock& clock = FrameClock::shared();
    if (running) {
        m_frame = connect(&clock, &FrameClock::frame, this, &FrameTicker::onFrame);
        clock.follow(this);
        // Start from the present, not from whenever the clock last ran. Quietly: bindings
        // that start the ticker often read `time` themselves, and the next frame tells.
        m_time = clock.now();
    } else {
        disconnect(m_frame);
        clock.unfollow(this);
    }
    emit runningChanged();
}

void FrameTicker::setFramesPerSecond(int framesPerSecond) {
    // For example, 0 becomes 1 and 120 becomes 60.
    framesPerSecond = std::clamp(framesPerSecond, 1, 60);
    if (framesPerSecond == m_framesPerSecond)
        return;
    m_framesPerSecond = framesPerSecond;
    if (m_running)
        FrameClock::shared().retime();
    emit framesPerSecondChanged();
}

void FrameTicker::onFrame() {
    m_time = FrameClock::shared().frameTime();
    emit timeChanged();
}
