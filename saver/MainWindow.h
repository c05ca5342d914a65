#pragma once

#include "render/QtSorvex.h"

#include <QSharedPointer>
#include <QVector>

// The full-screen saver window of one screen. Any key, any mouse button and
// sustained mouse movement end the saver, unless the user has chosen to close
// it only through the window system.
class MainWindow : public QtSorvex
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent);

    // One window for every screen, in the toolkit's order of the screens,
    // each shown full-screen on its own screen; none where there is no screen.
    static QVector<QSharedPointer<MainWindow>> coverScreens();
    // Where a full-screen window is first moved so that it lands on its screen.
    static QPoint screenCentre(const QRect &screenGeometry);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_mouseMoveCount;
};
