#include "widgets/QtDialogFileOpen.h"

QtDialogFileOpen::QtDialogFileOpen(QWidget *parent)
    : QFileDialog(parent, QString(), QString(), QString())
{
    setObjectName(QStringLiteral("QtDialogFileOpen"));
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
}

QString QtDialogFileOpen::selectedFile() const
{
    // Empty, rather than undefined, if asked before anything was chosen.
    return selectedFiles().value(0);
}
