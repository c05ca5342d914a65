#include "render/QtRainAnimation.h"

#include "render/QtAnimationTimer.h"
#include "render/QtRainRenderer.h"
#include "render/QtRainSurface.h"
#include "render/QtRenderScale.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScreen>
#include <QSet>

#include <cmath>
#include <cstdio>

namespace {

// 32 walks of 480 s: 4 h 16 min. Below it the time is exact to the
// millisecond; beyond a day it would move in visible steps and, after a
// week, stand still for frames at a time. At the wrap the camera is back
// where it started; only the rain moves on from a new place.
constexpr qint64 shaderTimePeriod = 32 * 480 * 1000;

// With KELVANE_FRAME_LOG set, every frame shown is written to the standard
// error as "kelvane-frame <monotonic clock in ns> view <id> scale <scale>
// time <iTime>", for the benchmark to count frames, time the start-up and
// see the scale each view settles on from outside, and for the tests to
// render the frame a screen shows.
void logFrameShown(const QObject *view, double scale, float time)
{
    std::fprintf(stderr, "kelvane-frame %lld view %p scale %.4f time %.9g\n",
                 static_cast<long long>(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()),
                 static_cast<const void *>(view), scale, double(time));
}

// The clock of every view of the process, and the views that are ready.
struct FlightClock {
    QElapsedTimer timer;
    // Milliseconds since the epoch on the wall clock when the timer started.
    qint64 wallClockStart = 0;
    QSet<const QtRainAnimation *> views;
};

FlightClock &flightClock()
{
    static FlightClock clock;
    return clock;
}

const QString uncountedFrameRate = QStringLiteral("-- fps");

} // namespace

QtRainAnimation::QtRainAnimation(QtRainSurface *surface)
    : QObject(surface->surfaceObject())
    , m_surface(surface)
    , m_clock(nullptr)
    , m_rain(nullptr)
    , m_scale(nullptr)
    , m_animation(nullptr)
    , m_frameTime(0)
    , m_frameStarted(-1)
    , m_logFrames(qEnvironmentVariableIsSet("KELVANE_FRAME_LOG"))
    , m_animating(false)
    , m_seen(true)
    , m_buildFailed(false)
    , m_countsFrameRate(false)
    , m_framesCounted(0)
    , m_countStarted(-1)
{
    setObjectName(QStringLiteral("QtRainAnimation"));
    m_clock = new QElapsedTimer;
    m_rain = new QtRainRenderer(surface);
    m_scale = new QtRenderScale(this);
    m_scale->pin(QtRenderScale::pinnedFromEnvironment());
    m_animation = new QtAnimationTimer(surface);
    connect(m_animation, &QtAnimationTimer::frameDue, this, &QtRainAnimation::frameDue);
    connect(m_animation, &QtAnimationTimer::seenChanged, this, &QtRainAnimation::seenChanged);
}

QtRainAnimation::~QtRainAnimation()
{
    leaveClock();
    delete m_animation;
    delete m_scale;
    delete m_rain;
    delete m_clock;
}

void QtRainAnimation::initialize()
{
    initializeOpenGLFunctions();
    // Started before the upload and the shader build, so that their time
    // counts into the first frame.
    m_clock->start();
    joinClock();
    // A program that cannot be built draws nothing, however often it is
    // asked (and the toolkit would warn at every frame): no frames then.
    m_buildFailed = !m_rain->create();
    if (m_buildFailed)
        stop();
    // A new context knows nothing of the machine's pace yet.
    m_scale->start(m_surface->pixelSize());
    m_frameStarted = -1;
}

void QtRainAnimation::resize(const QSize &pixels)
{
    glViewport(0, 0, pixels.width(), pixels.height());
    QtRainRenderer::resetProjection();
}

void QtRainAnimation::paint()
{
    if (m_buildFailed) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    m_frameStarted = m_clock->nsecsElapsed();
    m_frameTime = frameTime();
    m_rain->draw(m_surface->pixelSize(), m_scale->pictureScale(), m_frameTime);
}

void QtRainAnimation::framebufferRecreated()
{
    m_rain->releaseDepthAndStencil();
}

float QtRainAnimation::frameTime() const
{
    const QtRainSettings &settings = m_rain->settings();
    const bool across = m_rain->desktopPart().isPartOfDesktop();
    const qint64 apart = settings.screens == QtRainSettings::Screens::Apart ? m_place.apartMilliseconds(settings.speed) : 0;
    return shaderTime(flightMilliseconds(across) + apart);
}

void QtRainAnimation::joinClock()
{
    FlightClock &clock = flightClock();
    clock.views.insert(this);
    // The first view ready starts it; a lone view's new context too, so
    // that its time counts from its latest initialisation.
    if (clock.views.size() == 1) {
        clock.timer.start();
        clock.wallClockStart = QDateTime::currentMSecsSinceEpoch();
    }
}

