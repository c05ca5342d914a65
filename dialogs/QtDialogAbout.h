#pragma once

#include "dialogs/QtDialog.h"

#include <QLocale>

// Credits, the build date and facts about the machine, probed afresh by every
// dialog. Modal; its opener runs and deletes it.
class QtDialogAbout : public QtDialog
{
    Q_OBJECT

public:
    explicit QtDialogAbout(QWidget *parent);

private:
    // The default locale when the dialog was made; it formats the build date
    // and the processor count.
    QLocale m_locale;
};
