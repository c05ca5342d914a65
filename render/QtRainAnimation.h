#pragma once

#include <QObject>
#include <QOpenGLFunctions>
#include <QString>

#include "render/QtRainSettings.h"
#include "render/QtScreenPlace.h"

class QElapsedTimer;
class QtAnimationTimer;
class QtRainRenderer;
class QtRainSurface;
class QtRenderScale;

// The rain animated in a surface, whatever the surface is (the dialog's
// widget, a saver window's own): the clock the views of the process share,
// the frame budget and its round (QtRenderScale), the settings and the place
// among the screens, the frame rate counted and the frame log, and the
// frames asked for at the chosen rate while the surface can be seen.
// The surface calls it from its own OpenGL steps and show and hide.
class QtRainAnimation : public QObject, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit QtRainAnimation(QtRainSurface *surface);
    ~QtRainAnimation() override;

    // iTime for a clock that shows elapsedMilliseconds. A float of seconds
    // resolves a millisecond only for a few hours, so the time starts over
    // after a whole number of the camera's walks.
    static float shaderTime(qint64 elapsedMilliseconds);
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

    // The colours, speed, frame rate and background picture; the next frame
    // shows them.
    void setRainSettings(const QtRainSettings &settings);
    QtRainSettings rainSettings() const;
    // Where the surface stands among the screens of the desktop, for the
    // Screens setting (QtSorvex::setScreenPlace).
    void setScreenPlace(const QtScreenPlace &place);
    QtScreenPlace screenPlace() const;

    // What asks for the frames, for tests that count its ticks.
    QtAnimationTimer *animationTimer() const;

    // Whether the frames shown a second are counted, for a surface that
    // writes them over the picture.
    void setCountsFrameRate(bool counts);
    bool countsFrameRate() const;
    // "12.50 fps" once a second has been counted, "-- fps" before.
    QString frameRateText() const;

    // With the surface's context current, from its OpenGL steps: ready,
    // resized to pixels, and drawing a frame (black where the program
    // could not be built).
    void initialize();
    void resize(const QSize &pixels);
    void paint();
    // The surface's framebuffer was made anew, with the context current:
    // the rain needs no depth or stencil buffer in it (QtRainRenderer).
    void framebufferRecreated();
    // The frame drawn last is on the screen now: what it cost goes to the
    // frame budget, and to the log where KELVANE_FRAME_LOG asks for it.
    void frameShown();

    // Asks for frames at the chosen rate from now on, while the surface can
    // be seen; none while the program could not be built.
    void start();
    // No frame is asked for until started again. The clock runs on, so the
    // picture is where the time says when the surface shows again.
    void stop();
    // Whether the window system says that the surface can be seen: a frame
    // that cannot be is not drawn.
    bool isSeen() const;

signals:
    // A frame is due at the chosen rate; the surface asks the toolkit for
    // one where it can draw.
    void frameDue();

private:
    // A surface that cannot be seen draws nothing; seen again, it draws anew.
    void seenChanged(bool seen);
    // Its frames no longer take the machine's time from the other views.
    void leaveRound();
    // Milliseconds between frames at the chosen rate on the surface's screen.
    int chosenInterval() const;
    // The part of the picture and the scale the settings and place ask for.
    void applyScreenPlace();
    // iTime of the frame drawn now.
    float frameTime() const;
    // Counts the frame just shown for the frame rate.
    void countFrameShown();
    // The surface is ready, or gone, for the clock the views share.
    void joinClock();
    void leaveClock();

    QtRainSurface *m_surface;
    QElapsedTimer *m_clock;
    QtRainRenderer *m_rain;
    QtRenderScale *m_scale;
    QtAnimationTimer *m_animation;
    QtScreenPlace m_place;
    // iTime of the frame being drawn, for the frame log.
    float m_frameTime;
    // On the clock, when the frame being drawn began; -1 when none is.
    qint64 m_frameStarted;
    // Whether every frame shown is written to the standard error.
    bool m_logFrames;
    // Whether frames are asked for while the surface can be seen.
    bool m_animating;
    // As the animation timer last said.
    bool m_seen;
    // The shader program could not be built: the surface stays black.
    bool m_buildFailed;
    // Whether frames shown are counted; the count since the text last
    // changed, and when it did (clock ms, -1 before the first frame).
    bool m_countsFrameRate;
    int m_framesCounted;
    qint64 m_countStarted;
    QString m_frameRateText;
};
