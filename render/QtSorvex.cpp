#include "render/QtSorvex.h"

#include "app/QtLog.h"
#include "render/QtAnimationTimer.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainRenderer.h"
#include "render/QtRenderScale.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QSet>
#include <QWindow>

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
void logFrameShown(const QtSorvex *view, double scale, float time)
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
    QSet<const QtSorvex *> views;
};

FlightClock &flightClock()
{
    static FlightClock clock;
    return clock;
}

} // namespace

QtSorvex::QtSorvex(QWidget *parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags)
    , m_clock(nullptr)
    , m_rain(nullptr)
    , m_scale(nullptr)
    , m_frameTime(0)
    , m_frameStarted(-1)
    , m_logFrames(qEnvironmentVariableIsSet("KELVANE_FRAME_LOG"))
    , m_animation(nullptr)
    , m_animating(false)
    , m_seen(true)
    , m_buildFailed(false)
    , m_frameRateLabel(nullptr)
    , m_framesCounted(0)
    , m_countStarted(-1)
{
    setObjectName(QStringLiteral("QtSorvex"));

    // No multisampled framebuffer: the square covers every pixel, and the
    // fragment shader runs once per pixel whatever the samples, so they
    // change no pixel; at full HD they would be the largest buffers of all.
    m_clock = new QElapsedTimer;
    m_rain = new QtRainRenderer(this);
    m_scale = new QtRenderScale(this);
    m_scale->pin(QtRenderScale::pinnedFromEnvironment());
    m_animation = new QtAnimationTimer(this);
    connect(m_animation, &QtAnimationTimer::frameDue, this, &QtSorvex::frameDue);
    connect(m_animation, &QtAnimationTimer::seenChanged, this, &QtSorvex::seenChanged);

    connect(this, &QOpenGLWidget::frameSwapped, this, &QtSorvex::frameShown);
    // The toolkit makes a new framebuffer at every resize, with the context
    // current.
    connect(this, &QOpenGLWidget::resized, m_rain, &QtRainRenderer::releaseDepthAndStencil);
}

QtSorvex::~QtSorvex()
{
    leaveClock();
    delete m_frameRateLabel;
    delete m_animation;
    delete m_scale;
    delete m_rain;
    delete m_clock;
}

void QtSorvex::initializeGL()
{
    QOpenGLWidget::initializeGL();
    initializeOpenGLFunctions();
    // Started before the upload and the shader build, so that their time
    // counts into the first frame.
    m_clock->start();
    joinClock();
    // A program that cannot be built draws nothing, however often it is
    // asked (and the toolkit would warn at every frame): no frames then.
    m_buildFailed = !m_rain->create();
    if (m_buildFailed)
        stopAnimation();
    // A new context knows nothing of the machine's pace yet.
    m_scale->start(size() * devicePixelRatioF());
    m_frameStarted = -1;
}

void QtSorvex::resizeGL(int w, int h)
{
    QOpenGLWidget::resizeGL(w, h);
    glViewport(0, 0, w, h);
    QtRainRenderer::resetProjection();
}

void QtSorvex::paintGL()
{
    QOpenGLWidget::paintGL();
    if (m_buildFailed) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The shader works in framebuffer pixels: on a high-DPI screen the
    // widget's size times the ratio, rounded as QOpenGLWidget rounds it.
    const QSize pixels = size() * devicePixelRatioF();
    m_frameStarted = m_clock->nsecsElapsed();
    m_frameTime = frameTime();
    m_rain->draw(pixels, m_scale->pictureScale(), m_frameTime);
}

float QtSorvex::frameTime() const
{
    const QtRainSettings &settings = m_rain->settings();
    const bool across = m_rain->desktopPart().isPartOfDesktop();
    const qint64 apart = settings.screens == QtRainSettings::Screens::Apart ? m_place.apartMilliseconds(settings.speed) : 0;
    return shaderTime(flightMilliseconds(across) + apart);
}

void QtSorvex::joinClock()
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

void QtSorvex::leaveClock()
{
    flightClock().views.remove(this);
}

