#include "render/QtRenderScale.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/TestMain.h"

#include <QRandomGenerator>

// The scale a view draws at, chosen from frame times alone: fed the times
// of a simulated machine, frame by frame as a view would, it must keep to a
// third of each axis at least and full size at most, settle within five
// seconds of the start or of a change of load, change at most every two
// seconds and never go back and forth under steady load.
class tst_QtRenderScale : public QObject
{
    Q_OBJECT

private slots:
    void identity();
    void settlesOnTheMachine_data();
    void settlesOnTheMachine();
    void pinnedScaleStays_data();
    void pinnedScaleStays();
    void pinnedFromText_data();
    void pinnedFromText();
    void pinnedFromEnvironment_data();
    void pinnedFromEnvironment();
    void drawnSize_data();
    void drawnSize();
    void screensOfOnePictureDrawAtOneScale();
};

namespace {

// A machine on which a frame costs a fixed part plus a part per pixel
// drawn, both times the load of the moment, with some noise.
struct Machine {
    QSize pixels;
    double fixedMs;
    double perPixelNs;
    double noise;       // largest share a frame time strays by, either way
    double loadChange;  // seconds into the run; 0 for none
    double loadBefore;
    double loadAfter;
    // Seconds into the run when loadBefore is back; 0 for a load that stays.
    double loadEnd = 0;

    bool passing() const { return loadEnd > 0; }
    // When the load last changed; 0 for never.
    double lastChange() const { return passing() ? loadEnd : loadChange; }
    double loadAt(double now) const
    {
        if (loadChange <= 0 || now < loadChange || (passing() && now >= loadEnd))
            return loadBefore;
        return loadAfter;
    }
    double finalLoad() const { return loadAt(1e9); }
    // Which stretch of one load the time falls in: 0 before the load
    // changed, 1 after, 2 after a passing load passed.
    int stretch(double now) const
    {
        return (loadChange > 0 && now >= loadChange ? 1 : 0) + (passing() && now >= loadEnd ? 1 : 0);
    }

    double frameSeconds(double now, double scale, QRandomGenerator &random) const
    {
        const double load = loadAt(now);
        const double pixelCount = double(pixels.width()) * pixels.height() * scale * scale;
        const double stray = 1.0 + noise * (random.generateDouble() * 2.0 - 1.0);
        return load * (fixedMs * 1e-3 + pixelCount * perPixelNs * 1e-9) * stray;
    }
};

struct Frame {
    double start;
    double scale;
};

const double runSeconds = 30;
const double tick = 0.025;

// Draws frames as a view does: one per 25 ms tick, or back to back when a
// frame takes longer than that.
QVector<Frame> run(const Machine &machine, QtRenderScale &scale)
{
    QRandomGenerator random(19);
    QVector<Frame> frames;
    scale.start(machine.pixels);
    double now = 0;
    while (now < runSeconds) {
        frames += Frame { now, scale.scale() };
        const double seconds = machine.frameSeconds(now, scale.scale(), random);
        now += seconds;
        scale.frameDrawn(now, seconds);
        now += qMax(0.0, tick - seconds);
    }
    return frames;
}

// The frames on which the scale differs from the frame before.
QVector<Frame> changes(const QVector<Frame> &frames)
{
    QVector<Frame> result;
    for (int k = 1; k < frames.size(); ++k) {
        if (frames.at(k).scale != frames.at(k - 1).scale)
            result += frames.at(k);
    }
    return result;
}

// "0.5 from 0 s, 1 from 2.1 s": the scale's course, for a failure's message.
QString course(const QVector<Frame> &frames)
{
    QStringList steps;
    for (const Frame &frame : QVector<Frame> { frames.first() } + changes(frames))
        steps += QStringLiteral("%1 from %2 s").arg(frame.scale, 0, 'f', 4).arg(frame.start, 0, 'f', 2);
    return steps.join(QStringLiteral(", "));
}

} // namespace

Q_DECLARE_METATYPE(Machine)

