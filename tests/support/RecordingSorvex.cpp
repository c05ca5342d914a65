/*
 * Wraps each OpenGL step of the view: the base class does its work first, then the state it left
 * is read back into public members for the tests. Times come from one clock started in the
 * constructor, so they can be compared with each other. Ticks are counted by an event filter on
 * the animation timer, and changes of visibility through its signal.
 */
#include "tests/support/RecordingSorvex.h"

#include "render/QtAnimationTimer.h"

#include <QWindow>

RecordingSorvex::RecordingSorvex(QWidget *parent)
    : QtSorvex(parent, Qt::WindowFlags())
{
    setObjectName(QStringLiteral("RecordingSorvex"));
    clock.start();
    // The filter sees the timer's events before the timer does, and only counts them; the base
    // class still decides whether they go on.
    animationTimer()->installEventFilter(this);
    connect(animationTimer(), &QtAnimationTimer::seenChanged, this,
            [this](bool seen) { seenChanges += seen; });
}

bool RecordingSorvex::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == animationTimer() && event->type() == QEvent::Timer)
        ++ticks;
    return QtSorvex::eventFilter(watched, event);
}

void RecordingSorvex::initializeGL()
{
    // Taken before the base class runs, so it marks the start of the initialization and not its
    // end.
    initializeStarted = clock.elapsed();
    QtSorvex::initializeGL();
}

void RecordingSorvex::resizeGL(int w, int h)
{
    QtSorvex::resizeGL(w, h);
    // Read after the base class has set it, in the order of the resizes.
    resizeViewports += viewport();
}

void RecordingSorvex::paintGL()
{
    Frame frame;
    frame.clockBefore = clock.elapsed();
    // A widget's window has no handle until its native window is created; such a frame counts as
    // not exposed.
    frame.exposed = window()->windowHandle() && window()->windowHandle()->isExposed();
    QtSorvex::paintGL();

    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The -1 values stay when the program has no such uniform, since a failed query writes
    // nothing; a test can tell that from a real zero.
    GLfloat resolution[2] = { -1, -1 };
    GLfloat time = -1;
    glGetUniformfv(GLuint(program), glGetUniformLocation(GLuint(program), "iResolution"), resolution);
    glGetUniformfv(GLuint(program), glGetUniformLocation(GLuint(program), "iTime"), &time);
    frame.resolution = QVector2D(resolution[0], resolution[1]);
    frame.time = time;
    frame.viewport = viewport();
    frame.projection = matrix(GL_PROJECTION_MATRIX);
    frame.modelview = matrix(GL_MODELVIEW_MATRIX);
    glGetIntegerv(GL_MATRIX_MODE, &frame.matrixMode);
    frame.depthOrStencil = hasDepthOrStencil();
    frames += frame;
}

QRect RecordingSorvex::viewport()
{
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    return QRect(box[0], box[1], box[2], box[3]);
}

QVector<float> RecordingSorvex::matrix(GLenum which)
{
    // Sixteen values, column by column as OpenGL keeps a matrix.
    QVector<float> values(16);
    glGetFloatv(which, values.data());
    return values;
}

bool RecordingSorvex::hasDepthOrStencil()
{
    // An attachment that is missing reports GL_NONE as its type, so either one of another type
    // means there is a buffer.
    GLint depth = GL_NONE;
    GLint stencil = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &stencil);
    return depth != GL_NONE || stencil != GL_NONE;
}
