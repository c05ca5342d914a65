/*
 * Starts a copy of the probe as a child process and turns its standard output into a Run. Output
 * is read only after the process has ended, in a fixed order: log path, flag, then one setting per
 * line.
 */
#include "tests/support/AppProbe.h"

#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AppProbe {

namespace {

int timeLimit()
{
#ifdef Q_OS_WIN
    return TimeLimit::startUnderWine();
#else
    return TimeLimit::end();
#endif
}

} // namespace

bool copyTo(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath())
        && QFile::copy(QStringLiteral(KELVANE_APPPROBE), path);
}

Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        const QStringList &wrapper)
{
    // The first element is what gets started, so with a wrapper the probe's path becomes one of
    // the wrapper's arguments.
    const QStringList command = wrapper + QStringList(program) + arguments;
    TestProcess process(command.first());
    process.environment() = environment;
    process.setOutput(TestProcess::Kept, TestProcess::Dropped);
    Run result;
    // The probe is up in well under a second; a store that blocks it fails here.
    if (!process.start(command.mid(1)) || !process.waitForExit(timeLimit()))
        return result;
    // Earlier returns leave finished false and exitCode at -1.
    result.finished = true;
    result.exitCode = process.exitCode();
    result.logFilePath = QString::fromUtf8(process.readLine(0));
    result.manualClose = process.readLine(0) == "true";
    // A null line ends the output, while an empty one is merely skipped. Only the first '='
    // splits, so "A=b=c" stores "b=c" under "A".
    for (QByteArray line = process.readLine(0); !line.isNull(); line = process.readLine(0)) {
        const QString setting = QString::fromUtf8(line);
        if (!setting.isEmpty())
            result.rainSettings.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    }
    return result;
}

} // namespace AppProbe
