// Prints where the settings dialog's controls are, measured on a dialog of
// its own under Wine with the Windows style, so that the end-to-end test can
// work them in the program's dialog, one "NAME X Y" a line (client
// coordinates; sizes as WIDTH HEIGHT): the dialog's size, the check box, the
// Close button, the preview's corner and size, the colour buttons, the speed
// slider, Restore defaults, and the colour dialog's size and colour field.
#include "app/QtApplication.h"
#include "tests/support/SettingsDialogLayout.h"

#include <cstdio>

namespace {

void print(const char *name, const QPoint &point)
{
    std::printf("%s %d %d\n", name, point.x(), point.y());
}

void print(const char *name, const QSize &size)
{
    std::printf("%s %d %d\n", name, size.width(), size.height());
}

} // namespace

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const SettingsDialogLayout layout = SettingsDialogLayout::measure();
    if (layout.size.isEmpty())
        return 1;
    print("size", layout.size);
    print("box", layout.checkBoxIndicator.center());
    print("close", layout.closeButton);
    print("preview", layout.preview.topLeft());
    print("previewsize", layout.preview.size());
    print("headcolor", layout.headColorButton);
    print("tailcolor", layout.tailColorButton);
    print("speed", layout.speedSlider);
    print("restore", layout.restoreDefaultsButton);
    print("colordialog", layout.colorDialogSize);
    print("colortext", layout.colorTextField);
    return 0;
}
