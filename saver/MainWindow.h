#pragma once

#include "render/QtSorvex.h"

// The full-screen saver window of one screen. Any key, any mouse button and
// sustained mouse movement end the saver, unless the user has chosen to close
// it only through the window system.
class MainWindow : public QtSorvex
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_mouseMoveCount;
};
