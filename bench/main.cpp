// kelvane-bench: what the rain costs on this machine's OpenGL. Prints one
// table of medians with their least and greatest values over several runs;
// it judges nothing.

#include "app/QtApplication.h"
#include "bench/ProgramRun.h"
#include "bench/ShaderClock.h"
#include "bench/Statistics.h"
#include "render/QtRainSettings.h"

#include <QCommandLineParser>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

// Printed by --help and again, through helpText, after bad arguments. The part numbers here are
// the ones the --parts option takes.
const char *const description =
    "Measures Kelvane on this machine's OpenGL and prints one table:\n"
    "  1. the shipped shader alone, drawn off screen through the program's own loader\n"
    "     and square: milliseconds per frame, wall and processor time (all threads),\n"
    "     averaged over times spread evenly across the camera's 480 s walk; beside it\n"
    "     the floor of that path, an empty shader's frame;\n"
    "  2. the same for the plain transcription kept beside it (bench/fragment-baseline.glsl),\n"
    "     and the ratio shipped / baseline, run by run;\n"
    "  3. frames per second that 'kelvane /s' shows on private X screens of each size (one\n"
    "     Xvfb screen, or several screens of an Xephyr, run with the Screens setting 'same'\n"
    "     and 'across' in alternate runs), counted by the program itself\n"
    "     (KELVANE_FRAME_LOG), the scale its views settled on and when, the processor time\n"
    "     it takes, for one screen its time per frame over the shader's alone at full\n"
    "     size net of the floor, and for every display its processor time per frame shown\n"
    "     over the shader's alone at the size its views drew (the screen's at the scale\n"
    "     the frame log gives);\n"
    "  3b. the same on 640x360 with the frame rate capped at 10, 20 and 40 (the FrameRate\n"
    "     setting), against the default rate in alternate runs: frames, processor seconds a\n"
    "     second, processor time per frame shown and the scale settled on;\n"
    "  3c. 'kelvane /s' on 320x180 for the interval while the X server's own screen saver\n"
    "     blanks the display (xset s activate): frames shown and processor seconds;\n"
    "  4. start-up to the first frame shown, and peak resident memory, for /s and the\n"
    "     settings dialog.\n"
    "Every figure is the median [least, greatest] over the runs. Needs an X display\n"
    "with OpenGL, and Xvfb and Xephyr on the PATH:\n"
    "  tests/with-xvfb -s 2560x720 build/bench/kelvane-bench";

// The camera's walk repeats after this many seconds.
const float walkSeconds = 480.0f;
// Off-screen frames per program run over the stretch of the walk it showed.
const int stretchSteps = 5;
// The frame-rate caps the benchmark compares with the default rate.
const int cappedFrameRates[] = { 10, 20, 40 };

// The command line once parsed. The zero and empty defaults are values that parseOptions refuses,
// so the rest of the program can count on at least one run, one time, one size and one display.
struct Options {
    int runs = 0;
    // Seconds into the walk, in rising order, at which each off-screen frame is drawn.
    QVector<float> times;
    QList<QSize> sizes;
    // Each display's screens.
    QList<QList<QSize>> displays;
    // Seconds that frames are counted for in parts 3 and 3b, and that the display stays blanked in
    // part 3c.
    double interval = 0;
    QString program;
    QString baseline;
    // The numbered parts of the table to measure.
    QStringList parts;
};

// Reads "320x180,640x360" into sizes, in the order given. One bad item empties the whole result,
// so that a mistyped size is refused and not silently dropped; an empty list is the only sign of
// failure.
QList<QSize> parseSizes(const QString &text)
{
    QList<QSize> sizes;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('x'));
        const QSize size(parts.value(0).toInt(), parts.value(1).toInt());
        // Text that is no number reads as 0, and a size with a side of 0 or less counts as empty,
        // so "axb", "0x90" and "320" all fail here. The count of parts catches "320x180x2", whose
        // first two numbers alone would pass.
        if (parts.size() != 2 || size.isEmpty())
            return QList<QSize>();
        sizes += size;
    }
    return sizes;
}

// Commas part the displays and plus signs the screens of one display: "640x360,640x360+640x360"
// gives a display of one screen and then a display of two. As with parseSizes, one bad item
// empties the result.
QList<QList<QSize>> parseDisplays(const QString &text)
{
    QList<QList<QSize>> displays;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // With its plus signs turned into commas, one display reads as a plain list of sizes. The
        // replacement works on a copy, since the item is const.
        const QList<QSize> screens = parseSizes(QString(item).replace(QLatin1Char('+'), QLatin1Char(',')));
        if (screens.isEmpty())
            return QList<QList<QSize>>();
        displays += screens;
    }
    return displays;
}

