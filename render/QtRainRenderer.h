#pragma once

#include <QObject>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QSize>

#include "render/QtRainSettings.h"
#include "render/QtScreenPlace.h"

class QImage;
class QOpenGLFramebufferObject;
class QtGeometry;
class QtBackgroundReader;
class QtOpenGLShaderProgram;
class QtRainSurface;

// Draws frames of the rain in a surface's OpenGL context: the GL state, the
// screen-filling square, the shader program and its inputs. The rain view,
// the saver's window and the off-screen widget all draw through it, so the
// frames that one renders are the frames the others show.
class QtRainRenderer : public QObject, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit QtRainRenderer(QtRainSurface *surface);
    ~QtRainRenderer() override;

    static const QString vertexShader;
    static const QString fragmentShader;

    // With the surface's context current: sets the GL state, uploads the
    // square, builds the program and sets the projection. True when the
    // program built; its log went to the process's log (QtLog) otherwise.
    bool create(const QString &vertexPath = vertexShader, const QString &fragmentPath = fragmentShader);
    // The colours, speed and background picture of the frames drawn from
    // now on. The picture is read aside for the size of the frames drawn
    // (again when that size changes); until it is read the frames show the
    // one read before, or black.
    void setSettings(const QtRainSettings &settings);
    // Whether a frame waits until its picture is read, as a single frame
    // rendered off screen must; the views do not.
    void setWaitsForBackground(bool waits);
    const QtRainSettings &settings() const;
    // Where the frames drawn from now on lie in the desktop's one picture;
    // none (the default) draws the view as a desktop of its own.
    void setDesktopPart(const QtScreenPlace &place);
    const QtScreenPlace &desktopPart() const;

    // For further inputs of shaders that declare them.
    QtOpenGLShaderProgram *program() const;

    // Draws the frame for size pixels at iTime = time into target (null:
    // the surface's framebuffer while it paints: a QOpenGLWidget's own, a
    // window's back buffer). Below scale 1 the shader draws size times scale
    // pixels into a buffer of their own, which is stretched over the target
    // with linear filtering; iResolution is the size drawn, so only the
    // sampling density of the picture changes, not its geometry.
    void draw(const QSize &size, double scale, float time, QOpenGLFramebufferObject *target = nullptr);

    // With the surface's context current: detaches the depth and stencil
    // buffers the toolkit gives the surface's framebuffer and shrinks them to
    // a pixel. The rain tests neither, and at the window's size they cost
    // memory for nothing (8 MB at 1920 x 1080, 33 MB on a 4K screen).
    void releaseDepthAndStencil();

    // Orthographic projection of the cube from -1 to 1 and an identity
    // modelview, in the current context: the square then covers the viewport.
    static void resetProjection();

private:
    // drawn pixels of a frame for a view of size pixels.
    void drawRain(const QSize &drawn, const QSize &size, float time);
    // With the context current: the texture behind the rain, asked for
    // again when the path or the size changed, uploaded once it is read;
    // one black texel for none or a file that cannot be read.
    void prepareBackground(const QSize &size);
    // The picture asked for is read: a frame is due to show it.
    void backgroundRead(const QString &path, const QSize &viewSize);
    // Lets the picture asked for go; none is asked for until the next frame.
    void releaseBackground();
    void uploadBackground(const QImage &image);
    // The buffer of reduced frames, at size drawn.
    QOpenGLFramebufferObject *reducedTarget(const QSize &drawn);

    QtRainSurface *m_surface;
    QtGeometry *m_geometry;
    QtOpenGLShaderProgram *m_program;
    QOpenGLFramebufferObject *m_reduced;
    QtRainSettings m_settings;
    QtScreenPlace m_desktopPart;
    // The texture behind the rain, 0 until the first frame; the path and
    // the size of the picture asked for, and whether it is still to come.
    GLuint m_background;
    QString m_backgroundPath;
    QSize m_backgroundSize;
    bool m_backgroundPending;
    bool m_waitsForBackground;
    // The process's reader; null once the application is gone.
    QPointer<QtBackgroundReader> m_reader;
};
