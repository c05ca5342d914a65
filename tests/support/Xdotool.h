#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Works an X server from outside, as a user would, through the xdotool
// program.
namespace Xdotool {

// Runs xdotool on the test's display and gives its standard output, trimmed;
// empty when it failed.
QString output(const QStringList &arguments);
// Runs xdotool on the display that environment names; true when it succeeded.
bool run(const QStringList &arguments,
         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
// Moves the pointer to position inside window and clicks the first button.
void click(quint64 window, const QPoint &position);

} // namespace Xdotool
