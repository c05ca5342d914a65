#pragma once

#include "render/QtSorvex.h"

#include <QElapsedTimer>
#include <QRect>
#include <QVector2D>
#include <QVector>

// A rain view that records, after each of its own steps, what it left in
// the OpenGL state: the uniforms of the current program, the viewport and the
// transforms, with the test's clock beside them.
class RecordingSorvex : public QtSorvex
{
    Q_OBJECT

public:
    struct Frame {
        QVector2D resolution;
        float time;
        QRect viewport;
        QVector<float> projection;
        QVector<float> modelview;
        GLint matrixMode;
        // Whether the framebuffer drawn into has a depth or stencil buffer.
        bool depthOrStencil;
        qint64 clockBefore; // test clock just before the view's paintGL
        bool exposed;       // whether the view's window was on screen
    };

    explicit RecordingSorvex(QWidget *parent = nullptr);

    QElapsedTimer clock;
    qint64 initializeStarted = -1;
    QVector<Frame> frames;
    QVector<QRect> resizeViewports;
    // Timer events of the view's animation timer: its ticks.
    int ticks = 0;
    // What the view was told, in turn, of whether it can be seen.
    QVector<bool> seenChanges;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    QRect viewport();
    QVector<float> matrix(GLenum which);
    bool hasDepthOrStencil();
};
