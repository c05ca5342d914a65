#pragma once

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Handles modal dialogs from inside their own event loop, the way a user
// would: while it lives, it looks every few milliseconds for a visible dialog
// and runs a step on it once it is exposed, once each time the dialog is
// shown; the step is expected to close it, at once or later. A modal dialog
// left open longer than TimeLimit::window() without a step having run fails
// the test and is closed, so that its event loop ends.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    using Finder = std::function<QWidget *()>;
    using Step = std::function<void(QWidget *)>;

    // Drives whatever modal dialog becomes active.
    explicit ModalDriver(Step step);
    ModalDriver(Finder finder, Step step);

    // How many showings of a dialog were handled.
    int handled() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();

    Finder m_finder;
    Step m_step;
    QTimer m_timer;
    // The modal dialog last seen and how long it has been open.
    QPointer<QWidget> m_modal;
    QElapsedTimer m_open;
    // The dialog whose current showing has been handled, until it hides.
    QPointer<QWidget> m_done;
    int m_handled = 0;
    bool m_busy = false;
};

// One of the standard buttons of a dialog's button box, or null.
QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which);

// Clicks one of the standard buttons of a dialog's button box, as the user
// would. Without such an enabled button it closes the dialog instead, so that
// a failing test ends rather than waits forever, and returns false.
bool clickDialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which);

// Types a file name into a file dialog of the toolkit's own, as the user would.
bool typeFileName(QWidget *fileDialog, const QString &name);
