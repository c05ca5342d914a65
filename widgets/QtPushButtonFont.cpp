#include "widgets/QtPushButtonFont.h"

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
    // The button shows its pressed state while the dialog is open. Every
    // mouse button opens it; the keyboard and click() do not.
    QPushButton::mousePressEvent(event);
    if (m_fontDialog->exec()) {
        update();
        emit fontChanged(m_fontDialog->currentFont());
    }
}
