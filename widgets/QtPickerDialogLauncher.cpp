#include "widgets/QtPickerDialogLauncher.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

void QtPickerDialogLauncher::openAfterPress(QPushButton *button, QMouseEvent *event, QDialog *dialog,
                                            const std::function<void()> &accepted)
{
    // Handled, whichever button it was: not passed on to the parent.
    event->accept();
    // A press sent past the open dialog's modality opens nothing more.
    if (dialog->isVisible())
        return;
    // A button deleted before the queued call runs opens nothing.
    QMetaObject::invokeMethod(button, [button, dialog, accepted] {
        // The second press of a double-click, queued before the dialog opened.
        if (dialog->isVisible())
            return;
        const QPointer<QPushButton> self(button);
        const bool wasAccepted = dialog->exec() == QDialog::Accepted;
        if (self && wasAccepted)
            accepted();
    }, Qt::QueuedConnection);
}
