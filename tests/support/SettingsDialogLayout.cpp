#include "tests/support/SettingsDialogLayout.h"

#include "dialogs/QtDialogSetting.h"
#include "render/QtSorvex.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <algorithm>

SettingsDialogLayout SettingsDialogLayout::measure()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return {};

    const QCheckBox *box = dialog.findChild<QCheckBox *>();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QDialogButtonBox *buttonBox = dialog.findChild<QDialogButtonBox *>();
    const QPushButton *close = buttonBox->button(QDialogButtonBox::Close);
    const QList<QPushButton *> buttons = buttonBox->findChildren<QPushButton *>();
    const auto about = std::find_if(buttons.cbegin(), buttons.cend(), [](const QPushButton *button) {
        return button->text() == QLatin1String("About...");
    });
    if (about == buttons.cend())
        return {};

    return { dialog.size(), dialog.findChild<QtSorvex *>()->geometry(),
             indicator.translated(box->mapTo(&dialog, QPoint(0, 0))),
             close->mapTo(&dialog, close->rect().center()), (*about)->mapTo(&dialog, (*about)->rect().center()) };
}
