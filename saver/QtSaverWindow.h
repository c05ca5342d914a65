#pragma once

#include "render/QtScreenPlace.h"

#include <QWidget>

class QtSorvex;

// A window of the saver: the rain view fills it where this machine's OpenGL
// can draw the picture, and it is plain black where it cannot. Either way it
// is a window of the window system like any other and takes input the same;
// a view made on an OpenGL that cannot draw it could crash the toolkit when
// it composes the window.
class QtSaverWindow : public QWidget
{
    Q_OBJECT

public:
    // Black until showPicture.
    QtSaverWindow(QWidget *parent, Qt::WindowFlags flags);
    ~QtSaverWindow() override;

    // Puts the rain view in, covering the window; only once OpenGL is known
    // to draw the picture (QtSorvex::canDraw).
    void showPicture();
    // The rain view, or null in a black window.
    QtSorvex *view() const;
    // Whether the view writes its frames a second in a corner, as a
    // daemon's --fps asks; for a view put in later too.
    void setShowFrameRate(bool show);
    // Where the window stands among the screens (QtSorvex::setScreenPlace);
    // for a view put in later too.
    void setScreenPlace(const QtScreenPlace &place);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QtSorvex *m_view;
    bool m_showFrameRate;
    QtScreenPlace m_place;
};
