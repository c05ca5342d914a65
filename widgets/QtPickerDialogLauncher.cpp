#include "widgets/QtPickerDialogLauncher.h"

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyleHints>

#include <memory>

QtPickerDialogLauncher::QtPickerDialogLauncher(QDialog *dialog, unsigned long openingPressTime)
    : QObject(nullptr)
    , m_dialog(dialog)
    , m_openingPressTime(openingPressTime)
    , m_inGesture(false)
{
    setObjectName(QStringLiteral("QtPickerDialogLauncher"));
}

void QtPickerDialogLauncher::openAfterPress(QPushButton *button, QMouseEvent *event, QDialog *dialog,
                                            const Finished &finished)
{
    // Handled, whichever button it was: not passed on to the parent.
    event->accept();
    // A press sent past the open dialog's modality opens nothing more.
    if (dialog->isVisible())
        return;
    queueOpening(button, dialog, finished, true, event->timestamp());
}

void QtPickerDialogLauncher::openOnActivation(QPushButton *button, QDialog *dialog, const Finished &finished)
{
    // The click that ends a mouse press comes while the dialog that the
    // press opened is open, or before it opens, and is queued behind it:
    // either way it finds the dialog open and opens nothing more.
    connect(button, &QAbstractButton::clicked, button, [button, dialog, finished] {
        if (!dialog->isVisible())
            queueOpening(button, dialog, finished, false, 0);
    });
}

void QtPickerDialogLauncher::queueOpening(QPushButton *button, QDialog *dialog, const Finished &finished,
                                          bool fromPress, unsigned long pressTime)
{
    // A button deleted before the queued call runs opens nothing.
    QMetaObject::invokeMethod(button, [button, dialog, finished, fromPress, pressTime] {
        // The second press of a double-click, or the click of a press,
        // queued before the dialog opened.
        if (dialog->isVisible())
            return;
        const QPointer<QPushButton> self(button);
        // The release of the press that opens the dialog, should it come
        // to the button after the dialog has closed, is no click.
        button->setDown(false);
        std::unique_ptr<QtPickerDialogLauncher> gestureFilter;
        if (fromPress) {
            gestureFilter.reset(new QtPickerDialogLauncher(dialog, pressTime));
            qApp->installEventFilter(gestureFilter.get());
        }
        const bool accepted = dialog->exec() == QDialog::Accepted;
        gestureFilter.reset();
        if (self)
            finished(accepted);
    }, Qt::QueuedConnection);
}

bool QtPickerDialogLauncher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (!widget || !m_dialog || (widget != m_dialog && !m_dialog->isAncestorOf(widget)))
        return false;
    return belongsToOpeningGesture(static_cast<const QMouseEvent *>(event));
}

// A press within a double-click's time of the one that opened the dialog
// is part of the same gesture, and so is everything up to its release.
bool QtPickerDialogLauncher::belongsToOpeningGesture(const QMouseEvent *event)
{
    const ulong doubleClickTime = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool pressed = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (pressed && event->timestamp() - m_openingPressTime < doubleClickTime)
        m_inGesture = true;
    const bool swallowed = m_inGesture;
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        m_inGesture = false;
    return swallowed;
}
