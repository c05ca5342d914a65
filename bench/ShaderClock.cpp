/*
 * Times one off-screen frame at a time by reading a wall clock and this process's processor clock
 * on both sides of a blocking render call. The constructor sets up the renderer for one shader,
 * warmUp draws once without timing, and measure gives the two differences. All calls go through
 * that one owned renderer.
 */
#include "bench/ShaderClock.h"

#include "tools/render/QtOffscreenRainWidget.h"

#include <QDeadlineTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <time.h>

namespace {

double wallMilliseconds()
{
    return double(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs()) / 1e6;
}

} // namespace

// Two seconds and 500000000 ns come out as 2500 ms.
double processCpuMilliseconds()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

ShaderClock::ShaderClock(const QString &fragmentPath)
    : m_renderer(new QtOffscreenRainWidget(QStringLiteral(":/shader/vertex.glsl"), fragmentPath))
{
}

ShaderClock::~ShaderClock()
{
    delete m_renderer;
}

bool ShaderClock::warmUp(const QSize &size)
{
    return m_renderer->render(size, 1.0f);
}

bool ShaderClock::measure(const QSize &size, float time, FrameCost *cost)
{
    // The processor readings lie inside the wall ones. On failure the cost is left untouched.
    const double wallBefore = wallMilliseconds();
    const double cpuBefore = processCpuMilliseconds();
    if (!m_renderer->render(size, time))
        return false;
    cost->cpu = processCpuMilliseconds() - cpuBefore;
    cost->wall = wallMilliseconds() - wallBefore;
    return true;
}

QString ShaderClock::glDescription()
{
    if (!m_renderer->context())
        return QString();
    // glGetString answers only with a context current.
    m_renderer->makeCurrent();
    QOpenGLFunctions *gl = m_renderer->context()->functions();
    const auto text = [gl](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(gl->glGetString(name)));
    };
    const QString description = text(GL_RENDERER) + QStringLiteral(", OpenGL ") + text(GL_VERSION);
    m_renderer->doneCurrent();
    return description;
}
