#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include "render/QtRainSettings.h"
#include "render/QtScreenPlace.h"

class QElapsedTimer;
class QLabel;
class QtAnimationTimer;
class QtRainRenderer;
class QtRenderScale;

// The rain view: a screen-filling square drawn at the chosen frame rate (forty
// times a second unless the user chose otherwise) with the digital-rain
// fragment shader, fed the view size, the elapsed time and the user's colours,
// speed and background picture.
// Where the machine cannot draw its full size that often, it draws fewer
// pixels and stretches them over the view (QtRenderScale decides, from the
// round over every view of the process that animates). A view that cannot be
// seen (covered, hidden, or on a display that sleeps) draws nothing.
class QtSorvex : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    QtSorvex(QWidget *parent, Qt::WindowFlags flags);
    ~QtSorvex() override;

    // iTime for a clock that shows elapsedMilliseconds. A float of seconds
    // resolves a millisecond only for a few hours, so the time starts over
    // after a whole number of the camera's walks.
    static float shaderTime(qint64 elapsedMilliseconds);

    // The colours, speed, frame rate and background picture; the next frame
    // shows them.
    void setRainSettings(const QtRainSettings &settings);
    QtRainSettings rainSettings() const;

    // Where the view stands among the screens of the desktop, for the
    // Screens setting: across it shows its part of the desktop's one
    // picture, apart its own stretch of the walk. A view given none (the
    // preview, the dialog's picture) shows the whole flight whatever the
    // setting.
    void setScreenPlace(const QtScreenPlace &place);
    QtScreenPlace screenPlace() const;

    // Milliseconds on the clock that the views of the process share: it
    // starts when the first of them is ready (and again when a view is
    // ready while no other is). Across, the views of separate processes
    // (one a screen) meet on it: it then counts from the system's wall
    // clock, which they all read alike.
    static qint64 flightMilliseconds(bool fromWallClock);

    // Milliseconds between the frames a view asks for at frameRate frames a
    // second (QtRainSettings::displayRate: refreshRate's, where the screen
    // says it), rounded up so that the view never asks for more.
    static int frameInterval(int frameRate, double refreshRate);

    // What asks for the view's frames, for tests that count its ticks.
    QtAnimationTimer *animationTimer() const;

    // Whether the frames shown a second are written in the lower left
    // corner, as screensaver daemons' --fps asks.
    void setShowFrameRate(bool show);
    bool showsFrameRate() const;

    // Whether a view can draw here at all: an OpenGL context can be made
    // and has shaders. Only asks: where it cannot, whyNot says why in one
    // line, for the caller's log. The toolkit draws a window that holds a
    // view through OpenGL, so without it such a window shows none of its
    // widgets.
    static bool canDraw(QString *whyNot = nullptr);
    // The size a view asks for in widget's place: twice its minimum, one
    // logical inch high with the aspect ratio of widget's screen.
    static QSize preferredSize(const QWidget &widget);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static QSize minimumSizeFor(const QWidget &widget);
    // Whether the toolkit has tried to make the view's context and failed.
    bool contextFailed() const;
    // Says in the log that the view has no context to draw in.
    static void logMissingContext();
    // Tells the scale how long the frame just shown took.
    void frameShown();
    // Counts the frame just shown for the frame rate's label.
    void countFrameShown();
    // Keeps the frame rate's label in the lower left corner.
    void placeFrameRate();
    // A frame is due: asks the toolkit for one.
    void frameDue();
    // A view that cannot be seen draws nothing; seen again, it draws anew.
    void seenChanged(bool seen);
    // Asks for frames at the chosen rate while the view is shown and can
    // be seen.
    void startAnimation();
    // No frame is asked for until the view is shown again.
    void stopAnimation();
    // Its frames no longer take the machine's time from the other views.
    void leaveRound();
    // Milliseconds between frames at the chosen rate on the view's screen.
    int chosenInterval() const;
    // The part of the picture and the scale the settings and place ask for.
    void applyScreenPlace();
    // iTime of the frame drawn now.
    float frameTime() const;
    // The view is ready, or gone, for the clock the views share.
    void joinClock();
    void leaveClock();

    QElapsedTimer *m_clock;
    QtRainRenderer *m_rain;
    QtRenderScale *m_scale;
    QtScreenPlace m_place;
    // iTime of the frame being drawn, for the frame log.
    float m_frameTime;
    // On the clock, when the frame being drawn began; -1 when none is.
    qint64 m_frameStarted;
    // Whether every frame shown is written to the standard error.
    bool m_logFrames;
    QtAnimationTimer *m_animation;
    // Whether frames are asked for while the view can be seen.
    bool m_animating;
    // As the animation timer last said.
    bool m_seen;
    // The shader program could not be built: the view stays black.
    bool m_buildFailed;
    // The frames a second, while they are shown; null otherwise.
    QLabel *m_frameRateLabel;
    // Frames shown since the label last changed, and when it did (clock ms).
    int m_framesCounted;
    qint64 m_countStarted;
};
