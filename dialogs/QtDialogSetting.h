#pragma once

#include <QDialog>

// The settings dialog.
class QtDialogSetting : public QDialog
{
    Q_OBJECT

public:
    explicit QtDialogSetting(QWidget *parent);
};
