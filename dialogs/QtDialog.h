#pragma once

#include <QDialog>

// The common frame of the program's dialogs: a title bar with a title only,
// so that a dialog closes through its own buttons.
class QtDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QtDialog(QWidget *parent);
};
