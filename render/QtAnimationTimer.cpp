#include "render/QtAnimationTimer.h"

#include "platform/PlatformDisplay.h"
#include "platform/PlatformWindow.h"
#include "render/QtRainSurface.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWindow>

QtAnimationTimer::QtAnimationTimer(QtRainSurface *view)
    : QObject(view->surfaceObject())
    , m_view(view)
    , m_interval(0)
    , m_started(false)
    , m_seen(true)
    , m_timer(0)
{
    setObjectName(QStringLiteral("QtAnimationTimer"));
    // The view's window is known once the view is shown.
    view->surfaceObject()->installEventFilter(this);
}

QtAnimationTimer::~QtAnimationTimer() = default;

bool QtAnimationTimer::eventFilter(QObject *watched, QEvent *event)
{
    if (m_visibility)
        return QObject::eventFilter(watched, event);
    if (watched == m_view->surfaceObject() && event->type() == QEvent::Show) {
        watchWhenExposed();
        return QObject::eventFilter(watched, event);
    }
    // Before the window's first paint: a view that cannot be seen draws no
    // frame even then. The surface may be that window itself.
    QWindow *handle = m_view->shownWindow();
    if (event->type() == QEvent::Expose && watched == handle && handle->isExposed())
        watchWindow();
    return QObject::eventFilter(watched, event);
}

void QtAnimationTimer::watchWhenExposed()
{
    // Asked before the window is on the screen, the window system would
    // say that it cannot be seen, until it says otherwise.
    QWindow *handle = m_view->shownWindow();
    if (handle && handle->isExposed())
        watchWindow();
    else if (handle)
        handle->installEventFilter(this);
}

void QtAnimationTimer::watchWindow()
{
    QWindow *handle = m_view->shownWindow();
    m_view->surfaceObject()->removeEventFilter(this);
    handle->removeEventFilter(this);
    const platform::NativeWindow window(handle->winId());
    m_visibility.reset(new platform::WindowVisibility(window, [this](bool) { update(); }));
    m_displaySleep.reset(new platform::DisplaySleep(window, [this](bool) { update(); }));
    update();
}

void QtAnimationTimer::start(int interval)
{
    if (m_timer != 0 && interval != m_interval) {
        killTimer(m_timer);
        m_timer = 0;
    }
    m_interval = interval;
    m_started = true;
    follow();
}

void QtAnimationTimer::stop()
{
    m_started = false;
    follow();
}

void QtAnimationTimer::update()
{
    // Windows may tell of the display while the watch is being made.
    if (!m_visibility || !m_displaySleep)
        return;
    const bool seen = m_visibility->seen() && !m_displaySleep->asleep();
    if (seen == m_seen)
        return;
    m_seen = seen;
    // Wholly covered, hidden or on a sleeping display: not even the timer
    // runs until the view is seen again.
    follow();
    emit seenChanged(seen);
}

void QtAnimationTimer::follow()
{
    const bool run = m_started && m_seen;
    // One timer however often the view is shown or seen again.
    if (m_timer != 0 && !run) {
        killTimer(m_timer);
        m_timer = 0;
    }
    if (run && m_timer == 0) {
        // Precise: a coarse timer may fire early, and a cap is a promise.
        m_timer = startTimer(m_interval, Qt::PreciseTimer);
    }
}

void QtAnimationTimer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer)
        emit frameDue();
    else
        QObject::timerEvent(event);
}
