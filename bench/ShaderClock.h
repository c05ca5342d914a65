#pragma once

#include <QSize>
#include <QString>

class QtOffscreenRainWidget;

// Wall and processor time of one frame, in milliseconds.
struct FrameCost {
    double wall = 0;
    double cpu = 0;
};

// Times single frames of one fragment shader, drawn off screen through the
// program's own loader, square and projection. Each frame is read back, so
// its time includes all of the drawing.
class ShaderClock
{
public:
    explicit ShaderClock(const QString &fragmentPath);
    ~ShaderClock();

    // Draws one untimed frame, so that the GL compiles the shader for this
    // framebuffer before any timed frame. False when nothing can be drawn.
    bool warmUp(const QSize &size);
    // Processor time counts every thread of this process: the GL's own
    // rasteriser threads as well.
    bool measure(const QSize &size, float time, FrameCost *cost);
    // Renderer and version strings of the GL that draws.
    QString glDescription();

private:
    Q_DISABLE_COPY(ShaderClock)

    QtOffscreenRainWidget *m_renderer;
};

// Processor time of this process and all its threads so far, in milliseconds.
double processCpuMilliseconds();
