#pragma once

#include <QColor>
#include <QPushButton>

class QColorDialog;

// A push button that shows a colour as a rounded swatch on its face and lets
// the user pick another one with a colour dialog, opened by any mouse press
// and by the keyboard (Space, or Return where the button takes it).
class QtPushButtonColor : public QPushButton
{
    Q_OBJECT

public:
    QtPushButtonColor(const QColor &colour, QWidget *parent);
    ~QtPushButtonColor() override;

    // Shows another colour, as when an owner puts its default back; says
    // nothing through colorChanged, which tells of the user's choices.
    void setColor(const QColor &colour);
    // The title of the colour dialog, which says what the colour is for.
    void setDialogTitle(const QString &title);

signals:
    void colorChanged(const QColor &_cPushButtonColor);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chosen(bool accepted);

    QColorDialog *m_colorDialog;
    // The colour last accepted (or set): the swatch shows it, and a
    // cancelled dialog opens again with it.
    QColor m_color;
};