// Fills options and returns true, or prints the reason with the help text and returns false. The
// process call ends the program by itself for --help and for unknown options, so neither gets back
// here.
bool parseOptions(const QCoreApplication &application, Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.addHelpOption();
    // The last argument of each option is its default as text. Defaults therefore go through the
    // same parsing and checks as what the user types, and the number in the help text has to be
    // kept in step by hand.
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of every measurement (5)."),
                                  QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption times(QStringLiteral("times"),
                                   QStringLiteral("Off-screen frames per run, spread over the walk (9)."),
                                   QStringLiteral("N"), QStringLiteral("9"));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Off-screen frame sizes."),
                                   QStringLiteral("WxH,..."), QStringLiteral("320x180,640x360,1280x720"));
    const QCommandLineOption screens(QStringLiteral("screens"),
                                     QStringLiteral("X displays for the program, each one screen or several joined "
                                                    "by '+' (an Xephyr on the current display); the last single "
                                                    "screen also for the settings dialog."),
                                     QStringLiteral("WxH[+WxH],..."),
                                     QStringLiteral("640x360,1280x720,1920x1080,640x360+640x360,1280x720+1280x720"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Seconds of frames counted per program run (10)."),
                                      QStringLiteral("S"), QStringLiteral("10"));
    // This macro and the baseline's come from the build and must be string literals, as
    // QStringLiteral takes nothing else.
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."),
                                     QStringLiteral("PATH"), QStringLiteral(KELVANE_BENCH_PROGRAM));
    const QCommandLineOption baseline(QStringLiteral("baseline"), QStringLiteral("The baseline fragment shader."),
                                      QStringLiteral("PATH"), QStringLiteral(KELVANE_BENCH_BASELINE));
    const QCommandLineOption parts(QStringLiteral("parts"),
                                   QStringLiteral("The parts of the table to measure (1,3,3b,3c,4; 1 is also 2)."),
                                   QStringLiteral("P,..."), QStringLiteral("1,3,3b,3c,4"));
    parser.addOptions({ runs, times, sizes, screens, interval, program, baseline, parts });
    parser.process(application);

    // A value that is no number becomes 0 here, as it does for times and interval, and the check
    // at the end refuses it.
    options->runs = parser.value(runs).toInt();
    // Even steps through the walk, off its segment boundaries.
    const int timeCount = parser.value(times).toInt();
    // Each time is the middle of its share of the walk. With 9 frames a share is 53.3 s, so the
    // times run from 26.7 s to 453.3 s. A count of 0 or less leaves the list empty.
    for (int k = 0; k < timeCount; ++k)
        options->times += (float(k) + 0.5f) * walkSeconds / float(timeCount);
    options->sizes = parseSizes(parser.value(sizes));
    options->displays = parseDisplays(parser.value(screens));
    options->interval = parser.value(interval).toDouble();
    options->program = parser.value(program);
    options->baseline = parser.value(baseline);
    options->parts = parser.value(parts).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // parseSizes and parseDisplays report bad text as an empty list, so this one check covers both
    // a missing and a malformed value.
    if (options->runs >= 1 && !options->times.isEmpty() && !options->sizes.isEmpty()
        && !options->displays.isEmpty() && options->interval > 0)
        return true;
    QTextStream(stderr) << "kelvane-bench: bad arguments\n\n" << parser.helpText();
    return false;
}

// Besides being a label, this text is the key of the map that measureShaders fills and
// measureProgram looks up, so both must build it here.
QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Gives the form that parseDisplays reads, such as 640x360+640x360.
QString displayText(const QList<QSize> &screens)
{
    QStringList parts;
    for (const QSize &screen : screens)
        parts += sizeText(screen);
    return parts.join(QLatin1Char('+'));
}

// One table cell: the values 11.9, 12.34 and 15 with one decimal give "12.3 [11.9, 15.0]". With no
// values the cell is a dash.
QString figure(const QVector<double> &values, int decimals)
{
    const Spread spread = spreadOf(values);
    if (!spread.valid)
        return QStringLiteral("-");
    return QStringLiteral("%1 [%2, %3]")
        .arg(spread.median, 0, 'f', decimals)
        .arg(spread.min, 0, 'f', decimals)
        .arg(spread.max, 0, 'f', decimals);
}

