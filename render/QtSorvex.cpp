#include "render/QtSorvex.h"

#include "app/QtLog.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainAnimation.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

QtSorvex::QtSorvex(QWidget *parent, Qt::WindowFlags flags)
    : QOpenGLWidget(parent, flags)
    , m_animation(nullptr)
{
    setObjectName(QStringLiteral("QtSorvex"));

    // No multisampled framebuffer: the square covers every pixel, and the
    // fragment shader runs once per pixel whatever the samples, so they
    // change no pixel; at full HD they would be the largest buffers of all.
    m_animation = new QtRainAnimation(this);
    connect(m_animation, &QtRainAnimation::frameDue, this, &QtSorvex::frameDue);
    connect(this, &QOpenGLWidget::frameSwapped, m_animation, &QtRainAnimation::frameShown);
    // The toolkit makes a new framebuffer at every resize, with the context
    // current.
    connect(this, &QOpenGLWidget::resized, m_animation, &QtRainAnimation::framebufferRecreated);
}

QtSorvex::~QtSorvex()
{
    // Its renderer frees its GPU objects in the view's context.
    delete m_animation;
}

void QtSorvex::initializeGL()
{
    QOpenGLWidget::initializeGL();
    initializeOpenGLFunctions();
    m_animation->initialize();
}

void QtSorvex::resizeGL(int w, int h)
{
    QOpenGLWidget::resizeGL(w, h);
    m_animation->resize(QSize(w, h));
}

void QtSorvex::paintGL()
{
    QOpenGLWidget::paintGL();
    m_animation->paint();
}

void QtSorvex::setScreenPlace(const QtScreenPlace &place)
{
    m_animation->setScreenPlace(place);
}

QtScreenPlace QtSorvex::screenPlace() const
{
    return m_animation->screenPlace();
}

void QtSorvex::setRainSettings(const QtRainSettings &settings)
{
    m_animation->setRainSettings(settings);
}

QtRainSettings QtSorvex::rainSettings() const
{
    return m_animation->rainSettings();
}

QtAnimationTimer *QtSorvex::animationTimer() const
{
    return m_animation->animationTimer();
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
    m_animation->start();
}

void QtSorvex::hideEvent(QHideEvent *event)
{
    QOpenGLWidget::hideEvent(event);
    // Hidden, or minimised (which hides the window's widgets too): no frame
    // can be seen, so none is asked for.
    m_animation->stop();
}

void QtSorvex::frameDue()
{
    // A view shown without a size has its context made on a resize; a
    // failure to make it shows here.
    if (contextFailed()) {
        m_animation->stop();
        logMissingContext();
        return;
    }
    update();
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
    if (!m_animation->isSeen())
        return;
    QOpenGLWidget::paintEvent(event);
}

QObject *QtSorvex::surfaceObject()
{
    return this;
}

void QtSorvex::makeSurfaceCurrent()
{
    makeCurrent();
}

void QtSorvex::requestFrame()
{
    update();
}

GLuint QtSorvex::surfaceFramebuffer() const
{
    return defaultFramebufferObject();
}

QWindow *QtSorvex::shownWindow() const
{
    return window()->windowHandle();
}

QSize QtSorvex::pixelSize() const
{
    // The shader works in framebuffer pixels: on a high-DPI screen the
    // widget's size times the ratio, rounded as QOpenGLWidget rounds it.
    return size() * devicePixelRatioF();
}

QScreen *QtSorvex::shownOnScreen() const
{
    return screen();
}
