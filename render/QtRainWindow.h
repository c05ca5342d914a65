#pragma once

#include <QOpenGLWindow>

#include "render/QtRainSettings.h"
#include "render/QtRainSurface.h"
#include "render/QtScreenPlace.h"

class QtAnimationTimer;
class QtRainAnimation;

// The rain drawn straight into a window's own surface, for the saver's
// screens: the reduced picture is stretched into the window's back buffer in
// one pass (or drawn there at full size), with nothing composed after it.
// QtRainAnimation does the work, as for the dialog's widget. It takes no
// input of its own: the saver window that holds it (through
// QWidget::createWindowContainer) takes what reaches it.
class QtRainWindow : public QOpenGLWindow, public QtRainSurface
{
    Q_OBJECT

public:
    explicit QtRainWindow(QWindow *parent = nullptr);
    ~QtRainWindow() override;

    // The colours, speed, frame rate and background picture; the next frame
    // shows them.
    void setRainSettings(const QtRainSettings &settings);
    QtRainSettings rainSettings() const;
    // Where the window stands among the screens (QtSorvex::setScreenPlace).
    void setScreenPlace(const QtScreenPlace &place);
    QtScreenPlace screenPlace() const;
    // What asks for the frames, for tests that count its ticks.
    QtAnimationTimer *animationTimer() const;

    // Whether the frames shown a second are written over the picture in the
    // lower left corner, as screensaver daemons' --fps asks.
    void setShowFrameRate(bool show);
    bool showsFrameRate() const;
    // What is written there: "-- fps" until a second has been counted.
    QString frameRateText() const;
    // Where the last frame has it, in the window's coordinates; empty where
    // none has.
    QRect frameRateRect() const;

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
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintFrameRate();

    QtRainAnimation *m_animation;
    QRect m_frameRateRect;
    // No context could be made: nothing is drawn.
    bool m_contextFailed;
};
