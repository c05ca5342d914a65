#pragma once

#include <QObject>
#include <QOpenGLContext>
#include <QSize>

class QScreen;
class QWindow;

// What the rain draws into: an OpenGL widget (the dialog's live picture) or
// a window of its own (the saver's screens). The renderer, its square and
// the animation timer reach the surface only through this.
class QtRainSurface
{
    Q_GADGET

public:
    virtual ~QtRainSurface();

    // The object that owns what draws into the surface, and that is shown
    // and hidden with it.
    virtual QObject *surfaceObject() = 0;
    // Makes the surface's context current; does nothing while it has none.
    virtual void makeSurfaceCurrent() = 0;
    // Asks the toolkit for a frame.
    virtual void requestFrame() = 0;
    // The framebuffer that frames are drawn into, with the context current.
    virtual GLuint surfaceFramebuffer() const = 0;
    // The top-level window of the window system that shows the surface;
    // null until it exists.
    virtual QWindow *shownWindow() const = 0;
    // The size of the frames, in device pixels.
    virtual QSize pixelSize() const = 0;
    // The screen the surface is shown on; null where there is none.
    virtual QScreen *shownOnScreen() const = 0;
};
