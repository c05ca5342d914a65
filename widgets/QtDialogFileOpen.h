#pragma once

#include <QFileDialog>

// A file dialog that opens exactly one existing file. Its caption and name
// filter are left to whoever opens it.
class QtDialogFileOpen : public QFileDialog
{
    Q_OBJECT

public:
    explicit QtDialogFileOpen(QWidget *parent);

    // The chosen path, once the dialog has been accepted.
    QString selectedFile() const;
};