// The first three fields of /proc/loadavg are the averages over 1, 5 and 15 minutes; the fields
// after them are cut off. Where the file cannot be opened the text is a question mark, so the
// benchmark still runs.
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '));
}

// Divides run by run. Entry k of both lists must come from the same run, so callers add to them in
// the same order; a longer list's extra entries are ignored.
QVector<double> ratios(const QVector<double> &numerators, const QVector<double> &denominators)
{
    QVector<double> result;
    for (int k = 0; k < numerators.size() && k < denominators.size(); ++k)
        result += numerators.at(k) / denominators.at(k);
    return result;
}

// Pairs its entries run by run, as ratios does.
QVector<double> differences(const QVector<double> &minuends, const QVector<double> &subtrahends)
{
    QVector<double> result;
    for (int k = 0; k < minuends.size() && k < subtrahends.size(); ++k)
        result += minuends.at(k) - subtrahends.at(k);
    return result;
}

// Mean cost of a frame over a set of times, one value per run.
struct ShaderRuns {
    // Entry k of both lists belongs to run k, which is what lets ratios and differences pair two
    // of these.
    QVector<double> wall;
    QVector<double> cpu;

    // Adds one value to each list: the mean over the given times, which must not be empty. When a
    // frame fails, nothing is added, so the two lists keep the same length.
    bool measure(ShaderClock &clock, const QSize &size, const QVector<float> &times)
    {
        FrameCost sum;
        for (float time : times) {
            FrameCost cost;
            if (!clock.measure(size, time, &cost))
                return false;
            sum.wall += cost.wall;
            sum.cpu += cost.cpu;
        }
        wall += sum.wall / times.size();
        cpu += sum.cpu / times.size();
        return true;
    }
};

// Rows of cells under fixed column widths.
class Table
{
public:
    // Keeps a reference to the stream, which has to outlive the table. Headings written straight
    // to that stream stay in order with the rows.
    Table(QTextStream &out, const QVector<int> &widths)
        : m_out(out)
        , m_widths(widths)
    {
    }

    // Cells past the last width get width 0, and the row may have fewer cells than there are
    // columns.
    void row(const QStringList &cells)
    {
        QString line = QStringLiteral("  ");
        for (int k = 0; k < cells.size(); ++k) {
            const int width = m_widths.value(k);
            // A short cell is padded to its column's width. One that fills or exceeds it gets two
            // spaces instead of being cut, which keeps the text whole and apart from the next cell
            // but shifts the rest of that row to the right.
            line += cells.at(k).size() < width ? cells.at(k).leftJustified(width) : cells.at(k) + QStringLiteral("  ");
        }
        // Padding of the last cell and empty cells at the end would leave trailing blanks.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        m_out << line << '\n';
        // Measurements take long, so each row is sent out as soon as it is known, not when the
        // stream's buffer fills.
        m_out.flush();
    }

private:
    QTextStream &m_out;
    QVector<int> m_widths;
};

// The three shaders drawn off screen.
struct Shaders {
    // The floor shader does next to no work per pixel, so its frame costs what the drawing path
    // itself costs. Taking it away from another shader's frame leaves that shader's own share.
    explicit Shaders(const Options &options, const QString &emptyPath)
        : shipped(QStringLiteral(":/shader/fragment.glsl"))
        , baseline(options.baseline)
        , floor(emptyPath)
    {
    }

    // Stops at the first shader that cannot draw.
    bool warmUp(const QSize &size) { return shipped.warmUp(size) && baseline.warmUp(size) && floor.warmUp(size); }

    ShaderClock shipped;
    ShaderClock baseline;
    ShaderClock floor;
};

