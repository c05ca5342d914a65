#include "saver/MainWindow.h"

#include "app/QtApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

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

MainWindow::MainWindow(QWidget *parent, bool withPicture)
    : QtSaverWindow(parent, Qt::WindowStaysOnTopHint)
    , m_mouseMoveCount(0)
{
    setObjectName(QStringLiteral("MainWindow"));
    setCursor(QCursor(Qt::BlankCursor));
    setMouseTracking(true);
    if (withPicture)
        showPicture();
}

QVector<QSharedPointer<MainWindow>> MainWindow::coverScreens(bool withPicture)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVector<QRect> geometries;
    for (const QScreen *screen : screens)
        geometries += screen->geometry();
    QVector<QSharedPointer<MainWindow>> windows(screens.size());
    // All windows are placed before any is shown, so that each goes
    // full-screen on the screen that holds its position.
    for (int i = 0; i < screens.size(); ++i) {
        windows[i].reset(new MainWindow(nullptr, withPicture));
        // The Screens setting decides what each screen makes of its place.
        windows.at(i)->setScreenPlace(QtScreenPlace::among(geometries, i));
        windows.at(i)->move(screenCentre(screens.at(i)->geometry()));
    }
    for (int i = 0; i < windows.size(); ++i) {
        // Where no window manager runs (X11), nothing acts on the full-screen
        // state: the window covers its screen by itself from the start.
        windows.at(i)->setGeometry(screens.at(i)->geometry());
        windows.at(i)->showFullScreen();
    }
    return windows;
}

std::unique_ptr<platform::FocusLoss> MainWindow::endOnFocusLoss(const QVector<QSharedPointer<MainWindow>> &windows)
{
    std::vector<platform::NativeWindow> handles;
    for (const QSharedPointer<MainWindow> &window : windows)
        handles.push_back(platform::NativeWindow(window->winId()));
    return std::unique_ptr<platform::FocusLoss>(new platform::FocusLoss(handles, quitUnlessManualClose));
}

QPoint MainWindow::screenCentre(const QRect &screenGeometry)
{
    // The sums are formed in 64 bits; QRect keeps its right and bottom edges,
    // so no size is computed in int either.
    const qint64 x = (qint64(screenGeometry.left()) + screenGeometry.right()) / 2;
    const qint64 y = (qint64(screenGeometry.top()) + screenGeometry.bottom()) / 2;
    return QPoint(int(x), int(y));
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
