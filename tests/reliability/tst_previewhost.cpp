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
// with exit code 0, soon after the host has gone.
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
        QElapsedTimer sinceStarted;
        QElapsedTimer sinceDestroyed;
        qint64 destroyedAfter;
        qint64 endedAfter;
        Phase phase;
    };
    bool start(Run &run);
    void destroyHost(Run &run);
    void destroyHostWhenDrawing(Run &run);
    Phase phase(const Run &run) const;
    static bool ended(Run &run);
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
    run.endedAfter = -1;
    run.program.reset(new TestProcess);
    run.program->setOutput(TestProcess::Forwarded, TestProcess::Dropped);
    run.sinceStarted.start();
    return run.program->start({ QStringLiteral("/p"), QString::number(run.host) });
}

// Whether run has ended, noting how long after its host when it is seen to
// have.
bool tst_PreviewHost::ended(Run &run)
{
    if (run.endedAfter < 0 && !run.program->isRunning())
        run.endedAfter = run.sinceDestroyed.isValid() ? run.sinceDestroyed.elapsed() : 0;
    return run.endedAfter >= 0;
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
    run.sinceDestroyed.start();
    m_client->destroyWindow(run.host);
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
    qint64 slowest = 0;
    for (int i = 0; i < runCount; ++i) {
        const Run &run = runs[i];
        const QByteArray where = QByteArray("run ") + QByteArray::number(i) + ", host destroyed after "
            + QByteArray::number(run.destroyedAfter) + " ms, " + phaseName(run.phase);
        QVERIFY2(run.program->exitCode() == 0, where.constData());
        QVERIFY2(run.endedAfter <= TimeLimit::endAfterHostGone(),
                 (where + ": ended " + QByteArray::number(run.endedAfter) + " ms after").constData());
        ++phaseCounts[run.phase];
        slowest = std::max(slowest, run.endedAfter);
    }
    qInfo("%d runs ended with code 0, the slowest %lld ms after its host; drawing began %lld ms after the start",
          runCount, slowest, drawingAfter);
    for (int phase = 0; phase < PhaseCount; ++phase)
        qInfo("host destroyed %s: %d runs", phaseName(phase), phaseCounts[phase]);
}

QTEST_GUILESS_MAIN(tst_PreviewHost)
#include "tst_previewhost.moc"
