/*
 * Runs the program on an X server of its own and measures it from outside, by its frame log and
 * its entries under /proc. Both kinds of run go the same way: startServer(), prepare() for the
 * scratch directories and the environment, the start, then a wait for frames. runProgram() times
 * the frames and the CPU they cost; runBlanked() counts what still comes once the screen is
 * blanked. A failure returns early with error set; ok is set only at the end, so the figures count
 * only when it is true.
 */
#include "bench/ProgramRun.h"

#include "render/QtRenderScale.h"
#include "tests/support/FrameLog.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The toolkit shows the first frame more than once, and the start-up still
// settles: counting starts with the first frame this long after it.
const double settleSeconds = 1.0;
// A frame of the plain shader on a large screen takes seconds here.
const int frameTimeoutMs = 60000;

// Frame times from the log are subtracted from this and compared with it, so both must come from
// the same clock.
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
    // The split starts at field 3, the state, so field 14 is index 11 and field 15 index 12; a
    // shorter list lacks them.
    if (fields.size() < 13)
        return 0;
    // utime and stime, fields 14 and 15 of the whole line.
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    // At 100 ticks a second, 250 ticks are 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double peakResidentMb(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The kernel gives the peak in kB: 204800 kB yields 200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

bool startServer(PrivateDisplay &server, const QList<QSize> &screens)
{
    if (screens.size() == 1)
        return server.startXvfb(screens.first(), PrivateDisplay::WithOpenGL);
    return server.startXephyr(screens);
}