// 1 and 2. Returns the shipped shader's cost net of the floor, per size.
bool measureShaders(const Options &options, Shaders &shaders, QTextStream &out, QMap<QString, FrameCost> *net)
{
    out << "1, 2. Shader alone, off screen: ms per frame\n";
    Table table(out, { 11, 24, 30, 30 });
    table.row({ QStringLiteral("size"), QStringLiteral("shader"), QStringLiteral("wall"), QStringLiteral("CPU") });
    // Nothing is warmed up in this loop: main has already drawn each of these sizes once with all
    // three shaders.
    for (const QSize &size : options.sizes) {
        ShaderRuns shipped;
        ShaderRuns baseline;
        ShaderRuns floor;
        // Interleaved, so that a change of load on the machine falls on all.
        for (int run = 0; run < options.runs; ++run) {
            // All three draw the same times at the same size, so their ratios compare like with
            // like. With the defaults this makes 3 x 9 x 5 = 135 timed frames per size.
            if (!shipped.measure(shaders.shipped, size, options.times)
                || !baseline.measure(shaders.baseline, size, options.times)
                || !floor.measure(shaders.floor, size, options.times))
                return false;
        }
        // Medians are taken first and subtracted after, which gives one figure per size: a shipped
        // median of 12 ms over a floor of 2 ms is stored as 10 ms. measureProgram uses it as the
        // cost over the whole walk.
        net->insert(sizeText(size), FrameCost { spreadOf(shipped.wall).median - spreadOf(floor.wall).median,
                                                spreadOf(shipped.cpu).median - spreadOf(floor.cpu).median });
        table.row({ sizeText(size), QStringLiteral("shipped"), figure(shipped.wall, 1), figure(shipped.cpu, 1) });
        table.row({ QString(), QStringLiteral("baseline"), figure(baseline.wall, 1), figure(baseline.cpu, 1) });
        // The ratio is formed within each run and its median taken afterwards. Shipped 10, 12, 20
        // over baseline 5, 8, 10 gives 2, 1.5, 2 and so a median of 2, where the ratio of the two
        // medians would be 1.5.
        table.row({ QString(), QStringLiteral("shipped / baseline"), figure(ratios(shipped.wall, baseline.wall), 3),
                    figure(ratios(shipped.cpu, baseline.cpu), 3) });
        table.row({ QString(), QStringLiteral("empty shader (floor)"), figure(floor.wall, 1), figure(floor.cpu, 1) });
    }
    out << '\n';
    return true;
}

// Times of the stretch of the walk that a run showed (its clock starts a
// little before its first frame).
QVector<float> stretchOf(const ProgramRun &run)
{
    QVector<float> stretch;
    // Both ends are included: an interval from 1 s to 11 s gives 1, 3.5, 6, 8.5 and 11. The
    // division by stretchSteps - 1 needs at least two steps.
    for (int k = 0; k < stretchSteps; ++k)
        stretch += float(run.intervalBegin + (run.intervalEnd - run.intervalBegin) * k / (stretchSteps - 1));
    return stretch;
}

// The shipped shader alone at a screen's full size over the stretch of the
// walk that a run showed.
bool measureStretch(Shaders &shaders, const QSize &screen, const ProgramRun &run, ShaderRuns &shipped,
                    ShaderRuns &floor)
{
    const QVector<float> stretch = stretchOf(run);
    // Both shaders are warmed up before either is timed, because the screen's size need not be
    // among the off-screen sizes that main warmed up.
    return shaders.shipped.warmUp(screen) && shaders.floor.warmUp(screen)
        && shipped.measure(shaders.shipped, screen, stretch) && floor.measure(shaders.floor, screen, stretch);
}

// The shipped shader alone at the sizes a run's views drew their frames at,
// over the stretch of the walk it showed: the cost of a frame, each size
// weighed by the frames drawn at it.
bool measureDrawn(Shaders &shaders, const ProgramRun &run, ShaderRuns &drawn)
{
    const QVector<float> stretch = stretchOf(run);
    FrameCost sum;
    int frames = 0;
    // 100 frames at a size that costs 10 ms and 300 at one that costs 6 ms give (1000 + 1800) /
    // 400 = 7 ms.
    for (const DrawnFrames &atSize : run.drawnFrames) {
        // Fresh for each size, so its lists hold just the one mean that first() reads below.
        ShaderRuns one;
        if (!shaders.shipped.warmUp(atSize.size) || !one.measure(shaders.shipped, atSize.size, stretch))
            return false;
        sum.wall += one.wall.first() * atSize.frames;
        sum.cpu += one.cpu.first() * atSize.frames;
        frames += atSize.frames;
    }
    // With no frames there is no weight to divide by, so the run counts as failed.
    if (frames == 0)
        return false;
    // One value per program run, so that drawnRows can set it against the same run's processor
    // time.
    drawn.wall += sum.wall / frames;
    drawn.cpu += sum.cpu / frames;
    return true;
}

