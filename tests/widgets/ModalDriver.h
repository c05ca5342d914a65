#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>

// Handles modal dialogs from inside their own event loop, the way a user
// would: while it lives, it looks every few milliseconds for a visible dialog
// and runs a step on it once it is exposed; the step is expected to close it.
class ModalDriver
{
public:
    using Finder = std::function<QWidget *()>;
    using Step = std::function<void(QWidget *)>;

    // Drives whatever modal dialog becomes active.
    explicit ModalDriver(Step step)
        : ModalDriver([] { return QApplication::activeModalWidget(); }, std::move(step))
    {
    }

    ModalDriver(Finder finder, Step step)
        : m_finder(std::move(finder))
        , m_step(std::move(step))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // How many times a dialog was found open and handled.
    int handled() const { return m_handled; }

private:
    void poll()
    {
        // Like a user, wait until the dialog is on the screen.
        QWidget *dialog = m_finder();
        if (!dialog || !dialog->isVisible() || !dialog->windowHandle() || !dialog->windowHandle()->isExposed()
            || m_busy)
            return;
        // A step may itself wait for events; it must not be re-entered.
        m_busy = true;
        ++m_handled;
        m_step(dialog);
        m_busy = false;
    }

    Finder m_finder;
    Step m_step;
    QTimer m_timer;
    int m_handled = 0;
    bool m_busy = false;
};

// One of the standard buttons of a dialog's button box, or null.
inline QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    const auto *box = dialog->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

// Clicks one of the standard buttons of a dialog's button box, as the user
// would. Without such an enabled button it closes the dialog instead, so that
// a failing test ends rather than waits forever, and returns false.
inline bool clickDialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton *button = dialogButton(dialog, which);
    if (!button || !button->isEnabled()) {
        dialog->close();
        return false;
    }
    button->click();
    return true;
}

// Types a file name into a file dialog of the toolkit's own, as the user would.
inline bool typeFileName(QWidget *fileDialog, const QString &name)
{
    auto *edit = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return false;
    edit->setText(name);
    return true;
}
