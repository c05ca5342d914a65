/*
 * Draws one frame of a shader into a float framebuffer and reads it back into m_pixels, from which
 * single values or an 8-bit image are then taken. The first render call brings the context into
 * being, which runs initializeGL and loads the program; later calls reuse both. Uniforms gather in
 * a table and reach the program only during render, so a change shows from the next frame on. Size
 * and pixels are reset first, so a failed render leaves no earlier frame behind.
 */
#include "tools/render/QtFrameRenderer.h"

#include "render/QtGeometrySquare.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtSorvex.h"

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QVector2D>

QtFrameRenderer::QtFrameRenderer(const QString &vertexPath, const QString &fragmentPath, QWidget *parent)
    : QOpenGLWidget(parent)
    , m_vertexPath(vertexPath)
    , m_fragmentPath(fragmentPath)
    , m_geometry(nullptr)
    , m_program(nullptr)
    , m_loaded(false)
{
    setObjectName(QStringLiteral("QtFrameRenderer"));
    // The widget's own framebuffer only hosts the context; frames go to a
    // framebuffer of their own size.
    resize(1, 1);
    m_geometry = new QtGeometrySquare(this);
    m_program = new QtOpenGLShaderProgram(this);
}

QtFrameRenderer::~QtFrameRenderer()
{
    // Both objects are deleted by hand while the context is current, because as plain child
    // objects they would outlive it.
    makeCurrent();
    delete m_program;
    delete m_geometry;
    doneCurrent();
}

void QtFrameRenderer::setUniform(const QByteArray &name, const QVector4D &value)
{
    m_uniforms.insert(name, value);
}

void QtFrameRenderer::initializeGL()
{
    initializeOpenGLFunctions();
    m_geometry->create();
    m_loaded = m_program->load(m_vertexPath, m_fragmentPath);
    QtSorvex::resetProjection();
}

bool QtFrameRenderer::render(const QSize &frameSize, float time)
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
    // Float channels keep values outside 0..1, which pixel() hands out as they are; an 8-bit
    // format would clamp them before the read.
    format.setInternalTextureFormat(GL_RGBA32F);
    QOpenGLFramebufferObject target(frameSize, format);
    target.bind();
    glViewport(0, 0, frameSize.width(), frameSize.height());

    m_program->bind();
    m_program->setUniformValue("iResolution", QVector2D(float(frameSize.width()), float(frameSize.height())));
    m_program->setUniformValue("iTime", GLfloat(time));
    for (auto uniform = m_uniforms.cbegin(); uniform != m_uniforms.cend(); ++uniform)
        m_program->setUniformValue(uniform.key().constData(), uniform.value());
    m_geometry->draw();

    QVector<QVector4D> rows(frameSize.width() * frameSize.height());
    glReadPixels(0, 0, frameSize.width(), frameSize.height(), GL_RGBA, GL_FLOAT, rows.data());
    target.release();
    doneCurrent();

    // OpenGL counts rows from the bottom.
    m_pixels.reserve(rows.size());
    // The last row read is the top one. For a 2 x 3 frame the slices start at 4, 2 and 0.
    for (int y = frameSize.height() - 1; y >= 0; --y)
        m_pixels += rows.mid(y * frameSize.width(), frameSize.width());
    m_frameSize = frameSize;
    return true;
}

bool QtFrameRenderer::isLoaded() const
{
    return m_loaded;
}

QSize QtFrameRenderer::frameSize() const
{
    return m_frameSize;
}

QVector4D QtFrameRenderer::pixel(int x, int y) const
{
    return m_pixels.at(y * m_frameSize.width() + x);
}

QImage QtFrameRenderer::image() const
{
    QImage result(m_frameSize, QImage::Format_ARGB32);
    for (int y = 0; y < m_frameSize.height(); ++y) {
        for (int x = 0; x < m_frameSize.width(); ++x) {
            const QVector4D colour = pixel(x, y);
            // Clamping comes before scaling: 0.5 gives 127.5, rounded to 128, and 1.7 gives 255.
            const auto channel = [](float value) { return qRound(qBound(0.0f, value, 1.0f) * 255.0f); };
            result.setPixel(x, y, qRgba(channel(colour.x()), channel(colour.y()), channel(colour.z()),
                                        channel(colour.w())));
        }
    }
    return result;
}
