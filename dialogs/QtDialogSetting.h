#pragma once

#include "dialogs/QtDialog.h"

class QLabel;

// The settings dialog: a live preview of the rain, the manual-close box, the
// picture's colours, speed, frame rate, how several screens share it and
// background with a way back to the defaults, the recommended tune, About
// and Close. The preview shows each change at once (the whole flight, as
// one view); the settings changed are stored when the dialog closes, and
// what is left when it is destroyed.
class QtDialogSetting : public QtDialog
{
    Q_OBJECT

public:
    explicit QtDialogSetting(QWidget *parent);
    ~QtDialogSetting() override;

protected:
    // Every way of closing (Close, Escape, the window system) stores the
    // settings first. Where the store does not take them, the dialog says
    // so and stays open, once, with the user's values, so that they can be
    // tried again or left knowingly.
    void reject() override;

private:
    void showAbout();

    QLabel *m_saveFailure;
};
