#include "saver/MainWindow.h"

MainWindow::MainWindow(QWidget *parent)
    : QtSorvex(parent, Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MainWindow"));
}
