#include "widgets/QtPushButtonFont.h"

#include "widgets/QtPickerDialogLauncher.h"

#include <QFontDialog>

QtPushButtonFont::QtPushButtonFont(const QFont &font, QWidget *parent)
    : QPushButton(parent)
    , m_fontDialog(nullptr)
{
    setObjectName(QStringLiteral("QtPushButtonFont"));
    setIcon(QIcon(QStringLiteral(":/icon/font.png")));
    m_fontDialog = new QFontDialog(font, this);
    // Space and Return activate the button: the keyboard's way to the dialog.
    QtPickerDialogLauncher::openOnActivation(this, m_fontDialog, [this](bool accepted) { chosen(accepted); });
}

QtPushButtonFont::~QtPushButtonFont()
{
    delete m_fontDialog;
}

void QtPushButtonFont::mousePressEvent(QMouseEvent *event)
{
    // The button shows its pressed state first. Every mouse button opens the
    // dialog.
    QPushButton::mousePressEvent(event);
    QtPickerDialogLauncher::openAfterPress(this, event, m_fontDialog, [this](bool accepted) { chosen(accepted); });
}

void QtPushButtonFont::chosen(bool accepted)
{
    if (!accepted)
        return;
    update();
    emit fontChanged(m_fontDialog->currentFont());
}