qint64 QtSorvex::flightMilliseconds(bool fromWallClock)
{
    const FlightClock &clock = flightClock();
    if (!clock.timer.isValid())
        return 0;
    // The steady timer keeps the time smooth when the wall clock is set.
    return clock.timer.elapsed() + (fromWallClock ? clock.wallClockStart : 0);
}

void QtSorvex::setScreenPlace(const QtScreenPlace &place)
{
    m_place = place;
    applyScreenPlace();
    update();
}

QtScreenPlace QtSorvex::screenPlace() const
{
    return m_place;
}

void QtSorvex::applyScreenPlace()
{
    const bool across = m_rain->settings().screens == QtRainSettings::Screens::Across && m_place.isPartOfDesktop();
    m_rain->setDesktopPart(across ? m_place : QtScreenPlace());
    m_scale->setSharesPicture(across);
}

QSize QtSorvex::minimumSizeHint() const
{
    return minimumSizeFor(*this);
}

QSize QtSorvex::sizeHint() const
{
    return preferredSize(*this);
}

QSize QtSorvex::preferredSize(const QWidget &widget)
{
    return minimumSizeFor(widget) * 2.0;
}

QSize QtSorvex::minimumSizeFor(const QWidget &widget)
{
    // One logical inch high, with the screen's aspect ratio; square where
    // there is no screen to take it from.
    const QScreen *shownOn = widget.screen();
    const QSize screenSize = shownOn ? shownOn->size() : QSize();
    if (screenSize.isEmpty())
        return QSize(widget.logicalDpiX(), widget.logicalDpiY());
    return QSize(widget.logicalDpiX() * screenSize.width() / screenSize.height(), widget.logicalDpiY());
}

bool QtSorvex::canDraw(QString *whyNot)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    const bool current = context.create() && context.makeCurrent(&surface);
    // The line that a view's build would log.
    const QString missing = QtOpenGLShaderProgram::missingSupport(current ? &context : nullptr);
    if (current)
        context.doneCurrent();
    if (whyNot)
        *whyNot = missing;
    return missing.isEmpty();
}

void QtSorvex::showEvent(QShowEvent *event)
{
    QOpenGLWidget::showEvent(event);
    if (contextFailed()) {
        logMissingContext();
        return;
    }
    startAnimation();
}

void QtSorvex::startAnimation()
{
    if (m_buildFailed)
        return;
    m_animating = true;
    m_animation->start(chosenInterval());
}

void QtSorvex::frameDue()
{
    // A view shown without a size has its context made on a resize; a
    // failure to make it shows here.
    if (contextFailed()) {
        stopAnimation();
        logMissingContext();
        return;
    }
    update();
}

void QtSorvex::seenChanged(bool seen)
{
    m_seen = seen;
    if (seen)
        update();
    else
        leaveRound();
}

int QtSorvex::chosenInterval() const
{
    const QScreen *shownOn = screen();
    return frameInterval(m_rain->settings().frameRate, shownOn ? shownOn->refreshRate() : 0.0);
}

int QtSorvex::frameInterval(int frameRate, double refreshRate)
{
    // Where the screen does not say its rate, the default rate.
    const double perSecond = frameRate == QtRainSettings::displayRate
            ? (refreshRate > 0.0 ? refreshRate : double(QtRainSettings::defaultFrameRate))
            : double(frameRate);
    return qMax(1, int(std::ceil(1000.0 / perSecond - 1e-9)));
}

void QtSorvex::setRainSettings(const QtRainSettings &settings)
{
    m_rain->setSettings(settings);
    applyScreenPlace();
    if (m_animating)
        m_animation->start(chosenInterval());
    update();
}

QtRainSettings QtSorvex::rainSettings() const
{
    return m_rain->settings();
}

QtAnimationTimer *QtSorvex::animationTimer() const
{
    return m_animation;
}