void tst_QtRenderScale::identity()
{
    QtRenderScale scale;
    QCOMPARE(scale.scale(), 1.0);
}

void tst_QtRenderScale::settlesOnTheMachine_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    // Frames drawn below full size while the machine could draw it; -1
    // where it cannot.
    QTest::addColumn<int>("blurredAtMost");

    const QSize fullHd(1920, 1080);
    // Software GL here: about 0.3 us a pixel.
    QTest::newRow("steady fast") << Machine { fullHd, 1, 1, 0, 0, 1, 1 } << 1.0 << 1.0 << 1;
    QTest::newRow("steady slow") << Machine { fullHd, 5, 300, 0, 0, 1, 1 } << 1.0 / 3 << 1.0 / 3 << -1;
    QTest::newRow("small preview") << Machine { QSize(160, 90), 1, 300, 0, 0, 1, 1 } << 1.0 << 1.0 << 0;
    QTest::newRow("in between") << Machine { QSize(640, 360), 2, 300, 0, 0, 1, 1 } << 0.5 << 0.8 << -1;
    QTest::newRow("slow start then fast")
        << Machine { QSize(1280, 720), 1, 30, 0, 6, 4, 1 } << 1.0 << 1.0 << -1;
    QTest::newRow("noisy times") << Machine { QSize(640, 360), 2, 300, 0.3, 0, 1, 1 } << 0.5 << 0.8 << -1;
    QTest::newRow("sudden load") << Machine { QSize(1280, 720), 1, 25, 0.05, 10, 1, 4 } << 0.4 << 0.75
                                 << -1;
    // Full size in 30 ms, and a second of load that makes it too slow: once
    // the load has gone, full size is back within the settling time.
    const QSize smallScreen(640, 360);
    QTest::newRow("passing load 1.5") << Machine { smallScreen, 2, 120, 0.05, 10, 1, 1.5, 11 } << 1.0 << 1.0 << -1;
    QTest::newRow("passing load 2") << Machine { smallScreen, 2, 120, 0.05, 10, 1, 2, 11 } << 1.0 << 1.0 << -1;
    QTest::newRow("passing load 3") << Machine { smallScreen, 2, 120, 0.05, 10, 1, 3, 11 } << 1.0 << 1.0 << -1;
    QTest::newRow("passing load 3, noisy") << Machine { smallScreen, 2, 120, 0.2, 10, 1, 3, 11 } << 1.0 << 1.0 << -1;
    // Steady loads just beyond what full size or a step below it can take,
    // where trying the scale found too slow again would go back and forth.
    QTest::newRow("full size just too slow")
        << Machine { smallScreen, 2, 180, 0.2, 0, 1, 1 } << 0.75 << 0.9167 << -1;
    QTest::newRow("mostly fixed cost, too slow")
        << Machine { smallScreen, 30, 80, 0.1, 0, 1, 1 } << 0.5 << 0.75 << -1;
}