// Prints the program's own figures for one display and mode. Rows that exist only as processor
// time leave the wall cell empty, so that the CPU figures stay in their column.
void programRows(Table &table, const QString &label, const QVector<ProgramRun> &runs)
{
    QVector<double> fps, scales, settle, load, frameMs, programCpu, serverCpu;
    for (const ProgramRun &run : runs) {
        fps += run.framesPerSecond;
        // Every screen's scale goes into one pool, so for two screens and five runs the median and
        // range are over ten values, not five.
        for (double scale : run.settledScales)
            scales += scale;
        settle += run.settleSeconds;
        load += run.programCpuLoad;
        // The time between two frames of one screen: 50 frames a second make 20 ms.
        frameMs += 1000.0 / run.framesPerSecond;
        programCpu += run.programCpuMsPerFrame;
        serverCpu += run.serverCpuMsPerFrame;
    }
    table.row({ label, QStringLiteral("frames shown per second, each screen"), figure(fps, 2) });
    table.row({ QString(), QStringLiteral("scale settled on, each screen"), figure(scales, 2) });
    table.row({ QString(), QStringLiteral("seconds from start to the last change"), figure(settle, 1) });
    table.row({ QString(), QStringLiteral("processor seconds a second: program"), QString(), figure(load, 2) });
    table.row({ QString(), QStringLiteral("ms per frame shown: program"), figure(frameMs, 1), figure(programCpu, 1) });
    table.row({ QString(), QStringLiteral("                    X server"), QString(), figure(serverCpu, 1) });
}

// Against the shader alone at the screen's full size.
void shaderRows(Table &table, const QVector<ProgramRun> &runs, const ShaderRuns &shipped, const ShaderRuns &floor,
                const FrameCost *walk)
{
    // Entry k of these lists and of shipped and floor belongs to the same run, as measureProgram
    // adds to all of them once per run.
    QVector<double> frameMs, totalCpu;
    for (const ProgramRun &run : runs) {
        frameMs += 1000.0 / run.framesPerSecond;
        // The X server's share is counted in here, unlike in drawnRows.
        totalCpu += run.programCpuMsPerFrame + run.serverCpuMsPerFrame;
    }
    // Here the floor is taken off run by run, not median from median as in measureShaders, because
    // each run showed its own stretch of the walk. A frame every 20 ms against a shader at 12 ms
    // and a floor of 2 ms gives 20 / 10 = 2 in the ratio row.
    const QVector<double> netWall = differences(shipped.wall, floor.wall);
    const QVector<double> netCpu = differences(shipped.cpu, floor.cpu);
    table.row({ QString(), QStringLiteral("shader alone at full size, same stretch"), figure(shipped.wall, 1),
                figure(shipped.cpu, 1) });
    table.row({ QString(), QStringLiteral("  the same net of the floor"), figure(netWall, 1), figure(netCpu, 1) });
    table.row({ QString(), QStringLiteral("program / shader net, same stretch"), figure(ratios(frameMs, netWall), 3),
                figure(ratios(totalCpu, netCpu), 3) });
    // walk is null when part 1 did not measure this size; the last row is then left out.
    if (!walk)
        return;
    // The cost over the walk is a single median from part 1, so every run is divided by the same
    // figure and the range shows the program's variation alone.
    QVector<double> wallRatios, cpuRatios;
    for (int k = 0; k < runs.size(); ++k) {
        wallRatios += frameMs.at(k) / walk->wall;
        cpuRatios += totalCpu.at(k) / walk->cpu;
    }
    table.row({ QString(), QStringLiteral("program / shader net over the walk (1)"), figure(wallRatios, 3),
                figure(cpuRatios, 3) });
}

// What the program adds to the shader it draws: its processor time per frame
// shown (all its threads, not the X server's) over the shader's alone at the
// sizes its views drew.
void drawnRows(Table &table, const QVector<ProgramRun> &runs, const ShaderRuns &drawn)
{
    QVector<double> programCpu;
    for (const ProgramRun &run : runs)
        programCpu += run.programCpuMsPerFrame;
    table.row({ QString(), QStringLiteral("shader alone at the drawn size, same stretch"), figure(drawn.wall, 1),
                figure(drawn.cpu, 1) });
    // The shader's cost keeps its floor here; only the rows of shaderRows are net of it. A program
    // at 9 ms over a shader at 6 ms gives 1.5.
    table.row({ QString(), QStringLiteral("program over shader at the drawn size"), QString(),
                figure(ratios(programCpu, drawn.cpu), 3) });
}

// How the screens of a display share the flight, each measured in turn: a
// display of several screens with the Screens setting's 'same' and
// 'across', one screen with the defaults.
struct ScreensMode {
    QString name;
    QByteArray settings;
};

