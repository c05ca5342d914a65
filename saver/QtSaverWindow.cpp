#include "saver/QtSaverWindow.h"

#include "app/QtApplication.h"
#include "platform/PlatformWindow.h"
#include "render/QtRainWindow.h"
#include "render/QtSorvex.h"

#include <QPalette>
#include <QResizeEvent>

namespace {

// What the user does over the picture: it is meant for the saver window.
bool isInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

QtSaverWindow::QtSaverWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_picture(nullptr)
    , m_view(nullptr)
    , m_pictureContainer(nullptr)
    , m_showFrameRate(false)
{
    setObjectName(QStringLiteral("QtSaverWindow"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

QtSaverWindow::~QtSaverWindow()
{
    delete m_view;
    // The container deletes the picture with it.
    delete m_pictureContainer;
}

void QtSaverWindow::showPicture()
{
    if (showsPicture())
        return;
    if (!platform::openGLShowsInChildWindows()) {
        showView();
        return;
    }
    m_picture = new QtRainWindow;
    m_picture->setRainSettings(qtApp()->rainSettings());
    m_picture->setShowFrameRate(m_showFrameRate);
    m_picture->setScreenPlace(m_place);
    // The picture is a window of the window system of its own: the pointer
    // over it is its own too, and its input reaches it first.
    m_picture->setCursor(cursor());
    m_picture->installEventFilter(this);
    // No layout: one would hold the window to a minimum size, and a
    // preview's host may be smaller than that.
    m_pictureContainer = QWidget::createWindowContainer(m_picture, this);
    // The keys go to this window, not to the picture.
    m_pictureContainer->setFocusPolicy(Qt::NoFocus);
    m_pictureContainer->setGeometry(rect());
    m_pictureContainer->show();
}

void QtSaverWindow::showView()
{
    m_view = new QtSorvex(this, Qt::WindowFlags());
    m_view->setGeometry(rect());
    m_view->setRainSettings(qtApp()->rainSettings());
    m_view->setScreenPlace(m_place);
    m_view->show();
}

bool QtSaverWindow::showsPicture() const
{
    return m_picture || m_view;
}

QtRainWindow *QtSaverWindow::picture() const
{
    return m_picture;
}

void QtSaverWindow::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
    if (m_picture)
        m_picture->setShowFrameRate(show);
}

void QtSaverWindow::setScreenPlace(const QtScreenPlace &place)
{
    m_place = place;
    if (m_picture)
        m_picture->setScreenPlace(place);
    if (m_view)
        m_view->setScreenPlace(place);
}

bool QtSaverWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The picture lies over all of this window from its top left corner:
    // its positions are this window's.
    if (watched == m_picture && isInput(event)) {
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    // The picture's window lies over this one: black too from the moment it
    // is shown, before its first frame. It is shown after this event.
    if (watched == m_picture && event->type() == QEvent::Show)
        platform::paintBlackBeneath(platform::NativeWindow(m_picture->winId()));
    return QWidget::eventFilter(watched, event);
}

void QtSaverWindow::showEvent(QShowEvent *event)
{
    // Hides what lies behind from the moment the window is shown: black
    // until the first frame, and for good where none is drawn. The window
    // is shown after this event.
    platform::paintBlackBeneath(platform::NativeWindow(winId()));
    QWidget::showEvent(event);
}

void QtSaverWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_pictureContainer)
        m_pictureContainer->setGeometry(rect());
    if (m_view)
        m_view->setGeometry(rect());
}
