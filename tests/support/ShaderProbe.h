#pragma once

#include "tools/render/QtOffscreenRainWidget.h"

#include <QTemporaryDir>
#include <QVector4D>

// Runs a fragment shader source built from the shipped one on the real GL and
// hands back its float output. A probe replaces the shipped main (kept as
// shipped_main) with its own, which calls the shipped functions with the
// inputs probe_a and probe_b and writes one result per pixel of a single row.
class ShaderProbe
{
public:
    explicit ShaderProbe(const QString &fragmentSource);
    ~ShaderProbe();

    // The fragment shader exactly as the program carries it.
    static QString shippedSource();
    // The shipped source with probeMain as its main.
    static QString probeSource(const QString &probeMain);

    // Renders count pixels; pixel k sees gl_FragCoord.x = k + 0.5 and iTime =
    // time. Empty when the source did not build (the build log is printed).
    QVector<QVector4D> run(int count, const QVector4D &a = QVector4D(), const QVector4D &b = QVector4D(),
                           float time = 0.0f);
    // Renders a whole frame; row 0 at the top.
    bool render(const QSize &size, float time);
    const QtOffscreenRainWidget &renderer() const;

private:
    Q_DISABLE_COPY(ShaderProbe)

    QTemporaryDir m_directory;
    QtOffscreenRainWidget *m_renderer;
};