QVector<ScreensMode> screensModes(const QList<QSize> &display)
{
    // A single mode with no name and no settings: the label then has no suffix and the program
    // gets no settings file.
    if (display.size() == 1)
        return { { QString(), QByteArray() } };
    QVector<ScreensMode> modes;
    for (const QtRainSettings::Screens screens : { QtRainSettings::Screens::Same, QtRainSettings::Screens::Across }) {
        const QString name = QtRainSettings::screensText(screens);
        // The text of a settings file with one key in its General group, which runProgram takes as
        // the program's settings.
        modes += { name, "[General]\n" + (QtRainSettings::screensKey + QLatin1Char('=') + name).toUtf8() + '\n' };
    }
    return modes;
}

QString modeLabel(const QList<QSize> &display, const ScreensMode &mode)
{
    return mode.name.isEmpty() ? displayText(display) : displayText(display) + QLatin1Char(' ') + mode.name;
}

// 3. Keeps the runs for the start-up figures.
bool measureProgram(const Options &options, Shaders &shaders, const QMap<QString, FrameCost> &net,
                    QTextStream &out, QVector<QPair<QString, QVector<ProgramRun>>> *starts)
{
    out << "3. kelvane /s on private X screens: frames shown over " << options.interval
        << " s, from a second after its first frame\n";
    Table table(out, { 26, 46, 30, 30 });
    table.row({ QStringLiteral("screens"), QString(), QStringLiteral("wall"), QStringLiteral("CPU") });
    for (const QList<QSize> &display : options.displays) {
        const QVector<ScreensMode> modes = screensModes(display);
        // One list of runs per mode and, beside it, one of drawn costs, both indexed by the mode's
        // place in modes.
        QVector<QVector<ProgramRun>> runs(modes.size());
        QVector<ShaderRuns> drawn(modes.size());
        // One of each is enough although there may be several modes: they are filled only for a
        // display of one screen, which has exactly one mode, so their entries line up with its
        // runs.
        ShaderRuns shipped;
        ShaderRuns floor;
        // The modes in alternate runs, so that a change of load on the
        // machine falls on all.
        for (int run = 0; run < options.runs; ++run) {
            for (int k = 0; k < modes.size(); ++k) {
                const QString label = modeLabel(display, modes.at(k));
                const ProgramRun result = runProgram(options.program, { QStringLiteral("/s") }, display,
                                                     options.interval, 0, modes.at(k).settings);
                // The first failed run ends the whole part, and the rows of this display are not
                // printed.
                if (!result.ok) {
                    QTextStream(stderr) << "kelvane-bench: " << options.program << " /s on " << label << ": "
                                        << result.error << '\n';
                    return false;
                }
                runs[k] += result;
                // The shader is timed right after the program has ended, over the interval that
                // this very run reported, so the two costs are close in time and cover the same
                // part of the walk.
                if (display.size() == 1 && !measureStretch(shaders, display.first(), result, shipped, floor))
                    return false;
                if (!measureDrawn(shaders, result, drawn[k])) {
                    QTextStream(stderr) << "kelvane-bench: the shader alone at the sizes drawn on " << label
                                        << " failed\n";
                    return false;
                }
            }
        }
        // Printing waits until all runs of all modes are in, since the runs alternate between the
        // modes.
        for (int k = 0; k < modes.size(); ++k) {
            const QString label = modeLabel(display, modes.at(k));
            // Kept for part 4, which takes its start-up and memory figures from these runs instead
            // of starting /s again.
            starts->append(qMakePair(QStringLiteral("/s on ") + label, runs.at(k)));
            programRows(table, label, runs.at(k));
            if (display.size() == 1) {
                const QString size = sizeText(display.first());
                const FrameCost walk = net.value(size);
                // value() gives a cost of zero for a size that is not in the map, and shaderRows
                // would divide by it. The null pointer says instead that there is no such figure.
                shaderRows(table, runs.at(k), shipped, floor, net.contains(size) ? &walk : nullptr);
            }
            drawnRows(table, runs.at(k), drawn.at(k));
        }
    }
    out << "   (net of the floor: less the empty shader's frame at the same size and times; program CPU:\n"
           "   all its threads, and in the ratios net of the floor the X server's as well; the drawn size:\n"
           "   each frame's, its screen's size at the scale its view drew it at, the shader's cost weighed\n"
           "   by the frames drawn at each; same and across: the Screens setting)\n\n";
    return true;
}

