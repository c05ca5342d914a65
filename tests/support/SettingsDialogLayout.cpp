#include "tests/support/SettingsDialogLayout.h"

#include "dialogs/QtDialogSetting.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

SettingsDialogLayout SettingsDialogLayout::measure()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return {};

    const auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("manualCloseCheckBox"));
    const auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    const auto *about = dialog.findChild<QPushButton *>(QStringLiteral("aboutButton"));
    const QWidget *preview = dialog.findChild<QWidget *>(QStringLiteral("preview"));
    if (!box || !close || !about || !preview)
        return {};
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);

    return { dialog.size(), preview->geometry(), indicator.translated(box->mapTo(&dialog, QPoint(0, 0))),
             close->mapTo(&dialog, close->rect().center()), about->mapTo(&dialog, about->rect().center()) };
}
