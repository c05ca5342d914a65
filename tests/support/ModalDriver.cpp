#include "tests/support/ModalDriver.h"

#include "tests/support/TimeLimit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

ModalDriver::ModalDriver(Step step)
    : ModalDriver([] { return QApplication::activeModalWidget(); }, std::move(step))
{
}

ModalDriver::ModalDriver(Finder finder, Step step)
    : m_finder(std::move(finder))
    , m_step(std::move(step))
{
    setObjectName(QStringLiteral("ModalDriver"));
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

int ModalDriver::handled() const
{
    return m_handled;
}

bool ModalDriver::eventFilter(QObject *watched, QEvent *event)
{
    // Shown again, the same dialog is another one for the user.
    if (watched == m_done && event->type() == QEvent::Hide) {
        m_done->removeEventFilter(this);
        m_done = nullptr;
    }
    return false;
}

void ModalDriver::poll()
{
    if (m_busy)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal != m_modal) {
        m_modal = modal;
        m_open.start();
    } else if (modal && m_open.hasExpired(TimeLimit::window())) {
        const QByteArray message = QByteArray("a modal ") + modal->metaObject()->className()
            + " stayed open longer than the test allows; closed it";
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        modal->close();
        return;
    }
    // Like a user, wait until the dialog is on the screen.
    QWidget *dialog = m_finder();
    if (!dialog || dialog == m_done || !dialog->isVisible() || !dialog->windowHandle()
        || !dialog->windowHandle()->isExposed())
        return;
    // A dialog that its step closes later, or that goes with its owner
    // later, stays on the screen a while: it is handled once all the same.
    if (m_done)
        m_done->removeEventFilter(this);
    m_done = dialog;
    dialog->installEventFilter(this);
    // A step may itself wait for events; it must not be re-entered.
    m_busy = true;
    ++m_handled;
    m_step(dialog);
    m_busy = false;
}

QPushButton *dialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    const auto *box = dialog->findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

bool clickDialogButton(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    QPushButton *button = dialogButton(dialog, which);
    if (!button || !button->isEnabled()) {
        dialog->close();
        return false;
    }
    button->click();
    return true;
}

bool typeFileName(QWidget *fileDialog, const QString &name)
{
    auto *edit = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return false;
    edit->setText(name);
    return true;
}