// 3b. The same run of /s with the frame rate capped, beside the default in
// alternate runs, so that all see the same machine.
bool measureFrameRateCap(const Options &options, QTextStream &out)
{
    const QList<QSize> display = { QSize(640, 360) };
    out << "3b. kelvane /s on " << displayText(display)
        << " with the frame rate capped, against the default, in alternate runs\n";
    Table table(out, { 22, 44, 30, 30 });
    table.row({ QStringLiteral("frame rate"), QString(), QStringLiteral("wall"), QStringLiteral("CPU") });
    // The default first, then each cap.
    QVector<int> rates { 0 };
    // Rate 0 stands for the default and is no cap. With the three caps this makes four program
    // runs per round, or 20 with the default five rounds.
    for (const int rate : cappedFrameRates)
        rates += rate;
    QVector<QVector<ProgramRun>> runs(rates.size());
    for (int run = 0; run < options.runs; ++run) {
        for (int k = 0; k < rates.size(); ++k) {
            // A cap of 20 becomes a General group with FrameRate=20. For the default rate the
            // settings stay empty, so the program runs without a settings file.
            const QByteArray cap = rates.at(k) > 0
                ? QByteArrayLiteral("[General]\nFrameRate=") + QByteArray::number(rates.at(k)) + '\n'
                : QByteArray();
            const ProgramRun result =
                runProgram(options.program, { QStringLiteral("/s") }, display, options.interval, 0, cap);
            if (!result.ok) {
                QTextStream(stderr) << "kelvane-bench: " << options.program << " /s capped on "
                                    << displayText(display) << ": " << result.error << '\n';
                return false;
            }
            // Indexed like rates, so the rows below can name the cap that each list was run with.
            runs[k] += result;
        }
    }
    for (int k = 0; k < rates.size(); ++k) {
        QVector<double> fps, load, programCpu, scales;
        for (const ProgramRun &run : qAsConst(runs.at(k))) {
            fps += run.framesPerSecond;
            load += run.programCpuLoad;
            programCpu += run.programCpuMsPerFrame;
            for (double scale : run.settledScales)
                scales += scale;
        }
        table.row({ rates.at(k) > 0 ? QStringLiteral("%1 (cap)").arg(rates.at(k)) : QStringLiteral("default"),
                    QStringLiteral("frames shown per second"), figure(fps, 2) });
        table.row({ QString(), QStringLiteral("processor seconds a second: program"), QString(), figure(load, 2) });
        table.row({ QString(), QStringLiteral("ms per frame shown: program"), QString(), figure(programCpu, 1) });
        table.row({ QString(), QStringLiteral("scale settled on"), figure(scales, 2) });
    }
    out << '\n';
    return true;
}

// 3c. Nobody sees a blanked display: what the program spends then.
bool measureBlanked(const Options &options, QTextStream &out)
{
    // Fixed, so the --screens option has no bearing on this part; it is the same for 3b's display.
    const QSize screen(320, 180);
    out << "3c. kelvane /s on " << sizeText(screen) << " for " << options.interval
        << " s while the X server's screen saver blanks the display\n";
    Table table(out, { 22, 44, 30 });
    // One total per run over the blanked seconds, not a rate: 0.5 processor seconds with an
    // interval of 10 s is a load of 0.05.
    QVector<double> frames, cpu;
    for (int run = 0; run < options.runs; ++run) {
        const BlankedRun result = runBlanked(options.program, { QStringLiteral("/s") }, screen, options.interval);
        if (!result.ok) {
            QTextStream(stderr) << "kelvane-bench: " << options.program << " /s blanked on " << sizeText(screen)
                                << ": " << result.error << '\n';
            return false;
        }
        frames += result.frames;
        cpu += result.programCpuSeconds;
    }
    table.row({ QStringLiteral("blanked"), QStringLiteral("frames shown"), figure(frames, 0) });
    table.row({ QString(), QStringLiteral("processor seconds: program"), figure(cpu, 2) });
    out << '\n';
    return true;
}

