#include "dialogs/QtDialogSetting.h"

QtDialogSetting::QtDialogSetting(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QtDialogSetting"));
}