void tst_QtRenderScale::settlesOnTheMachine()
{
    QFETCH(Machine, machine);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(int, blurredAtMost);

    QtRenderScale scale;
    const QVector<Frame> frames = run(machine, scale);

    for (const Frame &frame : frames) {
        QVERIFY(frame.scale >= QtRenderScale::floor - 1e-9);
        QVERIFY(frame.scale <= QtRenderScale::ceiling);
    }
    // The first frames are drawn smallScreen until the machine's pace is known;
    // after that first choice, at most one change every two seconds.
    const QVector<Frame> changed = changes(frames);
    for (int k = 1; k < changed.size(); ++k)
        QVERIFY2(changed.at(k).start - changed.at(k - 1).start >= 2.0,
                 qPrintable(QStringLiteral("changes at %1 s and %2 s")
                                .arg(changed.at(k - 1).start).arg(changed.at(k).start)));
    // Settled within five seconds of the start and of the change of load.
    const double settleBy = machine.lastChange() + 5.0;
    if (!changed.isEmpty())
        QVERIFY2(changed.last().start <= settleBy, qPrintable(course(frames)));
    // Under one load the scale moves one way only: no going back and forth.
    for (int k = 2; k < changed.size(); ++k) {
        const bool sameLoad = machine.stretch(changed.at(k - 1).start) == machine.stretch(changed.at(k).start);
        const double before = changed.at(k - 1).scale - changed.at(k - 2).scale;
        const double after = changed.at(k).scale - changed.at(k - 1).scale;
        if (sameLoad)
            QVERIFY2(before * after > 0, qPrintable(course(frames)));
    }

    const double settled = frames.last().scale;
    QVERIFY2(settled >= lowest - 1e-9 && settled <= highest + 1e-9, qPrintable(course(frames)));
    int blurred = 0;
    for (const Frame &frame : frames)
        blurred += frame.scale < 1.0 ? 1 : 0;
    if (blurredAtMost >= 0)
        QVERIFY2(blurred <= blurredAtMost, qPrintable(QString::number(blurred)));
    // Settled below full size only where full size misses the pace, and
    // then at a scale that keeps it where the floor allows.
    QRandomGenerator calm(1);
    const Machine steady { machine.pixels, machine.fixedMs, machine.perPixelNs, 0, 0, machine.finalLoad(), 1 };
    const double budget = 1.0 / QtRenderScale::framesPerSecond;
    if (settled < 1.0)
        QVERIFY(steady.frameSeconds(0, 1.0, calm) > budget);
    if (settled > QtRenderScale::floor + 1e-9)
        QVERIFY(steady.frameSeconds(0, settled, calm) <= budget);
}

void tst_QtRenderScale::pinnedScaleStays_data()
{
    QTest::addColumn<double>("pinned");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("perPixelNs");
    QTest::addColumn<double>("expected");

    QTest::newRow("full size on a slow machine") << 1.0 << QSize(1920, 1080) << 300.0 << 1.0;
    QTest::newRow("half on a fast one") << 0.5 << QSize(1920, 1080) << 1.0 << 0.5;
    QTest::newRow("below the floor") << 0.1 << QSize(640, 360) << 300.0 << 1.0 / 3;
    QTest::newRow("above full size") << 3.0 << QSize(640, 360) << 300.0 << 1.0;
}

void tst_QtRenderScale::pinnedScaleStays()
{
    QFETCH(double, pinned);
    QFETCH(QSize, pixels);
    QFETCH(double, perPixelNs);
    QFETCH(double, expected);

    QtRenderScale scale;
    scale.pin(pinned);
    for (const Frame &frame : run(Machine { pixels, 1, perPixelNs, 0.2, 0, 1, 1 }, scale))
        QCOMPARE(frame.scale, expected);
}

void tst_QtRenderScale::pinnedFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("pinned");
    QTest::addColumn<bool>("understood");

    QTest::newRow("unset") << QString() << 0.0 << true;
    QTest::newRow("empty") << QStringLiteral(" ") << 0.0 << true;
    QTest::newRow("one") << QStringLiteral("1") << 1.0 << true;
    QTest::newRow("a half") << QStringLiteral("0.5") << 0.5 << true;
    QTest::newRow("spaced") << QStringLiteral(" 0.5 ") << 0.5 << true;
    QTest::newRow("below the floor") << QStringLiteral("0.01") << 1.0 / 3 << true;
    QTest::newRow("zero") << QStringLiteral("0") << 1.0 / 3 << true;
    QTest::newRow("negative") << QStringLiteral("-1") << 1.0 / 3 << true;
    QTest::newRow("minus infinity") << QStringLiteral("-inf") << 1.0 / 3 << true;
    QTest::newRow("above full size") << QStringLiteral("2") << 1.0 << true;
    QTest::newRow("infinity") << QStringLiteral("inf") << 1.0 << true;
    QTest::newRow("a word") << QStringLiteral("abc") << 0.0 << false;
    QTest::newRow("not a number") << QStringLiteral("nan") << 0.0 << false;
    QTest::newRow("a number and more") << QStringLiteral("0.5x") << 0.0 << false;
    QTest::newRow("a comma") << QStringLiteral("0,5") << 0.0 << false;
}