void QtRainAnimation::leaveClock()
{
    flightClock().views.remove(this);
}

qint64 QtRainAnimation::flightMilliseconds(bool fromWallClock)
{
    const FlightClock &clock = flightClock();
    if (!clock.timer.isValid())
        return 0;
    // The steady timer keeps the time smooth when the wall clock is set.
    return clock.timer.elapsed() + (fromWallClock ? clock.wallClockStart : 0);
}

void QtRainAnimation::setScreenPlace(const QtScreenPlace &place)
{
    m_place = place;
    applyScreenPlace();
    m_surface->requestFrame();
}

QtScreenPlace QtRainAnimation::screenPlace() const
{
    return m_place;
}

void QtRainAnimation::applyScreenPlace()
{
    const bool across = m_rain->settings().screens == QtRainSettings::Screens::Across && m_place.isPartOfDesktop();
    m_rain->setDesktopPart(across ? m_place : QtScreenPlace());
    m_scale->setSharesPicture(across);
}

void QtRainAnimation::start()
{
    if (m_buildFailed)
        return;
    m_animating = true;
    m_animation->start(chosenInterval());
}

void QtRainAnimation::stop()
{
    m_animating = false;
    m_animation->stop();
    leaveRound();
}

bool QtRainAnimation::isSeen() const
{
    return m_seen;
}

void QtRainAnimation::seenChanged(bool seen)
{
    m_seen = seen;
    if (seen)
        m_surface->requestFrame();
    else
        leaveRound();
}

void QtRainAnimation::leaveRound()
{
    m_scale->leaveRound();
    m_frameStarted = -1;
}

int QtRainAnimation::chosenInterval() const
{
    const QScreen *shownOn = m_surface->shownOnScreen();
    return frameInterval(m_rain->settings().frameRate, shownOn ? shownOn->refreshRate() : 0.0);
}

int QtRainAnimation::frameInterval(int frameRate, double refreshRate)
{
    // Where the screen does not say its rate, the default rate.
    const double perSecond = frameRate == QtRainSettings::displayRate
            ? (refreshRate > 0.0 ? refreshRate : double(QtRainSettings::defaultFrameRate))
            : double(frameRate);
    return qMax(1, int(std::ceil(1000.0 / perSecond - 1e-9)));
}

void QtRainAnimation::setRainSettings(const QtRainSettings &settings)
{
    m_rain->setSettings(settings);
    applyScreenPlace();
    if (m_animating)
        m_animation->start(chosenInterval());
    m_surface->requestFrame();
}

QtRainSettings QtRainAnimation::rainSettings() const
{
    return m_rain->settings();
}

QtAnimationTimer *QtRainAnimation::animationTimer() const
{
    return m_animation;
}

void QtRainAnimation::setCountsFrameRate(bool counts)
{
    if (counts == m_countsFrameRate)
        return;
    m_countsFrameRate = counts;
    m_frameRateText = counts ? uncountedFrameRate : QString();
    m_framesCounted = 0;
    m_countStarted = -1;
}

bool QtRainAnimation::countsFrameRate() const
{
    return m_countsFrameRate;
}

QString QtRainAnimation::frameRateText() const
{
    return m_frameRateText;
}

void QtRainAnimation::countFrameShown()
{
    if (!m_countsFrameRate || !m_clock->isValid())
        return;
    const qint64 now = m_clock->elapsed();
    if (m_countStarted < 0) {
        m_countStarted = now;
        return;
    }
    ++m_framesCounted;
    // Once a second, so that the number can be read.
    if (now - m_countStarted < 1000)
        return;
    const double perSecond = m_framesCounted * 1000.0 / double(now - m_countStarted);
    m_frameRateText = QStringLiteral("%1 fps").arg(perSecond, 0, 'f', 2);
    m_framesCounted = 0;
    m_countStarted = now;
}

void QtRainAnimation::frameShown()
{
    if (m_logFrames)
        logFrameShown(m_surface->surfaceObject(), m_scale->pictureScale(), m_frameTime);
    // From the start of drawing to the frame on screen: what the frame
    // cost, however long the surface then waits for its next tick. A
    // surface shown again without a new frame shows no frame.
    if (m_frameStarted < 0)
        return;
    countFrameShown();
    const qint64 now = m_clock->nsecsElapsed();
    m_scale->frameShown(double(now) / 1e9, double(now - m_frameStarted) / 1e9);
    m_frameStarted = -1;
}

float QtRainAnimation::shaderTime(qint64 elapsedMilliseconds)
{
    const qint64 milliseconds = (elapsedMilliseconds % shaderTimePeriod + shaderTimePeriod) % shaderTimePeriod;
    return float(milliseconds) * 0.001f;
}
