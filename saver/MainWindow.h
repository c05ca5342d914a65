#pragma once

#include "platform/PlatformFocus.h"
#include "saver/QtSaverWindow.h"

#include <QSharedPointer>
#include <QVector>

#include <memory>

// The full-screen saver window of one screen: the rain, or black where the
// machine cannot draw it. Any key, any mouse button and sustained mouse
// movement end the saver, unless the user has chosen to close it only
// through the window system.
class MainWindow : public QtSaverWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent, bool withPicture = true);

    // One window for every screen, in the toolkit's order of the screens,
    // each shown full-screen on its own screen and told its place among
    // them; none where there is no screen.
    static QVector<QSharedPointer<MainWindow>> coverScreens(bool withPicture);
    // Ends the saver, as its input does, once another program takes the
    // focus from the windows: it would get the keys meant to end the saver.
    static std::unique_ptr<platform::FocusLoss> endOnFocusLoss(const QVector<QSharedPointer<MainWindow>> &windows);
    // Where a full-screen window is first moved so that it lands on its screen.
    static QPoint screenCentre(const QRect &screenGeometry);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_mouseMoveCount;
};
