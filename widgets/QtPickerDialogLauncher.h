#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QMouseEvent;
class QPushButton;

// How the picker buttons open their dialog: from a mouse press, the press
// is handled where it lands, and the dialog runs only once it has been
// delivered, because the toolkit goes on using the button and its window
// after the handler (a right press comes back as a context-menu event) and
// the dialog's event loop may delete both. While the dialog runs, the rest
// of the gesture that opened it (the second press of a double-click, which
// lands in the dialog when it opens under the pointer) acts in it on nothing.
// From the keyboard (Space, Return), the button's activation opens it the
// same way, once the key has been delivered.
class QtPickerDialogLauncher : public QObject
{
    Q_OBJECT

public:
    // Runs once the dialog has closed, with whether the user accepted it,
    // and only while the button still exists.
    using Finished = std::function<void(bool accepted)>;

    // Accepts the press and queues the dialog; a press while the dialog is
    // open opens nothing more.
    static void openAfterPress(QPushButton *button, QMouseEvent *event, QDialog *dialog, const Finished &finished);
    // Every activation of the button (QAbstractButton::clicked) that no
    // mouse press has already answered opens the dialog.
    static void openOnActivation(QPushButton *button, QDialog *dialog, const Finished &finished);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QtPickerDialogLauncher(QDialog *dialog, unsigned long openingPressTime);
    static void queueOpening(QPushButton *button, QDialog *dialog, const Finished &finished, bool fromPress,
                             unsigned long pressTime);
    bool belongsToOpeningGesture(const QMouseEvent *event);

    // The dialog may go with its owner while it runs.
    QPointer<QDialog> m_dialog;
    unsigned long m_openingPressTime;
    bool m_inGesture;
};
