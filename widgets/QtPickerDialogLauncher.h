#pragma once

#include <QMetaObject>

#include <functional>

class QDialog;
class QMouseEvent;
class QPushButton;

// How the picker buttons open their dialog from a mouse press: the press is
// handled where it lands, and the dialog runs only once it has been
// delivered, because the toolkit goes on using the button and its window
// after the handler (a right press comes back as a context-menu event) and
// the dialog's event loop may delete both.
class QtPickerDialogLauncher
{
    Q_GADGET

public:
    // Accepts the press and queues the dialog; a press while the dialog is
    // open opens nothing more. `accepted` runs only for a dialog the user
    // accepted, and only while the button still exists.
    static void openAfterPress(QPushButton *button, QMouseEvent *event, QDialog *dialog,
                               const std::function<void()> &accepted);
};
