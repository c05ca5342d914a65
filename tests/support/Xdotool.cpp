/*
 * Each call starts its own xdotool process, waits for it no longer than the helper time limit, and
 * judges it by its exit code.
 */
#include "tests/support/Xdotool.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

// xdotool answers at once; the bound only keeps a wedged one from hanging
// the test.
namespace Xdotool {

QString output(const QStringList &arguments)
{
    TestProcess process(QStringLiteral("xdotool"));
    process.setOutput(TestProcess::Kept, TestProcess::Forwarded);
    // A failed run and a successful one that printed nothing both give an empty string.
    if (process.run(arguments, TimeLimit::helperProgram()) != 0)
        return QString();
    return QString::fromUtf8(process.standardOutput()).trimmed();
}

bool run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    TestProcess process(QStringLiteral("xdotool"));
    process.environment() = environment;
    process.setOutput(TestProcess::Dropped, TestProcess::Forwarded);
    return process.run(arguments, TimeLimit::helperProgram()) == 0;
}

void click(quint64 window, const QPoint &position)
{
    // Both commands go to one xdotool process, which carries them out in order, so the pointer has
    // moved before button 1 is pressed.
    run({ QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
          QString::number(position.x()), QString::number(position.y()), QStringLiteral("click"),
          QStringLiteral("1") });
}

} // namespace Xdotool
