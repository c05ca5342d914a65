#include "tests/support/FrameLog.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include "render/QtRenderScale.h"

#include <QtTest>

#include <memory>

// The program fits its frames to the machine, as its frame log shows
// (KELVANE_FRAME_LOG): where the machine cannot draw a full HD screen 24
// times a second it draws fewer pixels and so more frames, and where it can
// it keeps every pixel; two screens share the machine, and each either
// keeps the pace or draws less; a small preview keeps every pixel unless
// it falls behind; a preview that cannot be seen draws nothing until it can
// again.
class tst_FrameBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void previewIdleWhileItsHostIsHidden();
    void smallPreviewDrawsFullSize();
    void fullHdKeepsThePaceOrDrawsLess();
    void screensShareTheMachine();

private:
    bool start(const QStringList &arguments, const QByteArray &pinnedScale = QByteArray(),
               const QByteArray &display = QByteArray());
    // Frames shown a second over seconds, from a second after the first;
    // -1 when the program stopped showing frames.
    double framesPerSecond(double seconds);

    std::unique_ptr<XcbClient> m_client;
    xcb_window_t m_host = XCB_WINDOW_NONE;
    std::unique_ptr<TestProcess> m_program;
    std::unique_ptr<FrameLog> m_log;
};

namespace {

const QRect hostGeometry(0, 0, 160, 90);

} // namespace

void tst_FrameBudget::initTestCase()
{
    QVERIFY2(QFileInfo(TestProcess::binary()).isExecutable(),
             "KELVANE_BINARY must name the built program");
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    QCOMPARE(m_client->rootSize(), QSize(1920, 1080));
}

void tst_FrameBudget::cleanup()
{
    m_log.reset();
    m_program.reset();
    if (m_host != XCB_WINDOW_NONE)
        m_client->destroyWindow(m_host);
    m_host = XCB_WINDOW_NONE;
}

bool tst_FrameBudget::start(const QStringList &arguments, const QByteArray &pinnedScale, const QByteArray &display)
{
    m_log.reset();
    m_program.reset(new TestProcess);
    m_program->setOutput(TestProcess::Dropped, TestProcess::Kept);
    QProcessEnvironment &environment = m_program->environment();
    environment.insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("KELVANE_RENDER_SCALE"));
    if (!pinnedScale.isEmpty())
        environment.insert(QStringLiteral("KELVANE_RENDER_SCALE"), QString::fromLatin1(pinnedScale));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    m_log.reset(new FrameLog(m_program.get()));
    return m_program->start(arguments);
}

double tst_FrameBudget::framesPerSecond(double seconds)
{
    const qint64 begin = m_log->frames().first().ns + qint64(1e9);
    const qint64 end = begin + qint64(seconds * 1e9);
    if (!m_log->waitForFrameAt(end, TimeLimit::start()))
        return -1;
    int frames = 0;
    for (const FrameLogLine &frame : m_log->frames())
        frames += frame.ns >= begin && frame.ns < end ? 1 : 0;
    return frames / seconds;
}

void tst_FrameBudget::previewIdleWhileItsHostIsHidden()
{
    m_host = m_client->createWindow(hostGeometry, 0xff00ff);
    QVERIFY(start({ QStringLiteral("/p"), QString::number(m_host) }));
    QVERIFY(m_log->waitForFrames(3, TimeLimit::start()));

    m_client->setMapped(m_host, false);
    // A frame on its way when the host went may still arrive.
    QTest::qWait(TimeLimit::quiet());
    m_log->read();
    const int before = m_log->frames().size();
    QTest::qWait(TimeLimit::quiet());
    m_log->read();
    QCOMPARE(m_log->frames().size(), before);
    QVERIFY(m_program->isRunning());

    m_client->setMapped(m_host, true);
    QElapsedTimer resumed;
    resumed.start();
    QVERIFY(m_log->waitForFrames(before + 1, TimeLimit::resumeWhenSeen()));
    qInfo("drawing again after %lld ms", resumed.elapsed());
}

