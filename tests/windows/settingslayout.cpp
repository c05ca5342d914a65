// Prints where the settings dialog's check box and Close button are, measured
// on a dialog of its own under Wine with the Windows style, so that the
// end-to-end test can click them in the program's dialog:
//   size WIDTH HEIGHT / box X Y / close X Y   (client coordinates)
#include "app/QtApplication.h"
#include "tests/support/SettingsDialogLayout.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    QtApplication application(argc, argv);
    const SettingsDialogLayout layout = SettingsDialogLayout::measure();
    if (layout.size.isEmpty())
        return 1;
    const QPoint box = layout.checkBoxIndicator.center();
    std::printf("size %d %d\nbox %d %d\nclose %d %d\n", layout.size.width(), layout.size.height(), box.x(), box.y(),
                layout.closeButton.x(), layout.closeButton.y());
    return 0;
}
