#pragma once

#include <QPushButton>

class QFontDialog;

// A push button with a font icon that lets the user pick a font with a font
// dialog opened by any mouse press and by the keyboard (Space, or Return
// where the button takes it).
class QtPushButtonFont : public QPushButton
{
    Q_OBJECT

public:
    QtPushButtonFont(const QFont &font, QWidget *parent);
    ~QtPushButtonFont() override;

signals:
    void fontChanged(const QFont &_cPushButtonFont);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void chosen(bool accepted);

    QFontDialog *m_fontDialog;
};
