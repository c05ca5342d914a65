/*
 * Serves as the surface that a QtRainRenderer draws with, while the frames themselves go into
 * framebuffers made for each render call. The setters may be called at any time before render:
 * settings and desktop part go straight to the renderer, uniforms and the sample count wait here
 * until the next frame. The first render creates the context and so loads the shaders; the
 * finished pixels are then copied to memory, where pixel() and image() read them without OpenGL.
 */
#include "tools/render/QtOffscreenRainWidget.h"

#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainRenderer.h"

#include <QImage>
#include <QOpenGLFramebufferObject>

QtOffscreenRainWidget::QtOffscreenRainWidget(const QString &vertexPath, const QString &fragmentPath, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_vertexPath(vertexPath)
    , m_fragmentPath(fragmentPath)
    , m_rain(nullptr)
    , m_loaded(false)
    , m_samples(0)
{
    setObjectName(QStringLiteral("QtOffscreenRainWidget"));
    // The widget's own framebuffer only hosts the context; frames go to a
    // framebuffer of their own size.
    resize(1, 1);
    m_rain = new QtRainRenderer(this);
    // A single frame shows its picture: there is no later frame to wait for.
    m_rain->setWaitsForBackground(true);
}

QtOffscreenRainWidget::~QtOffscreenRainWidget()
{
    // The renderer goes while the widget's context still exists and is current, so that GL objects
    // it holds can be released. Once the base class destructor has run there is no context left to
    // do that in.
    makeCurrent();
    delete m_rain;
    doneCurrent();
}

void QtOffscreenRainWidget::setRainSettings(const QtRainSettings &settings)
{
    m_rain->setSettings(settings);
}

void QtOffscreenRainWidget::setDesktopPart(const QtScreenPlace &place)
{
    m_rain->setDesktopPart(place);
}

void QtOffscreenRainWidget::setSamples(int samples)
{
    // Only stored: whether the GL can provide this many is found out in render, where a context
    // exists.
    m_samples = samples;
}

void QtOffscreenRainWidget::setUniform(const QByteArray &name, const QVector4D &value)
{
    m_uniforms.insert(name, value);
}

void QtOffscreenRainWidget::initializeGL()
{
    initializeOpenGLFunctions();
    m_loaded = m_rain->create(m_vertexPath, m_fragmentPath);
}

bool QtOffscreenRainWidget::render(const QSize &frameSize, float time, double scale)
{
    m_frameSize = QSize();
    m_pixels.clear();

    // The first grab creates the context (without showing anything) and
    // runs initializeGL.
    if (!context())
        grabFramebuffer();
    if (!context() || !m_loaded || frameSize.isEmpty())
        return false;

    makeCurrent();
    QOpenGLFramebufferObjectFormat format;
    format.setInternalTextureFormat(GL_RGBA32F);
    QOpenGLFramebufferObject target(frameSize, format);
    for (auto uniform = m_uniforms.cbegin(); uniform != m_uniforms.cend(); ++uniform)
        m_rain->program()->setUniformValue(uniform.key().constData(), uniform.value());
    if (m_samples > 0) {
        // Drawn multisampled, then resolved into the plain target.
        format.setSamples(m_samples);
        QOpenGLFramebufferObject multisampled(frameSize, format);
        // The GL may grant another number than asked for. Asking for 3 and getting 4 goes on;
        // asking for 64 and getting 8 returns false, with frameSize() and the pixels still empty
        // from the reset above.
        if (multisampled.format().samples() < m_samples) {
            doneCurrent();
            return false;
        }
        m_rain->draw(frameSize, scale, time, &multisampled);
        // glReadPixels cannot read a multisampled framebuffer, so the blit first averages the
        // samples into the plain one.
        QOpenGLFramebufferObject::blitFramebuffer(&target, &multisampled);
    } else {
        m_rain->draw(frameSize, scale, time, &target);
    }
    // Reading takes whatever framebuffer is bound, so the target is bound here whichever branch
    // drew the frame.
    target.bind();
    readPixels(frameSize);
    target.release();
    doneCurrent();
    return true;
}

void QtOffscreenRainWidget::readPixels(const QSize &frameSize)
{
    QVector<QVector4D> rows(frameSize.width() * frameSize.height());
    glReadPixels(0, 0, frameSize.width(), frameSize.height(), GL_RGBA, GL_FLOAT, rows.data());
    // OpenGL counts rows from the bottom.
    m_pixels.reserve(rows.size());
    // For a 4 x 2 frame this appends values 4 to 7 first, then 0 to 3, so that index 0 is the top
    // left pixel.
    for (int y = frameSize.height() - 1; y >= 0; --y)
        m_pixels += rows.mid(y * frameSize.width(), frameSize.width());
    m_frameSize = frameSize;
}

bool QtOffscreenRainWidget::isLoaded() const
{
    return m_loaded;
}

QSize QtOffscreenRainWidget::frameSize() const
{
    return m_frameSize;
}

QVector4D QtOffscreenRainWidget::pixel(int x, int y) const
{
    // Valid only after a successful render and for coordinates inside the frame; at() does not
    // extend the vector. In a frame 4 wide, (1, 2) is index 9.
    return m_pixels.at(y * m_frameSize.width() + x);
}

QImage QtOffscreenRainWidget::image() const
{
    // Without a frame the size is the invalid QSize(), so the loops do not run and the result is a
    // null image.
    QImage result(m_frameSize, QImage::Format_ARGB32);
    for (int y = 0; y < m_frameSize.height(); ++y) {
        for (int x = 0; x < m_frameSize.width(); ++x) {
            const QVector4D colour = pixel(x, y);
            const auto channel = [](float value) { return qRound(qBound(0.0f, value, 1.0f) * 255.0f); };
            result.setPixel(x, y, qRgba(channel(colour.x()), channel(colour.y()), channel(colour.z()),
                                        channel(colour.w())));
        }
    }
    return result;
}

QObject *QtOffscreenRainWidget::surfaceObject()
{
    return this;
}

void QtOffscreenRainWidget::makeSurfaceCurrent()
{
    makeCurrent();
}

void QtOffscreenRainWidget::requestFrame()
{
    // Every frame is rendered on demand.
}

GLuint QtOffscreenRainWidget::surfaceFramebuffer() const
{
    return defaultFramebufferObject();
}

QWindow *QtOffscreenRainWidget::shownWindow() const
{
    return nullptr;
}

QSize QtOffscreenRainWidget::pixelSize() const
{
    // The size of the last finished frame. While render is drawing it is still the invalid
    // QSize(), and the size being drawn goes to the renderer as an argument.
    return m_frameSize;
}

QScreen *QtOffscreenRainWidget::shownOnScreen() const
{
    return nullptr;
}
