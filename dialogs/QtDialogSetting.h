#pragma once

#include "dialogs/QtDialog.h"

// The settings dialog: a live preview of the rain, the manual-close box, the
// recommended tune, About and Close. Stores the flag when it is destroyed.
class QtDialogSetting : public QtDialog
{
    Q_OBJECT

public:
    explicit QtDialogSetting(QWidget *parent);
    ~QtDialogSetting() override;

private:
    void showAbout();
};
