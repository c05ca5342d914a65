#include "bench/ProgramRun.h"

#include "tests/support/PrivateDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

const int startTimeoutMs = 20000;
// The toolkit shows the first frame more than once, and the start-up still
// settles: counting starts with the first frame this long after it.
const double settleSeconds = 1.0;
// A frame of the plain shader on a large screen takes seconds here.
const int frameTimeoutMs = 60000;

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

// User plus system time of every thread of a process, in milliseconds.
double cpuMilliseconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The command name may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // utime and stime, fields 14 and 15 of the whole line.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double peakResidentMb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

ProgramRun runProgram(const QString &binary, const QStringList &arguments, const QSize &screen,
                      double intervalSeconds, int settleFrames)
{
    ProgramRun run;
    PrivateDisplay server;
    const bool serverStarted = server.start(
        QStringLiteral("Xvfb"),
        { QStringLiteral("-screen"), QStringLiteral("0"),
          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("+extension"), QStringLiteral("GLX") });
    QTemporaryDir scratch;
    if (!serverStarted || !scratch.isValid()) {
        run.error = QStringLiteral("cannot start Xvfb");
        return run;
    }
    const QString config = scratch.filePath(QStringLiteral("config"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(config);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setReadChannel(QProcess::StandardError);
    const qint64 started = nowNs();
    program.start(binary, arguments);
    if (!program.waitForStarted(startTimeoutMs)) {
        run.error = QStringLiteral("cannot start %1").arg(binary);
        return run;
    }

    QVector<qint64> shown;
    // Index in shown of the frame that starts the counting interval; -1 before.
    int begin = -1;
    double programCpuBegin = 0;
    double serverCpuBegin = 0;
    QByteArray pending;
    bool done = false;
    while (!done) {
        if (!program.waitForReadyRead(frameTimeoutMs)) {
            run.error = program.state() == QProcess::NotRunning ? QStringLiteral("the program ended")
                                                                 : QStringLiteral("no frame shown");
            stop(program);
            return run;
        }
        pending += program.readAllStandardError();
        int end;
        while (!done && (end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (!line.startsWith("kelvane-frame "))
                continue;
            shown += line.mid(14).trimmed().toLongLong();
            const double sinceFirst = double(shown.last() - shown.first()) / 1e9;
            if (intervalSeconds <= 0) {
                done = shown.size() >= settleFrames;
            } else if (begin < 0 && sinceFirst >= settleSeconds) {
                begin = shown.size() - 1;
                programCpuBegin = cpuMilliseconds(program.processId());
                serverCpuBegin = cpuMilliseconds(server.processId());
            } else if (begin >= 0 && double(shown.last() - shown.at(begin)) / 1e9 >= intervalSeconds) {
                const int frames = shown.size() - 1 - begin;
                run.programCpuMsPerFrame = (cpuMilliseconds(program.processId()) - programCpuBegin) / frames;
                run.serverCpuMsPerFrame = (cpuMilliseconds(server.processId()) - serverCpuBegin) / frames;
                done = true;
            }
        }
    }
    run.peakResidentMb = peakResidentMb(program.processId());
    stop(program);

    run.firstFrameMs = double(shown.first() - started) / 1e6;
    if (intervalSeconds > 0) {
        run.frames = shown.size() - 1 - begin;
        const double seconds = double(shown.last() - shown.at(begin)) / 1e9;
        run.framesPerSecond = run.frames / seconds;
        run.intervalBegin = double(shown.at(begin) - shown.first()) / 1e9;
        run.intervalEnd = double(shown.last() - shown.first()) / 1e9;
    }
    run.ok = true;
    return run;
}
