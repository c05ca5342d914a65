#include "tests/support/AppProbe.h"

#include "tests/support/TimeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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
    QProcess process;
    process.setProcessEnvironment(environment);
    const QStringList command = wrapper + QStringList(program) + arguments;
    process.start(command.first(), command.mid(1));
    // The probe is up in well under a second; a store that blocks it fails here.
    if (!process.waitForFinished(timeLimit())) {
        process.kill();
        process.waitForFinished();
        return Run();
    }
    // A Windows program ends its lines in CR LF.
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    Run result;
    result.finished = true;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.logFilePath = lines.value(0).trimmed();
    result.manualClose = lines.value(1).trimmed() == QLatin1String("true");
    for (const QString &line : lines.mid(2)) {
        const QString setting = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (!setting.isEmpty())
            result.rainSettings.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    }
    return result;
}

} // namespace AppProbe
