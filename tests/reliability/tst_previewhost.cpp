#include "tests/support/FrameLog.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The preview's host window destroyed at any moment of the program's life:
// before it has looked at the host, while it embeds itself and builds its
// shaders, and while it draws. Every run must end by itself, normally and
// with exit code 0, soon after the host has gone: within a look for the host
// and an end (TimeLimit::endAfterHostGone) from the moment it can see that
// the host is gone. That is when the server has destroyed the host, or, for
// a program drawing a frame then, when that frame is shown (its frame log
// says when), since a frame is not broken off; a program still starting
// looks once it has started, which may take what a start takes. The pace of
// that frame and of a start is the machine's, slower beside other tests, so
// the bound leaves it out; every later frame counts.
class tst_PreviewHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsSoonAfterTheHost();

private:
    // Where the program was when its host went.
    enum Phase { NotEmbedded, Embedded, Shown, Drawing, PhaseCount };

    struct Run {
        xcb_window_t host;
        std::unique_ptr<TestProcess> program;
        std::unique_ptr<FrameLog> frames;
        QElapsedTimer sinceStarted;
        // On the frame log's clock.
        qint64 destroyedNs;
        qint64 endedNs;
        qint64 destroyedAfter;
        Phase phase;
    };
    bool start(Run &run);
    void destroyHost(Run &run);
    void destroyHostWhenDrawing(Run &run);
    Phase phase(const Run &run) const;
    static bool ended(Run &run);
    static qint64 seenGoneNs(const Run &run);
    static qint64 endLimit(const Run &run);
    bool runBatch(std::vector<Run> &runs, int first, int last, const std::function<void(Run &, int)> &destroy);

    std::unique_ptr<XcbClient> m_client;
};

namespace {

constexpr int runCount = 100;
// Runs side by side; each mostly waits for its once-a-second host check.
constexpr int parallelRuns = 2;
// A tiny host: the picture matters only as a sign that drawing has begun.
const QRect hostGeometry(0, 0, 16, 12);
// The host's background, which shows through the preview until it draws.
constexpr QRgb hostColour = 0xff00ff;

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

bool showsOnly(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) != colour)
                return false;
        }
    }
    return true;
}

const char *phaseName(int phase)
{
    static const char *const names[] = { "before embedding", "embedded, not yet shown", "shown, not yet drawn",
                                         "drawing" };
    return names[phase];
}

} // namespace

