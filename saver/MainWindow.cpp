#include "saver/MainWindow.h"

#include "app/QtApplication.h"

#include <QCursor>
#include <QKeyEvent>

namespace {

// The pointer may twitch a little by itself (a desk bump, a settling
// mouse); only movement that goes on ends the saver.
constexpr int tolerableMouseMoves = 10;

void quitUnlessManualClose()
{
    if (!qtApp()->manualClose())
        QCoreApplication::quit();
}

// Alt+F4 is a window manager's binding. A manager that binds it takes the
// key before it reaches the saver; one that reaches it found no one acting
// on it (no window manager, or one without the binding), and with manual
// close on nothing else would end the saver.
bool closeRequestForUs(const QKeyEvent *event)
{
    return event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier;
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QtSorvex(parent, Qt::WindowStaysOnTopHint)
    , m_mouseMoveCount(0)
{
    setObjectName(QStringLiteral("MainWindow"));
    setCursor(QCursor(Qt::BlankCursor));
    setMouseTracking(true);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    quitUnlessManualClose();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    ++m_mouseMoveCount;
    if (m_mouseMoveCount > tolerableMouseMoves)
        quitUnlessManualClose();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    if (qtApp()->manualClose() && closeRequestForUs(event))
        close();
    quitUnlessManualClose();
}
