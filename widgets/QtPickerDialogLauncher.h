#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QMouseEvent;
class QPushButton;

// How the picker buttons open their dialog from a mouse press: the press is
// handled where it lands, and the dialog runs only once it has been
// delivered, because the toolkit goes on using the button and its window
// after the handler (a right press comes back as a context-menu event) and
// the dialog's event loop may delete both. While the dialog runs, the rest
// of the gesture that opened it (the second press of a double-click, which
// lands in the dialog when it opens under the pointer) acts in it on nothing.
class QtPickerDialogLauncher : public QObject
{
    Q_OBJECT

public:
    // Accepts the press and queues the dialog; a press while the dialog is
    // open opens nothing more. `accepted` runs only for a dialog the user
    // accepted, and only while the button still exists.
    static void openAfterPress(QPushButton *button, QMouseEvent *event, QDialog *dialog,
                               const std::function<void()> &accepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QtPickerDialogLauncher(QDialog *dialog, unsigned long openingPressTime);
    bool belongsToOpeningGesture(const QMouseEvent *event);

    // The dialog may go with its owner while it runs.
    QPointer<QDialog> m_dialog;
    unsigned long m_openingPressTime;
    bool m_inGesture;
};
