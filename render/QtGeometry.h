#pragma once

#include <QObject>

class QOpenGLBuffer;
class QtRainSurface;

// GPU buffers of indices, texture coordinates and positions, drawn through the
// fixed-function client arrays. Subclasses say what goes into the buffers.
class QtGeometry : public QObject
{
    Q_OBJECT

public:
    explicit QtGeometry(QtRainSurface *surface);
    ~QtGeometry() override;

    // Both need the surface's context current.
    void create();
    void draw();

protected:
    virtual void build() = 0;

    QtRainSurface *m_surface;
    int m_indexCount;
    QOpenGLBuffer *m_indexBuffer;
    QOpenGLBuffer *m_textureCoordinateBuffer;
    QOpenGLBuffer *m_vertexBuffer;
};
