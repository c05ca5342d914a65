/*
 * Draws frames of the rain as a square run through a shader program over a background texture.
 * create must have run in the context before draw, which brings the background up to date and then
 * paints either straight into the target or into a smaller buffer stretched over it. The
 * background's path, size and pending flag describe one request held at the reader:
 * prepareBackground makes it, backgroundRead asks for a frame once it is answered, and
 * releaseBackground gives it back. Outside the destructor, the GL calls rely on the caller having
 * made the context current.
 */
#include "render/QtRainRenderer.h"

#include "render/QtBackgroundReader.h"
#include "render/QtGeometrySquare.h"
#include "render/QtOpenGLShaderProgram.h"
#include "render/QtRainSurface.h"
#include "render/QtRenderScale.h"

#include <QOpenGLFramebufferObject>
#include <QVector2D>
#include <QVector>

const QString QtRainRenderer::vertexShader = QStringLiteral(":/shader/vertex.glsl");
const QString QtRainRenderer::fragmentShader = QStringLiteral(":/shader/fragment.glsl");

QtRainRenderer::QtRainRenderer(QtRainSurface *surface)
    : QObject(surface->surfaceObject())
    , m_surface(surface)
    , m_geometry(nullptr)
    , m_program(nullptr)
    , m_reduced(nullptr)
    , m_background(0)
    , m_backgroundPending(false)
    , m_waitsForBackground(false)
{
    setObjectName(QStringLiteral("QtRainRenderer"));
    m_reader = QtBackgroundReader::instance();
    connect(m_reader, &QtBackgroundReader::imageChanged, this, &QtRainRenderer::backgroundRead);
    m_geometry = new QtGeometrySquare(surface);
    m_program = new QtOpenGLShaderProgram(surface->surfaceObject());
}

QtRainRenderer::~QtRainRenderer()
{
    releaseBackground();
    // GL names can only be deleted in their context, so it is made current first, and only when
    // there is a buffer or texture to delete.
    if (m_reduced || m_background) {
        m_surface->makeSurfaceCurrent();
        delete m_reduced;
        if (m_background)
            glDeleteTextures(1, &m_background);
    }
    delete m_program;
    delete m_geometry;
}

bool QtRainRenderer::create(const QString &vertexPath, const QString &fragmentPath)
{
    initializeOpenGLFunctions();
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    // A buffer or texture of a context that went is gone with it.
    delete m_reduced;
    m_reduced = nullptr;
    // Forgotten rather than deleted, since the same name in the new context could belong to
    // another texture. Zero also makes the next prepareBackground upload again.
    m_background = 0;
    // The request itself stays held, so the next frame fetches the picture again without a second
    // hold.
    m_backgroundPending = !m_backgroundPath.isEmpty();

    m_geometry->create();
    const bool loaded = m_program->load(vertexPath, fragmentPath);
    resetProjection();
    return loaded;
}

void QtRainRenderer::setSettings(const QtRainSettings &settings)
{
    // Only stored: the next draw notices a new background by comparing its path with the one asked
    // for.
    m_settings = settings;
}

void QtRainRenderer::setWaitsForBackground(bool waits)
{
    m_waitsForBackground = waits;
}

const QtRainSettings &QtRainRenderer::settings() const
{
    return m_settings;
}

void QtRainRenderer::setDesktopPart(const QtScreenPlace &place)
{
    m_desktopPart = place;
}

const QtScreenPlace &QtRainRenderer::desktopPart() const
{
    return m_desktopPart;
}

QtOpenGLShaderProgram *QtRainRenderer::program() const
{
    return m_program;
}

void QtRainRenderer::draw(const QSize &size, double scale, float time, QOpenGLFramebufferObject *target)
{
    prepareBackground(size);
    const QSize drawn = QtRenderScale::drawnSize(size, scale);
    // Without framebuffer blits a reduced frame could not be stretched, so it is drawn at full
    // size whatever the scale.
    if (drawn == size || !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) {
        if (target)
            target->bind();
        else
            QOpenGLFramebufferObject::bindDefault();
        drawRain(size, size, time);
        return;
    }
    QOpenGLFramebufferObject *reduced = reducedTarget(drawn);
    reduced->bind();
    drawRain(drawn, size, time);
    // With 960 x 540 drawn for a 1920 x 1080 view, each drawn pixel covers two by two of the
    // target. The blit leaves its own bindings behind, so the target is bound again below.
    QOpenGLFramebufferObject::blitFramebuffer(target, QRect(QPoint(), size), reduced, QRect(QPoint(), drawn),
                                              GL_COLOR_BUFFER_BIT, GL_LINEAR, 0, 0,
                                              QOpenGLFramebufferObject::DontRestoreFramebufferBinding);
    if (target)
        target->bind();
    else
        QOpenGLFramebufferObject::bindDefault();
    // drawRain left the viewport at the reduced size; whatever paints next needs the full one.
    glViewport(0, 0, size.width(), size.height());
}

