#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where things are inside the settings dialog, measured on a dialog of our
// own with the same toolkit, style and screen as the program under test, so
// that end-to-end tests can work the program's dialog with the pointer.
struct SettingsDialogLayout
{
    QSize size;
    QRect preview;
    QRect checkBoxIndicator;
    QPoint closeButton;
    QPoint aboutButton;
    // The middles of the picture's controls.
    QPoint headColorButton;
    QPoint tailColorButton;
    QPoint speedSlider;
    QPoint restoreDefaultsButton;
    // The colour buttons' dialog, and the middle of its field that takes a
    // colour as text.
    QSize colorDialogSize;
    QPoint colorTextField;

    // An empty size when the dialog did not come on screen.
    static SettingsDialogLayout measure();
};