void tst_QtRenderScale::pinnedFromText()
{
    QFETCH(QString, text);
    QFETCH(double, pinned);
    QFETCH(bool, understood);

    bool understoodHere = !understood;
    QCOMPARE(QtRenderScale::pinnedFromText(text, &understoodHere), pinned);
    QCOMPARE(understoodHere, understood);
}

void tst_QtRenderScale::pinnedFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("pinned");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("unset") << QByteArray() << 0.0 << QByteArray();
    QTest::newRow("a half") << QByteArray("0.5") << 0.5 << QByteArray();
    QTest::newRow("zero") << QByteArray("0") << 1.0 / 3 << QByteArray();
    QTest::newRow("a word") << QByteArray("sharp") << 0.0
                            << QByteArray("kelvane: KELVANE_RENDER_SCALE=sharp is not a number from 0.33 to 1, "
                                          "ignored\n");
}

void tst_QtRenderScale::pinnedFromEnvironment()
{
    QFETCH(QByteArray, value);
    QFETCH(double, pinned);
    QFETCH(QByteArray, said);

    if (value.isNull())
        qunsetenv("KELVANE_RENDER_SCALE");
    else
        qputenv("KELVANE_RENDER_SCALE", value);
    // Each view reads it: said once however often it is read.
    StandardErrorCapture capture;
    QVERIFY(capture.isCapturing());
    QCOMPARE(QtRenderScale::pinnedFromEnvironment(), pinned);
    QCOMPARE(QtRenderScale::pinnedFromEnvironment(), pinned);
    QCOMPARE(capture.finish(), said);
    qunsetenv("KELVANE_RENDER_SCALE");
}

void tst_QtRenderScale::drawnSize_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("drawn");

    QTest::newRow("full") << QSize(1920, 1080) << 1.0 << QSize(1920, 1080);
    QTest::newRow("a third") << QSize(1920, 1080) << 1.0 / 3 << QSize(640, 360);
    QTest::newRow("rounded") << QSize(641, 361) << 0.5 << QSize(321, 181);
    QTest::newRow("never empty") << QSize(1, 1) << 1.0 / 3 << QSize(1, 1);
}

void tst_QtRenderScale::drawnSize()
{
    QFETCH(QSize, pixels);
    QFETCH(double, scale);
    QFETCH(QSize, drawn);
    QCOMPARE(QtRenderScale::drawnSize(pixels, scale), drawn);
}

// The views that show one picture together draw at the lowest of their
// scales, among those that animate; the others each at their own.
void tst_QtRenderScale::screensOfOnePictureDrawAtOneScale()
{
    QtRenderScale large;
    QtRenderScale small;
    QtRenderScale other;
    // Slow frames: each stays at the scale it starts at, which its size decides.
    large.start(QSize(1920, 1080));
    small.start(QSize(64, 36));
    other.start(QSize(64, 36));
    for (QtRenderScale *scale : { &large, &small, &other })
        scale->frameShown(1.0, 0.5);
    QVERIFY2(large.scale() < small.scale(), qPrintable(QStringLiteral("%1, %2").arg(large.scale()).arg(small.scale())));
    QCOMPARE(small.pictureScale(), small.scale());

    large.setSharesPicture(true);
    small.setSharesPicture(true);
    QCOMPARE(small.pictureScale(), large.scale());
    QCOMPARE(large.pictureScale(), large.scale());
    // Not one of them.
    QCOMPARE(other.pictureScale(), other.scale());

    // A view that no longer animates holds no other back.
    large.leaveRound();
    QCOMPARE(small.pictureScale(), small.scale());
    large.frameShown(2.0, 0.5);
    QCOMPARE(small.pictureScale(), large.scale());
    small.setSharesPicture(false);
    QCOMPARE(small.pictureScale(), small.scale());
}

KELVANE_TEST_MAIN(tst_QtRenderScale)
#include "tst_qtrenderscale.moc"
