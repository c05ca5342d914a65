#pragma once

#include <QPushButton>

class QColorDialog;

// A push button that shows a colour as a rounded swatch on its face and lets
// the user pick another one with a colour dialog opened by any mouse press.
class QtPushButtonColor : public QPushButton
{
    Q_OBJECT

public:
    QtPushButtonColor(const QColor &colour, QWidget *parent);
    ~QtPushButtonColor() override;

    // Shows another colour, as when an owner puts its default back; says
    // nothing through colorChanged, which tells of the user's choices.
    void setColor(const QColor &colour);

signals:
    void colorChanged(const QColor &_cPushButtonColor);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColorDialog *m_colorDialog;
};
