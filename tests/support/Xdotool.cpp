#include "tests/support/Xdotool.h"
#include "tests/support/TimeLimit.h"

#include <QProcess>

namespace Xdotool {

namespace {

// xdotool answers at once; the bound only keeps a wedged one from hanging
// the test.
bool finished(QProcess &process, const QStringList &arguments, const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("xdotool"), arguments);
    if (process.waitForFinished(TimeLimit::helperProgram()))
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    process.kill();
    process.waitForFinished();
    return false;
}

} // namespace

QString output(const QStringList &arguments)
{
    QProcess process;
    if (!finished(process, arguments, QProcessEnvironment::systemEnvironment()))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    return finished(process, arguments, environment);
}

void click(quint64 window, const QPoint &position)
{
    run({ QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
          QString::number(position.x()), QString::number(position.y()), QStringLiteral("click"),
          QStringLiteral("1") });
}

} // namespace Xdotool
