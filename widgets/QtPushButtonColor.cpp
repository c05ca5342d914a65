#include "widgets/QtPushButtonColor.h"

#include "widgets/QtPickerDialogLauncher.h"

#include <QColorDialog>
#include <QPainter>

namespace {

// Nine tenths of the width and nine twentieths of the height, centred on the
// integer middle of the button, so the swatch sits within half a pixel of the
// centre whatever the parity of the size.
QRectF swatchRect(const QSize &size)
{
    const qreal width = 0.9 * size.width();
    const qreal height = 0.45 * size.height();
    return QRectF(size.width() / 2 - 0.5 * width, size.height() / 2 - 0.5 * height, width, height);
}

} // namespace

QtPushButtonColor::QtPushButtonColor(const QColor &colour, QWidget *parent)
    : QPushButton(parent)
    , m_colorDialog(nullptr)
    , m_color(colour)
{
    setObjectName(QStringLiteral("QtPushButtonColor"));
    m_colorDialog = new QColorDialog(colour, this);
    // Space and Return activate the button: the keyboard's way to the dialog.
    QtPickerDialogLauncher::openOnActivation(this, m_colorDialog, [this](bool accepted) { chosen(accepted); });
}

QtPushButtonColor::~QtPushButtonColor()
{
    delete m_colorDialog;
}

void QtPushButtonColor::setColor(const QColor &colour)
{
    m_color = colour;
    m_colorDialog->setCurrentColor(colour);
    update();
}

void QtPushButtonColor::setDialogTitle(const QString &title)
{
    m_colorDialog->setWindowTitle(title);
}

void QtPushButtonColor::mousePressEvent(QMouseEvent *event)
{
    // The button shows its pressed state first. Every mouse button opens the
    // dialog.
    QPushButton::mousePressEvent(event);
    QtPickerDialogLauncher::openAfterPress(this, event, m_colorDialog, [this](bool accepted) { chosen(accepted); });
}

void QtPushButtonColor::chosen(bool accepted)
{
    if (accepted) {
        m_color = m_colorDialog->currentColor();
        update();
        emit colorChanged(m_color);
    } else {
        // Cancelled: what the user browsed to was not chosen.
        m_colorDialog->setCurrentColor(m_color);
    }
}

void QtPushButtonColor::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);

    QPainter painter(this);
    painter.setBrush(QBrush(m_color, Qt::SolidPattern));
    painter.setPen(QPen(palette().color(QPalette::WindowText)));
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF swatch = swatchRect(size());
    const qreal radius = 0.25 * swatch.height();
    painter.drawRoundedRect(swatch, radius, radius, Qt::AbsoluteSize);
}
