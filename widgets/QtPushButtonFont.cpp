#include "widgets/QtPushButtonFont.h"

#include <QFontDialog>
#include <QMouseEvent>
#include <QPointer>

QtPushButtonFont::QtPushButtonFont(const QFont &font, QWidget *parent)
    : QPushButton(parent)
    , m_fontDialog(nullptr)
{
    setObjectName(QStringLiteral("QtPushButtonFont"));
    setIcon(QIcon(QStringLiteral(":/icon/font.png")));
    m_fontDialog = new QFontDialog(font, this);
}

QtPushButtonFont::~QtPushButtonFont()
{
    delete m_fontDialog;
}

void QtPushButtonFont::mousePressEvent(QMouseEvent *event)
{
    // The button shows its pressed state first. Every mouse button opens the
    // dialog; the keyboard and click() do not.
    QPushButton::mousePressEvent(event);
    // Handled, whichever button it was: not passed on to the parent.
    event->accept();
    // A press sent past the open dialog's modality opens nothing more.
    if (m_fontDialog->isVisible())
        return;
    // The dialog runs once the press has been delivered: the toolkit goes on
    // using the button and its window after this handler (a right press
    // comes back as a context-menu event), and the dialog's event loop may
    // delete both. A button deleted before then opens nothing.
    QMetaObject::invokeMethod(this, [this] { chooseFont(); }, Qt::QueuedConnection);
}

void QtPushButtonFont::chooseFont()
{
    // The second press of a double-click, queued before the dialog opened.
    if (m_fontDialog->isVisible())
        return;
    const QPointer<QtPushButtonFont> self(this);
    const bool accepted = m_fontDialog->exec() == QDialog::Accepted;
    if (!self || !accepted)
        return;
    update();
    emit fontChanged(m_fontDialog->currentFont());
}
