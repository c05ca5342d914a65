/*
 * Opens a settings dialog, finds its controls by object name and notes where they lie, in
 * coordinates of the dialog itself. The colour dialog is shown and measured by itself afterwards,
 * in its own coordinates. Whatever is missing or does not come on screen ends measure() with an
 * empty layout, so a caller gets either all of the positions or none.
 */
#include "tests/support/SettingsDialogLayout.h"

#include "dialogs/QtDialogSetting.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

namespace {

QPoint middleIn(const QWidget *widget, const QWidget *window)
{
    // mapTo needs window to be an ancestor of widget. The result is relative to window, so a test
    // adds the place of the program's dialog.
    return widget->mapTo(window, widget->rect().center());
}

// The colour dialog's one line of its own (the others are its spin boxes').
const QLineEdit *colorTextOf(const QColorDialog &dialog)
{
    // The text field inside a spin box is a child of that spin box, which is how those are told
    // apart.
    for (const QLineEdit *field : dialog.findChildren<QLineEdit *>()) {
        if (!qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
            return field;
    }
    return nullptr;
}

} // namespace

SettingsDialogLayout SettingsDialogLayout::measure()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    // Positions are read only after this, once the layout has been applied for real.
    if (!QTest::qWaitForWindowExposed(&dialog))
        return {};

    const auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("manualCloseCheckBox"));
    const auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeButton"));
    const auto *about = dialog.findChild<QPushButton *>(QStringLiteral("aboutButton"));
    const QWidget *preview = dialog.findChild<QWidget *>(QStringLiteral("preview"));
    const auto *headColor = dialog.findChild<QPushButton *>(QStringLiteral("headColorButton"));
    const auto *tailColor = dialog.findChild<QPushButton *>(QStringLiteral("tailColorButton"));
    const auto *speed = dialog.findChild<QSlider *>(QStringLiteral("speedSlider"));
    const auto *restoreDefaults = dialog.findChild<QPushButton *>(QStringLiteral("restoreDefaultsButton"));
    // Looked for among the children of the head colour button, so it must have been created along
    // with the settings dialog.
    auto *colorDialog = headColor ? headColor->findChild<QColorDialog *>() : nullptr;
    if (!box || !close || !about || !preview || !headColor || !tailColor || !speed || !restoreDefaults
        || !colorDialog) {
        return {};
    }
    QStyleOptionButton option;
    option.initFrom(box);
    // The style gives only the small square, without the label, relative to the check box; it is
    // moved to the dialog's coordinates below.
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);

    // Shown as the button shows it, on its own.
    colorDialog->show();
    const bool colorDialogShown = QTest::qWaitForWindowExposed(colorDialog);
    const QLineEdit *colorText = colorTextOf(*colorDialog);
    // Measured while it is on screen and before hide(); whether it got there at all is checked
    // afterwards, so that it is hidden in either case.
    const QSize colorDialogSize = colorDialog->size();
    const QPoint colorTextMiddle = colorText ? middleIn(colorText, colorDialog) : QPoint();
    colorDialog->hide();
    if (!colorDialogShown || !colorText)
        return {};

    // Filled by position: the order must follow the members of the struct, as many are of the same
    // type and a swap would still compile.
    return { dialog.size(),
             preview->geometry(),
             indicator.translated(box->mapTo(&dialog, QPoint(0, 0))),
             middleIn(close, &dialog),
             middleIn(about, &dialog),
             middleIn(headColor, &dialog),
             middleIn(tailColor, &dialog),
             middleIn(speed, &dialog),
             middleIn(restoreDefaults, &dialog),
             colorDialogSize,
             colorTextMiddle };
}
