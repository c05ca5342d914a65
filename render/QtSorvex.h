#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

class QElapsedTimer;
class QtGeometry;
class QtOpenGLShaderProgram;

// The rain view: a screen-filling square drawn about forty times a second with
// the digital-rain fragment shader, fed the view size and the elapsed time.
class QtSorvex : public QOpenGLWidget, public QOpenGLFunctions
{
    Q_OBJECT

public:
    QtSorvex(QWidget *parent, Qt::WindowFlags flags);
    ~QtSorvex() override;

    // Orthographic projection of the cube from -1 to 1 and an identity
    // modelview, in the current context: the square then covers the viewport.
    static void resetProjection();

    // iTime for a clock that shows elapsedMilliseconds. A float of seconds
    // resolves a millisecond only for a few hours, so the time starts over
    // after a whole number of the camera's walks.
    static float shaderTime(qint64 elapsedMilliseconds);

    // Whether a view can draw here at all: an OpenGL context can be made
    // and has shaders; when not, the log says why. The toolkit draws a
    // window that holds a view through OpenGL, so without it such a window
    // shows none of its widgets.
    static bool canDraw();
    // The size a view asks for in widget's place: twice its minimum, one
    // logical inch high with the aspect ratio of widget's screen.
    static QSize preferredSize(const QWidget &widget);

protected:
    void timerEvent(QTimerEvent *event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    static QSize minimumSizeFor(const QWidget &widget);
    // Whether the toolkit has tried to make the view's context and failed.
    bool contextFailed() const;
    // Writes the log of a shader build that cannot happen.
    void logMissingContext();
    // No frame is asked for until the view is shown again.
    void stopAnimation();

    QElapsedTimer *m_clock;
    QtGeometry *m_geometry;
    QtOpenGLShaderProgram *m_program;
    // The animation timer while the view is shown, else 0.
    int m_animationTimer;
    // The shader program could not be built: the view stays black.
    bool m_buildFailed;
};