void QtRainRenderer::drawRain(const QSize &drawn, const QSize &size, float time)
{
    glViewport(0, 0, drawn.width(), drawn.height());
    // Whatever painted over the last frame (the frame rate) used programs of
    // its own.
    m_program->bind();
    m_program->setUniformValue("iResolution", QVector2D(float(drawn.width()), float(drawn.height())));
    const QSizeF desktop = m_desktopPart.drawnDesktopSize(size, drawn);
    const QPointF offset = m_desktopPart.drawnOffset(size, drawn);
    m_program->setUniformValue("iDesktopSize", QVector2D(float(desktop.width()), float(desktop.height())));
    m_program->setUniformValue("iViewOffset", QVector2D(float(offset.x()), float(offset.y())));
    m_program->setUniformValue("iTime", GLfloat(time));
    m_program->setUniformValue("iHeadColor", m_settings.headColor);
    m_program->setUniformValue("iTailColor", m_settings.tailColor);
    m_program->setUniformValue("iSpeed", GLfloat(m_settings.speed));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_background);
    // A sampler takes the number of the texture unit, 0 for GL_TEXTURE0, not the name of the
    // texture.
    m_program->setUniformValue("iBackground", 0);
    m_geometry->draw();
}

void QtRainRenderer::prepareBackground(const QSize &size)
{
    const bool asked = m_settings.background == m_backgroundPath && size == m_backgroundSize;
    if (m_background && asked && !m_backgroundPending)
        return;
    QtBackgroundReader *reader = m_reader;
    if (!reader)
        return;
    if (!asked) {
        // Must come before the path and size are overwritten, because the reader's hold is
        // released by the old pair. The texture stays, so a view going from 800 x 600 to 1024 x
        // 768 shows the old cut until the new one is read.
        releaseBackground();
        m_backgroundPath = m_settings.background;
        m_backgroundSize = size;
        if (!m_backgroundPath.isEmpty()) {
            reader->hold(m_backgroundPath, m_backgroundSize);
            m_backgroundPending = true;
        }
    }
    QImage image;
    if (m_backgroundPending) {
        const QtBackgroundReader::Status status = m_waitsForBackground
                ? reader->readNow(m_backgroundPath, m_backgroundSize, &image)
                : reader->image(m_backgroundPath, m_backgroundSize, &image);
        // Until it is read, the picture shown before (cut for another
        // size, perhaps) or black.
        if (status == QtBackgroundReader::Reading && m_background)
            return;
        // Any status but Reading settles the request, even with a null image, so a failed read is
        // not repeated at every frame. While Reading with no texture yet, the black texel below is
        // uploaded and the request stays pending.
        m_backgroundPending = status == QtBackgroundReader::Reading;
    }
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_RGBA8888);
        image.fill(Qt::black);
    }
    uploadBackground(image);
}

void QtRainRenderer::backgroundRead(const QString &path, const QSize &viewSize)
{
    // The reader is shared, so answers to other requests arrive here too. The upload is left to
    // the next draw, where the context is current.
    if (m_backgroundPending && path == m_backgroundPath && viewSize == m_backgroundSize)
        m_surface->requestFrame();
}

void QtRainRenderer::releaseBackground()
{
    // An empty path was never held, so there is nothing to release; this keeps holds and releases
    // in pairs.
    if (!m_backgroundPath.isEmpty() && m_reader)
        m_reader->release(m_backgroundPath, m_backgroundSize);
    m_backgroundPath.clear();
    m_backgroundSize = QSize();
    m_backgroundPending = false;
}

void QtRainRenderer::uploadBackground(const QImage &image)
{
    if (!m_background)
        glGenTextures(1, &m_background);
    // Rows from the bottom, as gl_FragCoord counts them.
    const QImage rows = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
    glBindTexture(GL_TEXTURE_2D, m_background);
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // RGBA8888 rows are four bytes a pixel, so they end on a multiple of four at any width, and no
    // row is read askew.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rows.width(), rows.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rows.constBits());
}

QOpenGLFramebufferObject *QtRainRenderer::reducedTarget(const QSize &drawn)
{
    // Kept from frame to frame and made anew only when the drawn size changes. The renderer owns
    // it, so callers must not delete it or keep the pointer past the next call.
    if (!m_reduced || m_reduced->size() != drawn) {
        delete m_reduced;
        m_reduced = new QOpenGLFramebufferObject(drawn);
    }
    return m_reduced;
}

void QtRainRenderer::releaseDepthAndStencil()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_surface->surfaceFramebuffer());
    QVector<GLuint> buffers;
    for (const GLenum attachment : { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT }) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_RENDERBUFFER)
            continue;
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        // Detached before it is shrunk: a one-pixel buffer still attached could limit drawing to
        // that pixel or leave the framebuffer incomplete.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        // A combined depth and stencil buffer appears at both attachments under one name; it is
        // listed once and so shrunk once.
        if (!buffers.contains(GLuint(name)))
            buffers += GLuint(name);
    }
    // The buffers stay the toolkit's, which deletes them with the
    // framebuffer; only their storage goes.
    for (const GLuint buffer : qAsConst(buffers)) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffer);
        // The format is read back so that the new storage differs from the old only in size.
        GLint format = GL_NONE;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        glRenderbufferStorage(GL_RENDERBUFFER, GLenum(format), 1, 1);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void QtRainRenderer::resetProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0);
    // Modelview is left as the current matrix mode, so later matrix calls do not alter the
    // projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