void tst_FrameBudget::smallPreviewDrawsFullSize()
{
    m_host = m_client->createWindow(hostGeometry, 0xff00ff);
    QVERIFY(start({ QStringLiteral("/p"), QString::number(m_host) }));
    QVERIFY(m_log->waitForFrames(1, TimeLimit::start()));
    // Long enough for the first choice and one more: the scale changes at
    // most once every two seconds.
    const qint64 end = m_log->frames().first().ns + qint64(5e9);
    QVERIFY(m_log->waitForFrameAt(end, TimeLimit::start() + 5000));
    const QVector<FrameLogLine> &frames = m_log->frames();
    // A view this small is tried whole from its first frame, on any machine.
    QCOMPARE(frames.first().scale, 1.0);
    // Then it draws less only once it has fallen behind: where the machine
    // keeps the pace, as an idle one does at this size, every frame is
    // whole. A busy machine may fall behind even here, and then fewer
    // pixels do bring the pace back. Behind means frames slower than 24 a
    // second with a fifth to spare, that is 30 a second. The choice rests
    // on the latest few frames at the scale it leaves; the first frames
    // shown include some that the toolkit composed without drawing.
    const qint64 paceNs = qint64(1e9 / 30);
    const int framesLookedAt = 8;
    int changed = 0;
    for (int k = 1; k < frames.size(); ++k) {
        if (frames.at(k).scale == frames.at(k - 1).scale)
            continue;
        const int since = changed;
        changed = k;
        if (frames.at(k).scale > frames.at(k - 1).scale)
            continue;
        qint64 slowest = 0;
        for (int before = qMax(qMax(1, since), k - framesLookedAt); before < k; ++before)
            slowest = qMax(slowest, frames.at(before).ns - frames.at(before - 1).ns);
        QVERIFY2(slowest > paceNs,
                 qPrintable(QStringLiteral("frame %1 drawn at scale %2 after frames of at most %3 ms")
                                    .arg(k)
                                    .arg(frames.at(k).scale)
                                    .arg(slowest / 1e6)));
        qInfo("drew less from frame %d, at scale %.2f, after a frame of %.1f ms", k, frames.at(k).scale,
              slowest / 1e6);
    }
}

void tst_FrameBudget::fullHdKeepsThePaceOrDrawsLess()
{
    const double seconds = 6;
    QVERIFY(start({ QStringLiteral("/s") }, "1"));
    QVERIFY(m_log->waitForFrames(1, TimeLimit::start()));
    const double fullSize = framesPerSecond(seconds);
    QVERIFY(fullSize >= 0);

    QVERIFY(start({ QStringLiteral("/s") }));
    QVERIFY(m_log->waitForFrames(1, TimeLimit::start()));
    const double budgeted = framesPerSecond(seconds);
    QVERIFY(budgeted >= 0);
    const double settled = m_log->frames().last().scale;
    qInfo("full size %.2f frames a second; settled at scale %.2f, %.2f frames a second", fullSize, settled,
          budgeted);
    // A machine that keeps the pace at full size (a GPU) keeps every pixel;
    // one that falls well short of it (software GL) draws fewer pixels and
    // so more frames. In between, noise may tip the choice either way.
    if (fullSize >= 30)
        QCOMPARE(settled, 1.0);
    if (fullSize < 20) {
        QVERIFY(settled < 1.0);
        QVERIFY(budgeted > fullSize);
    }
}

void tst_FrameBudget::screensShareTheMachine()
{
    // Screens each small enough that one view alone keeps the pace at full
    // size on software GL, but not all of them in turn.
    PrivateDisplay screens;
    QVERIFY(screens.startXephyr({ QSize(400, 225), QSize(400, 225), QSize(400, 225) }));
    QVERIFY(start({ QStringLiteral("/s") }, QByteArray(), screens.display()));
    QVERIFY(m_log->waitForFrames(1, TimeLimit::start()));

    // Counted after the five seconds the choice takes to settle.
    const qint64 begin = m_log->frames().first().ns + qint64(7e9);
    const qint64 end = begin + qint64(4e9);
    QVERIFY(m_log->waitForFrameAt(end, TimeLimit::start() + 11000));
    QMap<QByteArray, int> frames;
    QMap<QByteArray, double> scales;
    for (const FrameLogLine &frame : m_log->frames()) {
        if (frame.ns >= begin && frame.ns < end)
            ++frames[frame.view];
        if (frame.ns < end)
            scales[frame.view] = frame.scale;
    }
    QCOMPARE(frames.size(), 3);
    for (auto view = frames.cbegin(); view != frames.cend(); ++view) {
        const double perSecond = view.value() / 4.0;
        const double scale = scales.value(view.key());
        qInfo("a screen showed %.2f frames a second at scale %.2f", perSecond, scale);
        // Each view keeps near the pace, or draws as little as it may: the
        // time of the other screens' frames counts too. (Were each to fit
        // only its own frames, the three in turn would show a third of it.)
        QVERIFY2(perSecond >= 16 || scale <= QtRenderScale::floor + 1e-3,
                 qPrintable(QStringLiteral("%1 frames a second at scale %2").arg(perSecond).arg(scale)));
    }
}

QTEST_GUILESS_MAIN(tst_FrameBudget)
#include "tst_framebudget.moc"
