#include "render/QtRainWindow.h"

#include "app/QtLog.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainAnimation.h"

#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>

namespace {

// Around the frame rate's text, in logical pixels.
constexpr int frameRatePadding = 2;

} // namespace

QtRainWindow::QtRainWindow(QWindow *parent)
    : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate, parent)
    , m_animation(nullptr)
    , m_contextFailed(false)
{
    setObjectName(QStringLiteral("QtRainWindow"));
    // The rain tests neither depth nor stencil; at the screen's size they
    // would cost memory for nothing. No samples either: the square covers
    // every pixel once.
    QSurfaceFormat format = requestedFormat();
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSamples(0);
    setFormat(format);
    m_animation = new QtRainAnimation(this);
    connect(m_animation, &QtRainAnimation::frameDue, this, &QtRainWindow::requestFrame);
    connect(this, &QOpenGLWindow::frameSwapped, m_animation, &QtRainAnimation::frameShown);
}

QtRainWindow::~QtRainWindow()
{
    // Its renderer frees its GPU objects in the window's context.
    delete m_animation;
}

void QtRainWindow::setRainSettings(const QtRainSettings &settings)
{
    m_animation->setRainSettings(settings);
}

QtRainSettings QtRainWindow::rainSettings() const
{
    return m_animation->rainSettings();
}

void QtRainWindow::setScreenPlace(const QtScreenPlace &place)
{
    m_animation->setScreenPlace(place);
}

QtScreenPlace QtRainWindow::screenPlace() const
{
    return m_animation->screenPlace();
}

QtAnimationTimer *QtRainWindow::animationTimer() const
{
    return m_animation->animationTimer();
}

void QtRainWindow::setShowFrameRate(bool show)
{
    m_animation->setCountsFrameRate(show);
    if (!show)
        m_frameRateRect = QRect();
    requestFrame();
}

bool QtRainWindow::showsFrameRate() const
{
    return m_animation->countsFrameRate();
}

QString QtRainWindow::frameRateText() const
{
    return m_animation->frameRateText();
}

QRect QtRainWindow::frameRateRect() const
{
    return m_frameRateRect;
}

void QtRainWindow::initializeGL()
{
    // The toolkit goes on to paint a window whose context it could not make.
    m_contextFailed = !context() || !context()->isValid() || QOpenGLContext::currentContext() != context();
    if (m_contextFailed) {
        m_animation->stop();
        QtLog::write(QtOpenGLShaderProgram::missingSupport(nullptr));
        return;
    }
    m_animation->initialize();
}

void QtRainWindow::resizeGL(int, int)
{
    if (!m_contextFailed)
        m_animation->resize(pixelSize());
}

void QtRainWindow::paintGL()
{
    if (m_contextFailed)
        return;
    m_animation->paint();
    if (showsFrameRate())
        paintFrameRate();
}

void QtRainWindow::paintFrameRate()
{
    const QString text = frameRateText();
    QPainter painter(this);
    const QFontMetrics metrics(painter.font());
    const QSize box = QSize(metrics.horizontalAdvance(text), metrics.height())
            + 2 * QSize(frameRatePadding, frameRatePadding);
    m_frameRateRect = QRect(QPoint(0, height() - box.height()), box);
    painter.fillRect(m_frameRateRect, Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(m_frameRateRect, Qt::AlignCenter, text);
}

bool QtRainWindow::event(QEvent *event)
{
    // Nor while the window system says that nothing of it can be seen: a
    // window wholly covered, a display that sleeps or that the X server's
    // screen saver blanks. Seen again, it asks for a frame.
    if (event->type() == QEvent::UpdateRequest && !m_animation->isSeen())
        return true;
    return QOpenGLWindow::event(event);
}

void QtRainWindow::exposeEvent(QExposeEvent *event)
{
    if (m_animation->isSeen())
        QOpenGLWindow::exposeEvent(event);
}

void QtRainWindow::showEvent(QShowEvent *event)
{
    QOpenGLWindow::showEvent(event);
    if (!m_contextFailed)
        m_animation->start();
}

void QtRainWindow::hideEvent(QHideEvent *event)
{
    QOpenGLWindow::hideEvent(event);
    // Hidden: no frame can be seen, so none is asked for.
    m_animation->stop();
}

QObject *QtRainWindow::surfaceObject()
{
    return this;
}

void QtRainWindow::makeSurfaceCurrent()
{
    if (context())
        makeCurrent();
}

void QtRainWindow::requestFrame()
{
    update();
}

GLuint QtRainWindow::surfaceFramebuffer() const
{
    return defaultFramebufferObject();
}

QWindow *QtRainWindow::shownWindow() const
{
    // Put in a widget's window, the top-level window is that window's.
    const QWindow *top = this;
    while (top->parent())
        top = top->parent();
    return const_cast<QWindow *>(top);
}

QSize QtRainWindow::pixelSize() const
{
    // As the toolkit sizes the back buffer's viewport.
    const qreal ratio = devicePixelRatio();
    return QSize(int(width() * ratio), int(height() * ratio));
}

QScreen *QtRainWindow::shownOnScreen() const
{
    return screen();
}
