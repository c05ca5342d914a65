/*
 * Writes a fragment shader to a temporary file, renders it offscreen with the program's own vertex
 * shader and reads the pixels back as vectors. A test usually passes the result of probeSource()
 * to the constructor, then calls run() for a row of results or render() for a frame to inspect
 * through renderer().
 */
#include "tests/support/ShaderProbe.h"

#include "app/QtApplication.h"

#include <QFile>
#include <QtTest>

ShaderProbe::ShaderProbe(const QString &fragmentSource)
    : m_renderer(nullptr)
{
    const QString path = m_directory.filePath(QStringLiteral("probe.glsl"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(fragmentSource.toUtf8());
    // Closing flushes the source to disk before the renderer is given its path.
    file.close();
    m_renderer = new QtOffscreenRainWidget(QStringLiteral(":/shader/vertex.glsl"), path);
}

ShaderProbe::~ShaderProbe()
{
    delete m_renderer;
}

QString ShaderProbe::shippedSource()
{
    QFile file(QStringLiteral(":/shader/fragment.glsl"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// An unreadable shipped shader gives an empty source, which has no main and so returns empty here
// too. The probe's main goes last, where the shipped functions and both uniforms are already
// declared.
QString ShaderProbe::probeSource(const QString &probeMain)
{
    QString source = shippedSource();
    const QString shippedMain = QStringLiteral("void main()");
    // Exactly one main to rename, or the probe would not run the shipped code.
    if (source.count(shippedMain) != 1)
        return QString();
    source.replace(shippedMain, QStringLiteral("void shipped_main()"));
    return source + QStringLiteral("\nuniform vec4 probe_a;\nuniform vec4 probe_b;\n") + probeMain;
}

QVector<QVector4D> ShaderProbe::run(int count, const QVector4D &a, const QVector4D &b, float time)
{
    m_renderer->setUniform("probe_a", a);
    m_renderer->setUniform("probe_b", b);
    if (!render(QSize(count, 1), time))
        return QVector<QVector4D>();
    QVector<QVector4D> result;
    for (int k = 0; k < count; ++k)
        result += m_renderer->pixel(k, 0);
    return result;
}

// The failure log is found through qtApp(), so the application object must exist.
bool ShaderProbe::render(const QSize &size, float time)
{
    if (m_renderer->render(size, time))
        return true;
    QFile log(qtApp()->logFilePath());
    if (log.open(QIODevice::ReadOnly))
        qWarning("shader did not build:\n%s", log.readAll().constData());
    return false;
}

const QtOffscreenRainWidget &ShaderProbe::renderer() const
{
    return *m_renderer;
}
