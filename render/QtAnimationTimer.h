#pragma once

#include <QObject>

#include <memory>

class QtRainSurface;
namespace platform {
class DisplaySleep;
class WindowVisibility;
}

// A view's animation timer: a frame is due at every tick, at a set interval,
// while the view is started and can be seen: the window system says that
// some of its window can be seen (it and every window it lies in are shown,
// and others do not wholly cover it), and the display is awake (neither in a
// power saving state nor blanked by the window system's own screen saver).
// Made with the view; asks the window system from the window's first
// exposure on, so that the first answer is the real one.
class QtAnimationTimer : public QObject
{
    Q_OBJECT

public:
    explicit QtAnimationTimer(QtRainSurface *view);
    ~QtAnimationTimer() override;

    // Frames every interval milliseconds from now on, while the view can be
    // seen; a new interval takes the place of the old one.
    void start(int interval);
    // No frame is due until started again.
    void stop();

signals:
    void frameDue();
    // The view can be seen again, or can no longer be; a started timer
    // ticks again, or stands still, from now on.
    void seenChanged(bool seen);

protected:
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Waits for the view's window to be on the screen, then watches it.
    void watchWhenExposed();
    void watchWindow();
    void update();
    // Runs the timer exactly while the animation is started and seen.
    void follow();

    QtRainSurface *m_view;
    std::unique_ptr<platform::WindowVisibility> m_visibility;
    std::unique_ptr<platform::DisplaySleep> m_displaySleep;
    int m_interval;
    bool m_started;
    bool m_seen;
    // The timer's id while it runs, else 0.
    int m_timer;
};
