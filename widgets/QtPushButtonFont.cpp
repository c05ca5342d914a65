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
    QtPickerDialogLauncher::openAfterPress(this, event, m_fontDialog, [this] {
        update();
        emit fontChanged(m_fontDialog->currentFont());
    });
}
