#pragma once

#include <QHash>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVector4D>
#include <QVector>

#include "render/QtRainSurface.h"

class QtRainRenderer;
class QtRainSettings;
class QtScreenPlace;

// Renders single frames of the rain shader off screen, with no window shown:
// drawn as the rain view draws them (QtRainRenderer), into a float framebuffer
// at a chosen size, time and scale. Needs an X display with OpenGL.
class QtOffscreenRainWidget : public QOpenGLWidget, protected QOpenGLFunctions, public QtRainSurface
{
    Q_OBJECT

public:
    explicit QtOffscreenRainWidget(const QString &vertexPath = QStringLiteral(":/shader/vertex.glsl"),
                             const QString &fragmentPath = QStringLiteral(":/shader/fragment.glsl"),
                             QWidget *parent = nullptr);
    ~QtOffscreenRainWidget() override;

    // A further vec4 input that every later frame sets, for shaders that
    // declare one.
    void setUniform(const QByteArray &name, const QVector4D &value);

    // The colours, speed and background picture of every later frame.
    void setRainSettings(const QtRainSettings &settings);

    // The part of a desktop's one picture every later frame shows, as a
    // screen across shows it; none (the default) for the whole picture.
    void setDesktopPart(const QtScreenPlace &place);

    // Samples per pixel of the framebuffer frames are drawn into; 0 (the
    // default) is a plain one, as the view has.
    void setSamples(int samples);

    // Draws one frame of size pixels with iTime = time, at scale of the
    // size as the view draws below its full resolution (a reduced frame
    // passes through 8 bits per channel, as on screen). False when there is
    // no OpenGL context or the program did not build (its log then goes
    // to the process's log, QtLog), or when the GL does not offer the
    // samples asked for.
    bool render(const QSize &frameSize, float time, double scale = 1.0);

    bool isLoaded() const;
    QSize frameSize() const;
    // Unclamped output of the pixel at (x, y), counted from the top-left.
    QVector4D pixel(int x, int y) const;
    // The frame as the screen shows it: clamped to 0..1, 8 bits per channel.
    QImage image() const;

    // The surface of the context only: frames go to framebuffers of their own.
    QObject *surfaceObject() override;
    void makeSurfaceCurrent() override;
    void requestFrame() override;
    GLuint surfaceFramebuffer() const override;
    QWindow *shownWindow() const override;
    QSize pixelSize() const override;
    QScreen *shownOnScreen() const override;

protected:
    void initializeGL() override;

private:
    void readPixels(const QSize &frameSize);

    QString m_vertexPath;
    QString m_fragmentPath;
    QtRainRenderer *m_rain;
    bool m_loaded;
    int m_samples;
    QHash<QByteArray, QVector4D> m_uniforms;
    QSize m_frameSize;
    // Rows from the top, as in an image.
    QVector<QVector4D> m_pixels;
};