void tst_PreviewHost::initTestCase()
{
    QVERIFY2(QFileInfo(TestProcess::binary()).isExecutable(),
             "KELVANE_BINARY must name the built program");
    // One connection for the whole run: an X server that loses its last
    // client resets, and refuses connections for a moment while it does.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

bool tst_PreviewHost::start(Run &run)
{
    run.host = m_client->createWindow(hostGeometry, hostColour);
    run.destroyedAfter = -1;
    run.destroyedNs = -1;
    run.endedNs = -1;
    run.program.reset(new TestProcess);
    run.program->setOutput(TestProcess::Forwarded, TestProcess::Kept);
    run.program->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    run.frames.reset(new FrameLog(run.program.get()));
    run.sinceStarted.start();
    return run.program->start({ QStringLiteral("/p"), QString::number(run.host) });
}

// Whether run has ended, noting when it is seen to have.
bool tst_PreviewHost::ended(Run &run)
{
    if (run.endedNs < 0 && !run.program->isRunning())
        run.endedNs = nowNs();
    return run.endedNs >= 0;
}

// When run could first see that its host had gone: when the server had
// destroyed it, or when the frame it was drawing then was shown. Any frame
// after that one counts against it.
qint64 tst_PreviewHost::seenGoneNs(const Run &run)
{
    for (const FrameLogLine &frame : run.frames->frames()) {
        if (frame.ns >= run.destroyedNs)
            return frame.ns;
    }
    return run.destroyedNs;
}

// How long after seenGoneNs run may take to end. One that has not drawn yet
// is still starting and looks for its host once started.
qint64 tst_PreviewHost::endLimit(const Run &run)
{
    if (run.frames->frames().isEmpty())
        return std::max<qint64>(0, TimeLimit::start() - run.destroyedAfter) + TimeLimit::endAfterHostGone();
    return TimeLimit::endAfterHostGone();
}

tst_PreviewHost::Phase tst_PreviewHost::phase(const Run &run) const
{
    const QVector<xcb_window_t> children = m_client->children(run.host);
    if (children.isEmpty())
        return NotEmbedded;
    if (!m_client->isViewable(children.first()))
        return Embedded;
    return showsOnly(m_client->grab(run.host), hostColour) ? Shown : Drawing;
}

void tst_PreviewHost::destroyHost(Run &run)
{
    run.phase = phase(run);
    run.destroyedAfter = run.sinceStarted.elapsed();
    // Gone once the server answers.
    m_client->destroyWindow(run.host);
    run.destroyedNs = nowNs();
}

void tst_PreviewHost::destroyHostWhenDrawing(Run &run)
{
    if (phase(run) == Drawing || !run.program->isRunning())
        destroyHost(run);
    else
        QTimer::singleShot(5, this, [this, &run] { destroyHostWhenDrawing(run); });
}

// Starts runs first to last - 1 side by side, has destroy take each host
// away, and waits until all of them have ended.
bool tst_PreviewHost::runBatch(std::vector<Run> &runs, int first, int last,
                               const std::function<void(Run &, int)> &destroy)
{
    for (int i = first; i < last; ++i) {
        if (!start(runs[i]))
            return false;
        destroy(runs[i], i);
    }
    return QTest::qWaitFor(
        [&] { return std::all_of(&runs[first], &runs[last], [](Run &run) { return ended(run); }); },
        2 * TimeLimit::start());
}

void tst_PreviewHost::endsSoonAfterTheHost()
{
    std::vector<Run> runs(runCount);
    // The first hosts go as soon as their previews draw, which also shows
    // how long the program takes to get there on this machine.
    QVERIFY(runBatch(runs, 0, parallelRuns, [this](Run &run, int) { destroyHostWhenDrawing(run); }));
    qint64 drawingAfter = 0;
    for (int i = 0; i < parallelRuns; ++i)
        drawingAfter = std::max(drawingAfter, runs[i].destroyedAfter);
    // The other hosts go at moments spread evenly from the start to a little
    // after the first drawing.
    const int spread = int(drawingAfter * 5 / 4);
    const int spreadRuns = runCount - parallelRuns;
    for (int first = parallelRuns; first < runCount; first += parallelRuns) {
        QVERIFY(runBatch(runs, first, std::min(first + parallelRuns, runCount), [=](Run &run, int i) {
            QTimer::singleShot((i - parallelRuns) * spread / spreadRuns, this, [this, &run] { destroyHost(run); });
        }));
    }

    int phaseCounts[PhaseCount] = {};
    // Of the runs that had drawn and of those still starting.
    qint64 slowest[2] = {};
    for (int i = 0; i < runCount; ++i) {
        Run &run = runs[i];
        run.frames->read();
        const qint64 seen = seenGoneNs(run);
        const qint64 endedAfter = (run.endedNs - seen) / 1000000;
        const QByteArray where = QByteArray("run ") + QByteArray::number(i) + ", host destroyed after "
            + QByteArray::number(run.destroyedAfter) + " ms, " + phaseName(run.phase) + ", seen gone "
            + QByteArray::number((seen - run.destroyedNs) / 1000000) + " ms after";
        QVERIFY2(run.destroyedNs >= 0, (where + ": ended while its host was there").constData());
        QVERIFY2(run.program->exitCode() == 0, where.constData());
        QVERIFY2(endedAfter <= endLimit(run),
                 (where + ": ended " + QByteArray::number(endedAfter) + " ms after it could see the host gone")
                     .constData());
        ++phaseCounts[run.phase];
        qint64 &slowestLikeIt = slowest[run.frames->frames().isEmpty() ? 1 : 0];
        slowestLikeIt = std::max(slowestLikeIt, endedAfter);
    }
    qInfo("%d runs ended with code 0, the slowest %lld ms after it could see its host gone (%lld ms of those still "
          "starting); drawing began %lld ms after the start",
          runCount, slowest[0], slowest[1], drawingAfter);
    for (int phase = 0; phase < PhaseCount; ++phase)
        qInfo("host destroyed %s: %d runs", phaseName(phase), phaseCounts[phase]);
}

QTEST_GUILESS_MAIN(tst_PreviewHost)
#include "tst_previewhost.moc"
