#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "render/QtRainSettings.h"
#include "render/QtRainSurface.h"
#include "render/QtScreenPlace.h"

class QtAnimationTimer;
class QtRainAnimation;

// The rain view as a widget (the settings dialog's live picture): a
// screen-filling square drawn at the chosen frame rate (forty times a second
// unless the user chose otherwise) with the digital-rain fragment shader,
// fed the view size, the elapsed time and the user's colours, speed and
// background picture. QtRainAnimation does the work; where the machine
// cannot draw the full size that often, it draws fewer pixels and stretches
// them over the view. A view that cannot be seen (covered, hidden, or on a
// display that sleeps) draws nothing.
class QtSorvex : public QOpenGLWidget, protected QOpenGLFunctions, public QtRainSurface
{
    Q_OBJECT

public:
    QtSorvex(QWidget *parent, Qt::WindowFlags flags);
    ~QtSorvex() override;

    // The colours, speed, frame rate and background picture; the next frame
    // shows them.
    void setRainSettings(const QtRainSettings &settings);
    QtRainSettings rainSettings() const;

    // Where the view stands among the screens of the desktop, for the
    // Screens setting: across it shows its part of the desktop's one
    // picture, apart its own stretch of the walk. A view given none (the
    // dialog's picture) shows the whole flight whatever the setting.
    void setScreenPlace(const QtScreenPlace &place);
    QtScreenPlace screenPlace() const;

    // What asks for the view's frames, for tests that count its ticks.
    QtAnimationTimer *animationTimer() const;

    // Whether a view can draw here at all: an OpenGL context can be made
    // and has shaders. Only asks: where it cannot, whyNot says why in one
    // line, for the caller's log. The toolkit draws a window that holds a
    // view through OpenGL, so without it such a window shows none of its
    // widgets.
    static bool canDraw(QString *whyNot = nullptr);
    // The size a view asks for in widget's place: twice its minimum, one
    // logical inch high with the aspect ratio of widget's screen.
    static QSize preferredSize(const QWidget &widget);

    QObject *surfaceObject() override;
    void makeSurfaceCurrent() override;
    void requestFrame() override;
    GLuint surfaceFramebuffer() const override;
    QWindow *shownWindow() const override;
    QSize pixelSize() const override;
    QScreen *shownOnScreen() const override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QSize minimumSizeFor(const QWidget &widget);
    // Whether the toolkit has tried to make the view's context and failed.
    bool contextFailed() const;
    // Says in the log that the view has no context to draw in.
    static void logMissingContext();
    // A frame is due: asks the toolkit for one.
    void frameDue();

    QtRainAnimation *m_animation;
};
