/*
 * Sets the window flags and a default object name that derived constructors replace.
 */
#include "dialogs/QtDialog.h"

QtDialog::QtDialog(QWidget *parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("QtDialog"));
}