void QtSorvex::hideEvent(QHideEvent *event)
{
    QOpenGLWidget::hideEvent(event);
    // Hidden, or minimised (which hides the window's widgets too): no frame
    // can be seen, so none is asked for. The clock runs on, so the picture
    // is where the time says when the view shows again.
    stopAnimation();
}

void QtSorvex::stopAnimation()
{
    m_animating = false;
    m_animation->stop();
    leaveRound();
}

void QtSorvex::leaveRound()
{
    m_scale->leaveRound();
    m_frameStarted = -1;
}

bool QtSorvex::contextFailed() const
{
    // The toolkit makes the context of a view as soon as it is shown with a
    // size in a window that exists. Without one no frame can be drawn, and
    // every frame asked for makes the toolkit warn again that it has none:
    // the view asks for none. Its window stays, and takes input as before.
    return !context() && isVisible() && !size().isEmpty() && window()->windowHandle();
}

void QtSorvex::logMissingContext()
{
    // The shaders are never built; the log says so as it says why any
    // other build failed.
    QtLog::write(QtOpenGLShaderProgram::missingSupport(nullptr));
}

void QtSorvex::paintEvent(QPaintEvent *event)
{
    // A frame that cannot be seen is not drawn: the toolkit also paints a
    // view on a resize, also before its window is on the screen (the first
    // frame of every start would be drawn twice) or while it is minimised.
    // Once the window is exposed it is painted anew.
    const QWindow *handle = window()->windowHandle();
    if (handle && !handle->isExposed())
        return;
    // Nor while the window system says that nothing of it can be seen: a
    // preview whose host is hidden, a window wholly covered, a display
    // that sleeps or that the X server's screen saver blanks.
    if (!m_seen)
        return;
    QOpenGLWidget::paintEvent(event);
}

void QtSorvex::setShowFrameRate(bool show)
{
    if (show == showsFrameRate())
        return;
    if (!show) {
        delete m_frameRateLabel;
        m_frameRateLabel = nullptr;
        return;
    }
    m_frameRateLabel = new QLabel(this);
    m_frameRateLabel->setObjectName(QStringLiteral("frameRateLabel"));
    m_frameRateLabel->setStyleSheet(QStringLiteral("color: white; background: black; padding: 2px;"));
    m_frameRateLabel->setText(QStringLiteral("-- fps"));
    m_frameRateLabel->adjustSize();
    placeFrameRate();
    m_frameRateLabel->show();
    m_framesCounted = 0;
    m_countStarted = -1;
}

bool QtSorvex::showsFrameRate() const
{
    return m_frameRateLabel != nullptr;
}

void QtSorvex::placeFrameRate()
{
    if (m_frameRateLabel)
        m_frameRateLabel->move(0, height() - m_frameRateLabel->height());
}

void QtSorvex::countFrameShown()
{
    if (!m_frameRateLabel || !m_clock->isValid())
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
    m_frameRateLabel->setText(QStringLiteral("%1 fps").arg(perSecond, 0, 'f', 2));
    m_frameRateLabel->adjustSize();
    placeFrameRate();
    m_framesCounted = 0;
    m_countStarted = now;
}

void QtSorvex::resizeEvent(QResizeEvent *event)
{
    QOpenGLWidget::resizeEvent(event);
    placeFrameRate();
}

void QtSorvex::frameShown()
{
    if (m_logFrames)
        logFrameShown(this, m_scale->pictureScale(), m_frameTime);
    // From the start of drawing to the frame on screen: what the frame
    // cost, however long the view then waits for its next tick. A window
    // composed again without a new frame (the frame rate's label changed)
    // shows no frame.
    if (m_frameStarted < 0)
        return;
    countFrameShown();
    const qint64 now = m_clock->nsecsElapsed();
    m_scale->frameShown(double(now) / 1e9, double(now - m_frameStarted) / 1e9);
    m_frameStarted = -1;
}

float QtSorvex::shaderTime(qint64 elapsedMilliseconds)
{
    const qint64 milliseconds = (elapsedMilliseconds % shaderTimePeriod + shaderTimePeriod) % shaderTimePeriod;
    return float(milliseconds) * 0.001f;
}
