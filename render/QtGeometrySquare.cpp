/*
 * Fills the base class's three buffers with one square, drawn as a strip of two triangles;
 * create() calls build() once the buffers exist.
 */
#include "render/QtGeometrySquare.h"

#include <QOpenGLBuffer>

namespace {

// Taking the array by reference keeps its length, so sizeof gives all its bytes (8 for the four
// indices) and not a pointer's size.
template <typename T, int N>
void upload(QOpenGLBuffer *buffer, const T (&data)[N])
{
    buffer->bind();
    buffer->allocate(data, int(sizeof(data)));
    buffer->release();
}

} // namespace

QtGeometrySquare::QtGeometrySquare(QtRainSurface *surface)
    : QtGeometry(surface)
{
    setObjectName(QStringLiteral("QtGeometrySquare"));
}

void QtGeometrySquare::build()
{
    m_indexCount = 4;

    // 16 bits each, as draw() tells OpenGL; the strip joins them into triangles 0-1-2 and 1-2-3.
    static const GLushort indices[4] = { 0, 1, 2, 3 };
    upload(m_indexBuffer, indices);

    // Texture origin at the top-left corner of the square.
    static const GLfloat textureCoordinates[4 * 2] = {
        0.0f, 1.0f,
        0.0f, 0.0f,
        1.0f, 1.0f,
        1.0f, 0.0f,
    };
    upload(m_textureCoordinateBuffer, textureCoordinates);

    static const GLfloat positions[4 * 3] = {
        -1.0f, -1.0f, 0.0f,
        -1.0f,  1.0f, 0.0f,
         1.0f, -1.0f, 0.0f,
         1.0f,  1.0f, 0.0f,
    };
    upload(m_vertexBuffer, positions);
}
