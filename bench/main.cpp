// kelvane-bench: what the rain costs on this machine's OpenGL. Prints one
// table of medians with their least and greatest values over several runs;
// it judges nothing.

#include "app/QtApplication.h"
#include "bench/ProgramRun.h"
#include "bench/ShaderClock.h"
#include "bench/Statistics.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>


namespace {

const char *const description =
    "Measures Kelvane on this machine's OpenGL and prints one table:\n"
    "  1. the shipped shader alone, drawn off screen through the program's own loader\n"
    "     and square: milliseconds per frame, wall and processor time (all threads),\n"
    "     averaged over times spread evenly across the camera's 480 s walk;\n"
    "  2. the same for the plain transcription kept beside it (bench/fragment-baseline.glsl),\n"
    "     and the ratio shipped / baseline, run by run;\n"
    "  3. frames per second that 'kelvane /s' shows on a private Xvfb screen of each size,\n"
    "     counted by the program itself (KELVANE_FRAME_LOG), and the frame time over the\n"
    "     shader's alone at that size: what the window and the present path add;\n"
    "  4. start-up to the first frame shown, and peak resident memory, for /s and the\n"
    "     settings dialog.\n"
    "Every figure is the median [least, greatest] over the runs. Needs an X display\n"
    "with OpenGL for part 1 and 2, and Xvfb on the PATH:\n"
    "  tests/with-xvfb build/bench/kelvane-bench";

QList<QSize> parseSizes(const QString &text)
{
    QList<QSize> sizes;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('x'));
        const QSize size(parts.value(0).toInt(), parts.value(1).toInt());
        if (parts.size() != 2 || size.isEmpty())
            return QList<QSize>();
        sizes += size;
    }
    return sizes;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString figure(const Spread &spread, int decimals)
{
    if (!spread.valid)
        return QStringLiteral("-");
    return QStringLiteral("%1 [%2, %3]")
        .arg(spread.median, 0, 'f', decimals)
        .arg(spread.min, 0, 'f', decimals)
        .arg(spread.max, 0, 'f', decimals);
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// Mean cost of a frame over the given times, per run.
struct ShaderRuns {
    QVector<double> wall;
    QVector<double> cpu;
};

bool measureRun(ShaderClock &clock, const QSize &size, const QVector<float> &times, ShaderRuns *runs)
{
    FrameCost sum;
    for (float time : times) {
        FrameCost cost;
        if (!clock.measure(size, time, &cost))
            return false;
        sum.wall += cost.wall;
        sum.cpu += cost.cpu;
    }
    runs->wall += sum.wall / times.size();
    runs->cpu += sum.cpu / times.size();
    return true;
}

QVector<double> ratios(const QVector<double> &numerators, const QVector<double> &denominators)
{
    QVector<double> result;
    for (int k = 0; k < numerators.size() && k < denominators.size(); ++k)
        result += numerators.at(k) / denominators.at(k);
    return result;
}

class Table
{
public:
    explicit Table(QTextStream &out)
        : m_out(out)
    {
    }
    void row(const QStringList &cells)
    {
        QString line = QStringLiteral("  ");
        for (int k = 0; k < cells.size(); ++k) {
            const int width = k < m_widths.size() ? m_widths.at(k) : 0;
            line += cells.at(k).size() < width ? cells.at(k).leftJustified(width) : cells.at(k) + QStringLiteral("  ");
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        m_out << line << '\n';
        m_out.flush();
    }
    void setWidths(const QVector<int> &widths) { m_widths = widths; }

private:
    QTextStream &m_out;
    QVector<int> m_widths;
};

} // namespace

int main(int argc, char **argv)
{
    QtApplication application(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of every measurement (5)."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption timesOption(QStringLiteral("times"),
                                         QStringLiteral("Shader times per run, spread over the walk (9)."),
                                         QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"), QStringLiteral("Off-screen frame sizes."),
                                         QStringLiteral("WxH,..."), QStringLiteral("320x180,640x360,1280x720"));
    const QCommandLineOption screensOption(QStringLiteral("screens"),
                                           QStringLiteral("Xvfb screen sizes for the program."),
                                           QStringLiteral("WxH,..."), QStringLiteral("640x360,1280x720"));
    const QCommandLineOption intervalOption(QStringLiteral("interval"),
                                            QStringLiteral("Seconds of frames counted per program run (10)."),
                                            QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The program to start."),
                                           QStringLiteral("PATH"), QStringLiteral(KELVANE_BENCH_PROGRAM));
    const QCommandLineOption baselineOption(QStringLiteral("baseline"),
                                            QStringLiteral("The baseline fragment shader."), QStringLiteral("PATH"),
                                            QStringLiteral(KELVANE_BENCH_BASELINE));
    parser.addOptions({ runsOption, timesOption, sizesOption, screensOption, intervalOption, programOption,
                        baselineOption });
    parser.process(application);

    const int runCount = parser.value(runsOption).toInt();
    const int timeCount = parser.value(timesOption).toInt();
    const QList<QSize> sizes = parseSizes(parser.value(sizesOption));
    const QList<QSize> screens = parseSizes(parser.value(screensOption));
    const double interval = parser.value(intervalOption).toDouble();
    QTextStream err(stderr);
    if (runCount < 1 || timeCount < 1 || sizes.isEmpty() || screens.isEmpty() || interval <= 0) {
        err << "kelvane-bench: bad arguments\n\n" << parser.helpText();
        return 1;
    }
    const QString program = parser.value(programOption);

    // Even steps through the walk, off its segment boundaries.
    const float walk = 480.0f;
    QVector<float> times;
    for (int k = 0; k < timeCount; ++k)
        times += (float(k) + 0.5f) * walk / float(timeCount);

    ShaderClock shipped(QStringLiteral(":/shader/fragment.glsl"));
    ShaderClock baseline(parser.value(baselineOption));
    QTemporaryDir scratch;
    const QString emptyPath = scratch.filePath(QStringLiteral("empty.glsl"));
    {
        QFile empty(emptyPath);
        if (empty.open(QIODevice::WriteOnly))
            empty.write("void main()\n{\n    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n}\n");
    }
    ShaderClock floor(emptyPath);
    for (const QSize &size : sizes) {
        if (!shipped.warmUp(size) || !baseline.warmUp(size) || !floor.warmUp(size)) {
            err << "kelvane-bench: cannot draw off screen (no OpenGL, or a shader did not build)\n";
            return 2;
        }
    }

    QTextStream out(stdout);
    out << "Kelvane benchmark\n"
        << "GL: " << shipped.glDescription() << '\n'
        << "Machine: " << QThread::idealThreadCount() << " processors; load average " << loadAverage()
        << " at the start\n"
        << "Figures: median [least, greatest] of " << runCount << " runs; off-screen frames at " << timeCount
        << " times from " << times.first() << " to " << times.last() << " s of the " << walk << " s walk\n\n";
    out.flush();

    // 1 and 2: the shaders alone, the two interleaved so that a change of
    // load on the machine falls on both.
    Table table(out);
    table.setWidths({ 11, 24, 30, 30 });
    out << "1, 2. Shader alone, off screen: ms per frame\n";
    table.row({ QStringLiteral("size"), QStringLiteral("shader"), QStringLiteral("wall"), QStringLiteral("CPU") });
    // Part 1 net of the floor, per size: the shader's own cost.
    QMap<int, FrameCost> netAt;
    for (int s = 0; s < sizes.size(); ++s) {
        const QSize &size = sizes.at(s);
        ShaderRuns shippedRuns;
        ShaderRuns baselineRuns;
        ShaderRuns floorRuns;
        for (int run = 0; run < runCount; ++run) {
            if (!measureRun(shipped, size, times, &shippedRuns) || !measureRun(baseline, size, times, &baselineRuns)
                || !measureRun(floor, size, times, &floorRuns)) {
                err << "kelvane-bench: a frame failed\n";
                return 2;
            }
        }
        netAt.insert(s, FrameCost { spreadOf(shippedRuns.wall).median - spreadOf(floorRuns.wall).median,
                                    spreadOf(shippedRuns.cpu).median - spreadOf(floorRuns.cpu).median });
        table.row({ sizeText(size), QStringLiteral("shipped"), figure(spreadOf(shippedRuns.wall), 1),
                    figure(spreadOf(shippedRuns.cpu), 1) });
        table.row({ QString(), QStringLiteral("baseline"), figure(spreadOf(baselineRuns.wall), 1),
                    figure(spreadOf(baselineRuns.cpu), 1) });
        table.row({ QString(), QStringLiteral("shipped / baseline"),
                    figure(spreadOf(ratios(shippedRuns.wall, baselineRuns.wall)), 3),
                    figure(spreadOf(ratios(shippedRuns.cpu, baselineRuns.cpu)), 3) });
        table.row({ QString(), QStringLiteral("empty shader (floor)"), figure(spreadOf(floorRuns.wall), 1),
                    figure(spreadOf(floorRuns.cpu), 1) });
    }
    out << '\n';

    // 3 and 4: the whole program.
    out << "3. kelvane /s on an Xvfb screen: frames shown over " << interval
        << " s, from a second after its first frame\n";
    table.setWidths({ 11, 44, 30, 30 });
    table.row({ QStringLiteral("screen"), QString(), QStringLiteral("wall"), QStringLiteral("CPU") });
    QVector<QPair<QString, QVector<ProgramRun>>> starts;
    for (const QSize &screen : screens) {
        QVector<ProgramRun> runs;
        ShaderRuns sameShader;
        ShaderRuns sameFloor;
        for (int run = 0; run < runCount; ++run) {
            const ProgramRun result = runProgram(program, { QStringLiteral("/s") }, screen, interval, 0);
            if (!result.ok) {
                err << "kelvane-bench: " << program << " /s on " << sizeText(screen) << ": " << result.error << '\n';
                return 3;
            }
            runs += result;
            // The shader alone over the stretch of the walk that the program
            // showed (its clock starts a little before its first frame).
            QVector<float> shown;
            const int steps = 5;
            for (int k = 0; k < steps; ++k)
                shown += float(result.intervalBegin + (result.intervalEnd - result.intervalBegin) * k / (steps - 1));
            if (!shipped.warmUp(screen) || !floor.warmUp(screen) || !measureRun(shipped, screen, shown, &sameShader)
                || !measureRun(floor, screen, shown, &sameFloor)) {
                err << "kelvane-bench: a frame failed\n";
                return 2;
            }
        }
        starts += qMakePair(QStringLiteral("/s on ") + sizeText(screen), runs);

        QVector<double> fps, frameMs, programCpu, serverCpu, totalCpu, netWall, netCpu;
        for (int k = 0; k < runs.size(); ++k) {
            const ProgramRun &run = runs.at(k);
            fps += run.framesPerSecond;
            frameMs += 1000.0 / run.framesPerSecond;
            programCpu += run.programCpuMsPerFrame;
            serverCpu += run.serverCpuMsPerFrame;
            totalCpu += run.programCpuMsPerFrame + run.serverCpuMsPerFrame;
            netWall += sameShader.wall.at(k) - sameFloor.wall.at(k);
            netCpu += sameShader.cpu.at(k) - sameFloor.cpu.at(k);
        }
        table.row({ sizeText(screen), QStringLiteral("frames shown per second"), figure(spreadOf(fps), 2) });
        table.row({ QString(), QStringLiteral("ms per frame shown: program"), figure(spreadOf(frameMs), 1),
                    figure(spreadOf(programCpu), 1) });
        table.row({ QString(), QStringLiteral("                    X server (Xvfb)"), QString(),
                    figure(spreadOf(serverCpu), 1) });
        table.row({ QString(), QStringLiteral("shader alone, same stretch of the walk"),
                    figure(spreadOf(sameShader.wall), 1), figure(spreadOf(sameShader.cpu), 1) });
        table.row({ QString(), QStringLiteral("  the same net of the floor"), figure(spreadOf(netWall), 1),
                    figure(spreadOf(netCpu), 1) });
        table.row({ QString(), QStringLiteral("program / shader net, same stretch"),
                    figure(spreadOf(ratios(frameMs, netWall)), 3), figure(spreadOf(ratios(totalCpu, netCpu)), 3) });
        // Against part 1 at the same size, as far as it was measured.
        const int s = sizes.indexOf(screen);
        if (s >= 0) {
            QVector<double> wallRatios, cpuRatios;
            for (int k = 0; k < runs.size(); ++k) {
                wallRatios += frameMs.at(k) / netAt.value(s).wall;
                cpuRatios += totalCpu.at(k) / netAt.value(s).cpu;
            }
            table.row({ QString(), QStringLiteral("program / shader net over the walk (1)"),
                        figure(spreadOf(wallRatios), 3), figure(spreadOf(cpuRatios), 3) });
        }
    }
    out << "   (net of the floor: less the empty shader's frame at the same size and times; program CPU:\n"
           "   all its threads, and in the ratios the X server's as well)\n\n";

    const QSize dialogScreen = screens.last();
    QVector<ProgramRun> dialogRuns;
    for (int run = 0; run < runCount; ++run) {
        // A few frames in, so that the memory is that of a running dialog.
        const ProgramRun result = runProgram(program, {}, dialogScreen, 0, 3);
        if (!result.ok) {
            err << "kelvane-bench: " << program << " (settings) on " << sizeText(dialogScreen) << ": " << result.error
                << '\n';
            return 3;
        }
        dialogRuns += result;
    }
    starts += qMakePair(QStringLiteral("settings on ") + sizeText(dialogScreen), dialogRuns);

    out << "4. Start-up\n";
    table.setWidths({ 24, 30, 26 });
    table.row({ QStringLiteral("mode"), QStringLiteral("to first frame shown, ms"), QStringLiteral("peak RSS, MB") });
    for (const auto &start : qAsConst(starts)) {
        QVector<double> firstFrame, memory;
        for (const ProgramRun &run : start.second) {
            firstFrame += run.firstFrameMs;
            memory += run.peakResidentMb;
        }
        table.row({ start.first, figure(spreadOf(firstFrame), 0), figure(spreadOf(memory), 1) });
    }
    out << "\nLoad average at the end: " << loadAverage() << '\n';
    return 0;
}
