#pragma once

#include "render/QtScreenPlace.h"

#include <QWidget>

class QtRainWindow;
class QtSorvex;

// A window of the saver: the rain fills it where this machine's OpenGL can
// draw the picture, and it is plain black where it cannot. Either way it is
// a window of the window system like any other and takes input the same; a
// picture made on an OpenGL that cannot draw it could crash the toolkit.
// The rain is a window of its own inside this one (QtRainWindow), drawn
// straight into its surface; what input reaches it is this window's. Where
// OpenGL in a child window may not show, it is the rain view (QtSorvex)
// instead, which the toolkit composes into this window.
class QtSaverWindow : public QWidget
{
    Q_OBJECT

public:
    // Black until showPicture.
    QtSaverWindow(QWidget *parent, Qt::WindowFlags flags);
    ~QtSaverWindow() override;

    // Puts the rain in, covering the window; only once OpenGL is known to
    // draw the picture (QtSorvex::canDraw).
    void showPicture();
    // Whether the rain is in.
    bool showsPicture() const;
    // The rain's window, or null in a black window or where the rain view
    // holds the rain.
    QtRainWindow *picture() const;
    // Whether the rain's window writes its frames a second in a corner, as
    // a daemon's --fps asks; for a picture put in later too.
    void setShowFrameRate(bool show);
    // Where the window stands among the screens (QtSorvex::setScreenPlace);
    // for a picture put in later too.
    void setScreenPlace(const QtScreenPlace &place);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The rain drawn into a buffer that the toolkit composes in.
    void showView();

    QtRainWindow *m_picture;
    QtSorvex *m_view;
    // Holds the picture among this window's widgets; owns it.
    QWidget *m_pictureContainer;
    bool m_showFrameRate;
    QtScreenPlace m_place;
};