// A private configuration and runtime directory with the settings, and the
// program's environment for the server; empty error when all is ready.
QString prepare(const QString &binary, const PrivateDisplay &server, const QTemporaryDir &scratch,
                const QByteArray &settings, TestProcess &program)
{
    const QString config = scratch.filePath(QStringLiteral("config"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(config);
    QDir().mkpath(runtime);
    // With no settings no file is written, and the program starts from its defaults. The name is
    // cut as applicationNameFor() cuts it: a binary my.saver reads my.conf.
    if (!settings.isEmpty()) {
        // Named after the program, as it names its settings.
        QFile file(config + QLatin1Char('/') + QFileInfo(binary).fileName().section(QLatin1Char('.'), 0, 0)
                   + QStringLiteral(".conf"));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return QStringLiteral("cannot write the settings");
    }
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    program.setOutput(TestProcess::Dropped, TestProcess::Kept);
    QProcessEnvironment &environment = program.environment();
    // This replaces the whole environment, so it has to come before the single changes below.
    environment = server.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return QString();
}

void countDrawn(QVector<DrawnFrames> *drawn, const QSize &size)
{
    for (DrawnFrames &frames : *drawn) {
        if (frames.size == size) {
            ++frames.frames;
            return;
        }
    }
    drawn->append({ size, 1 });
}

} // namespace

ProgramRun runProgram(const QString &binary, const QStringList &arguments, const QList<QSize> &screens,
                      double intervalSeconds, int settleFrames, const QByteArray &settings)
{
    ProgramRun run;
    // Locals are destroyed in reverse order, so on an early return the program goes before its
    // scratch directory and its server.
    PrivateDisplay server;
    const bool serverStarted = startServer(server, screens);
    QTemporaryDir scratch;
    if (!serverStarted || !scratch.isValid()) {
        run.error = QStringLiteral("cannot start the X server");
        return run;
    }
    TestProcess program(binary);
    run.error = prepare(binary, server, scratch, settings, program);
    if (!run.error.isEmpty())
        return run;

    FrameLog log(&program);
    const qint64 started = nowNs();
    if (!program.start(arguments)) {
        run.error = QStringLiteral("cannot start %1").arg(binary);
        return run;
    }

    QVector<qint64> shown;
    // Index in shown of the frame that starts the counting interval; -1 before.
    int begin = -1;
    double programCpuBegin = 0;
    double serverCpuBegin = 0;
    QMap<QByteArray, double> scales;
    // The views in the order of their first frames.
    QList<QByteArray> views;
    // Stays at the start unless a view's scale changes, so a run at a constant scale settles in 0
    // seconds.
    qint64 lastChange = started;
    bool done = false;
    while (!done) {
        // The limit is on each wait, not on the whole run; output that completes no frame just
        // leads to another wait.
        if (!program.waitForStandardError(frameTimeoutMs)) {
            run.error = program.isRunning() ? QStringLiteral("no frame shown") : QStringLiteral("the program ended");
            return run;
        }
        log.read();
        // shown.size() is also the index of the next frame to take. Stopping at done leaves later
        // frames untaken, so shown.last() is the frame that closed the run.
        while (!done && shown.size() < log.frames().size()) {
            const FrameLogLine &frame = log.frames().at(shown.size());
            shown += frame.ns;
            if (scales.contains(frame.view) && scales.value(frame.view) != frame.scale)
                lastChange = frame.ns;
            scales.insert(frame.view, frame.scale);
            if (!views.contains(frame.view))
                views += frame.view;
            // A frame after the one that starts the interval is counted in it.
            if (begin >= 0) {
                // The nth view to show a frame is taken to fill the nth screen; a view beyond the
                // list is counted with the size of the first.
                const QSize screen = screens.value(views.indexOf(frame.view), screens.first());
                countDrawn(&run.drawnFrames, QtRenderScale::drawnSize(screen, frame.scale));
            }
            const double sinceFirst = double(shown.last() - shown.first()) / 1e9;
            // With no interval the run ends after settleFrames frames. Otherwise the first frame
            // at least settleSeconds after the very first opens the interval, and the first one at
            // least intervalSeconds later closes it.
            if (intervalSeconds <= 0) {
                done = shown.size() >= settleFrames;
            } else if (begin < 0 && sinceFirst >= settleSeconds) {
                begin = shown.size() - 1;
                programCpuBegin = cpuMilliseconds(program.processId());
                serverCpuBegin = cpuMilliseconds(server.processId());
            } else if (begin >= 0 && double(shown.last() - shown.at(begin)) / 1e9 >= intervalSeconds) {
                // The opening frame is not counted: with begin at 30 and the closing frame at
                // index 150, frames is 120. The closing frame comes after the opening one, so
                // frames is at least 1 and can be divided by.
                const int frames = shown.size() - 1 - begin;
                const double programCpu = cpuMilliseconds(program.processId()) - programCpuBegin;
                // 1500 ms of CPU over 2 s give a load of 0.75; several busy threads can take it
                // above 1.
                run.programCpuLoad = programCpu / 1000.0 / (double(shown.last() - shown.at(begin)) / 1e9);
                run.programCpuMsPerFrame = programCpu / frames;
                run.serverCpuMsPerFrame = (cpuMilliseconds(server.processId()) - serverCpuBegin) / frames;
                done = true;
            }
        }
    }
    // Read before stop(), since the /proc entry goes with the process.
    run.peakResidentMb = peakResidentMb(program.processId());
    program.stop();

    run.firstFrameMs = double(shown.first() - started) / 1e6;
    // In the map's order, sorted by view, not in the order of first appearance.
    run.settledScales = scales.values();
    run.settleSeconds = double(lastChange - started) / 1e9;
    // Without an interval begin is still -1, which is no index into shown.
    if (intervalSeconds > 0) {
        run.frames = shown.size() - 1 - begin;
        const double seconds = double(shown.last() - shown.at(begin)) / 1e9;
        // The rate is per view: 240 frames in 2 s from two views are 60 a second.
        run.framesPerSecond = run.frames / seconds / qMax(1, scales.size());
        run.intervalBegin = double(shown.at(begin) - shown.first()) / 1e9;
        run.intervalEnd = double(shown.last() - shown.first()) / 1e9;
    }
    run.ok = true;
    return run;
}

BlankedRun runBlanked(const QString &binary, const QStringList &arguments, const QSize &screen, double seconds)
{
    BlankedRun run;
    PrivateDisplay server;
    const bool serverStarted = startServer(server, { screen });
    QTemporaryDir scratch;
    if (!serverStarted || !scratch.isValid()) {
        run.error = QStringLiteral("cannot start the X server");
        return run;
    }
    TestProcess program(binary);
    run.error = prepare(binary, server, scratch, QByteArray(), program);
    if (!run.error.isEmpty())
        return run;
    FrameLog log(&program);
    if (!program.start(arguments)) {
        run.error = QStringLiteral("cannot start %1").arg(binary);
        return run;
    }
    // Drawing, past the start-up.
    if (!log.waitForFrames(3, frameTimeoutMs)) {
        run.error = QStringLiteral("no frame shown");
        return run;
    }
    TestProcess xset(QStringLiteral("xset"));
    // xset has to reach the private server, not the user's own display.
    xset.environment() = server.environment();
    // Taken before xset runs, so frames and CPU time spent while it starts are counted too.
    const qint64 blanked = nowNs();
    const double cpuBegin = cpuMilliseconds(program.processId());
    if (xset.run({ QStringLiteral("s"), QStringLiteral("activate") }, frameTimeoutMs) != 0) {
        run.error = QStringLiteral("xset cannot blank the display");
        return run;
    }
    // Nothing to wait for: the frames that come are what is counted.
    log.waitForFrameAt(blanked + qint64(seconds * 1e9), int(seconds * 1000));
    const double cpuEnd = cpuMilliseconds(program.processId());
    log.read();
    for (const FrameLogLine &frame : log.frames())
        run.frames += frame.ns >= blanked ? 1 : 0;
    run.programCpuSeconds = (cpuEnd - cpuBegin) / 1000.0;
    // A program that has ended shows no frames either, which would look like a perfect pause;
    // hence this test before ok is set.
    if (!program.isRunning()) {
        run.error = QStringLiteral("the program ended");
        return run;
    }
    program.stop();
    run.ok = true;
    return run;
}
