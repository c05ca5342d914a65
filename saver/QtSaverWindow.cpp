#include "saver/QtSaverWindow.h"

#include "app/QtApplication.h"
#include "platform/PlatformWindow.h"
#include "render/QtSorvex.h"

#include <QPalette>
#include <QResizeEvent>

QtSaverWindow::QtSaverWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_view(nullptr)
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
}

void QtSaverWindow::showPicture()
{
    if (m_view)
        return;
    // No layout: one would hold the window to the view's minimum size, and
    // a preview's host may be smaller than that.
    m_view = new QtSorvex(this, Qt::WindowFlags());
    m_view->setGeometry(rect());
    m_view->setRainSettings(qtApp()->rainSettings());
    m_view->setShowFrameRate(m_showFrameRate);
    m_view->setScreenPlace(m_place);
    m_view->show();
}

void QtSaverWindow::setShowFrameRate(bool show)
{
    m_showFrameRate = show;
    if (m_view)
        m_view->setShowFrameRate(show);
}

void QtSaverWindow::setScreenPlace(const QtScreenPlace &place)
{
    m_place = place;
    if (m_view)
        m_view->setScreenPlace(place);
}

QtSorvex *QtSaverWindow::view() const
{
    return m_view;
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
    if (m_view)
        m_view->setGeometry(rect());
}
