#pragma once

#include "dialogs/QtDialog.h"

// The settings dialog: a live preview of the rain, the manual-close box, the
// picture's colours, speed, frame rate and background with a way back to the
// defaults, the recommended tune, About and Close. The preview shows each
// change at once; the settings are stored when the dialog is destroyed.
class QtDialogSetting : public QtDialog
{
    Q_OBJECT

public:
    explicit QtDialogSetting(QWidget *parent);
    ~QtDialogSetting() override;

private:
    void showAbout();
};