// 4.
bool measureStartUp(const Options &options, QVector<QPair<QString, QVector<ProgramRun>>> starts, QTextStream &out)
{
    // The last display of one screen is used for the dialog, which is 1920x1080 with the default
    // screens. When every display has several screens, the last display stands in.
    QList<QSize> dialogScreen = options.displays.last();
    for (const QList<QSize> &display : options.displays) {
        if (display.size() == 1)
            dialogScreen = display;
    }
    QVector<ProgramRun> dialogRuns;
    for (int run = 0; run < options.runs; ++run) {
        // A few frames in, so that the memory is that of a running dialog.
        const ProgramRun result = runProgram(options.program, {}, dialogScreen, 0, 3);
        if (!result.ok) {
            QTextStream(stderr) << "kelvane-bench: " << options.program << " (settings) on "
                                << displayText(dialogScreen) << ": " << result.error << '\n';
            return false;
        }
        dialogRuns += result;
    }
    // starts is this function's own copy, so the dialog's row is added here without touching
    // main's list. If part 3 was not chosen, it is the only row.
    starts += qMakePair(QStringLiteral("settings on ") + displayText(dialogScreen), dialogRuns);

    out << "4. Start-up\n";
    Table table(out, { 34, 30, 26 });
    table.row({ QStringLiteral("mode"), QStringLiteral("to first frame shown, ms"), QStringLiteral("peak RSS, MB") });
    for (const auto &start : qAsConst(starts)) {
        QVector<double> firstFrame, memory;
        for (const ProgramRun &run : start.second) {
            firstFrame += run.firstFrameMs;
            memory += run.peakResidentMb;
        }
        table.row({ start.first, figure(firstFrame, 0), figure(memory, 1) });
    }
    return true;
}

} // namespace

// Exit codes: 0 when all chosen parts were measured, 1 for bad arguments, 2 when drawing off
// screen fails, 3 when part 3, 3b, 3c or 4 fails.
int main(int argc, char **argv)
{
    QtApplication application(argc, argv);
    Options options;
    if (!parseOptions(application, &options))
        return 1;

    // Removes its directory when it goes out of scope. Being declared before the shaders, it is
    // destroyed after them, so the file's path stays good for as long as they exist.
    QTemporaryDir scratch;
    const QString emptyPath = scratch.filePath(QStringLiteral("empty.glsl"));
    QFile empty(emptyPath);
    if (empty.open(QIODevice::WriteOnly))
        empty.write("void main()\n{\n    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);\n}\n");
    // Closing writes out what is still buffered, so the shader's text is complete on disk before a
    // renderer reads it.
    empty.close();

    Shaders shaders(options, emptyPath);
    // Besides warming up, this finds out before any output whether all three shaders can draw at
    // every size, since measureShaders times its first frame straight away.
    for (const QSize &size : qAsConst(options.sizes)) {
        if (!shaders.warmUp(size)) {
            QTextStream(stderr) << "kelvane-bench: cannot draw off screen (no OpenGL, or a shader did not build)\n";
            return 2;
        }
    }

    QTextStream out(stdout);
    out << "Kelvane benchmark\n"
        << "GL: " << shaders.shipped.glDescription() << '\n'
        << "Machine: " << QThread::idealThreadCount() << " processors; load average " << loadAverage()
        << " at the start\n"
        << "Figures: median [least, greatest] of " << options.runs << " runs; off-screen frames at "
        << options.times.size() << " times from " << options.times.first() << " to " << options.times.last()
        << " s of the " << walkSeconds << " s walk\n\n";
    // Shows the heading before the first long measurement starts.
    out.flush();

    QMap<QString, FrameCost> net;
    QVector<QPair<QString, QVector<ProgramRun>>> starts;
    // Names must match exactly, so "3" does not bring in 3b or 3c.
    const auto part = [&options](const char *name) { return options.parts.contains(QLatin1String(name)); };
    // Runs before part 3, which looks up the net costs gathered here. Without part 1 the map stays
    // empty, and part 3 leaves out its row over the walk.
    if (part("1") && !measureShaders(options, shaders, out, &net)) {
        QTextStream(stderr) << "kelvane-bench: a frame failed\n";
        return 2;
    }
    // The parts run from left to right and the first failure skips the rest. Part 3 has to come
    // before part 4, which prints the runs that it left in starts.
    if ((part("3") && !measureProgram(options, shaders, net, out, &starts))
        || (part("3b") && !measureFrameRateCap(options, out)) || (part("3c") && !measureBlanked(options, out))
        || (part("4") && !measureStartUp(options, starts, out)))
        return 3;
    // Read again to set beside the figure in the heading: a large difference tells that the
    // machine's load changed during the measurements.
    out << "\nLoad average at the end: " << loadAverage() << '\n';
    return 0;
}
