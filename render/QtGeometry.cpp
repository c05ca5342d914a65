#include "render/QtGeometry.h"

#include "render/QtRainSurface.h"

#include <QOpenGLBuffer>

namespace {

QOpenGLBuffer *staticBuffer(QOpenGLBuffer::Type type)
{
    QOpenGLBuffer *buffer = new QOpenGLBuffer(type);
    buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    return buffer;
}

} // namespace

QtGeometry::QtGeometry(QtRainSurface *surface)
    : QObject(surface->surfaceObject())
    , m_surface(surface)
    , m_indexCount(0)
    , m_indexBuffer(nullptr)
    , m_textureCoordinateBuffer(nullptr)
    , m_vertexBuffer(nullptr)
{
    setObjectName(QStringLiteral("QtGeometry"));
    m_indexBuffer = staticBuffer(QOpenGLBuffer::IndexBuffer);
    m_textureCoordinateBuffer = staticBuffer(QOpenGLBuffer::VertexBuffer);
    m_vertexBuffer = staticBuffer(QOpenGLBuffer::VertexBuffer);
}

QtGeometry::~QtGeometry()
{
    // The buffers free their GPU objects in the surface's context.
    m_surface->makeSurfaceCurrent();
    delete m_vertexBuffer;
    delete m_textureCoordinateBuffer;
    delete m_indexBuffer;
}

void QtGeometry::create()
{
    m_indexBuffer->create();
    m_textureCoordinateBuffer->create();
    m_vertexBuffer->create();
    build();
}

void QtGeometry::draw()
{
    // Without GPU buffers the pointers below would address client memory.
    if (!m_indexBuffer->isCreated() || !m_textureCoordinateBuffer->isCreated()
        || !m_vertexBuffer->isCreated()) {
        return;
    }

    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);

    // Each pointer is captured while its buffer is bound, so it keeps
    // referring to that buffer after the release.
    m_textureCoordinateBuffer->bind();
    glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    m_textureCoordinateBuffer->release();

    m_vertexBuffer->bind();
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    m_vertexBuffer->release();

    m_indexBuffer->bind();
    glDrawElements(GL_TRIANGLE_STRIP, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
    m_indexBuffer->release();

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}
