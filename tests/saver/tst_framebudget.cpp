#include "tests/support/FrameLog.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// The program fits its frames to the machine, as its frame log shows
// (KELVANE_FRAME_LOG): on a full HD screen of software GL it draws fewer
// pixels and so more frames; a small preview keeps every pixel; a preview
// that cannot be seen draws nothing until it can again.
class tst_FrameBudget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void previewIdleWhileItsHostIsHidden();
    void smallPreviewDrawsFullSize();
    void fullHdDrawsFewerPixelsMoreOften();

private:
    bool start(const QStringList &arguments, const QByteArray &pinnedScale = QByteArray());
    bool waitForFrames(int count, int timeout);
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
const int idleSeconds = 5;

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

bool tst_FrameBudget::start(const QStringList &arguments, const QByteArray &pinnedScale)
{
    m_log.reset();
    m_program.reset(new TestProcess);
    m_program->setOutput(TestProcess::Dropped, TestProcess::Kept);
    QProcessEnvironment &environment = m_program->environment();
    environment.insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    environment.remove(QStringLiteral("KELVANE_RENDER_SCALE"));
    if (!pinnedScale.isEmpty())
        environment.insert(QStringLiteral("KELVANE_RENDER_SCALE"), QString::fromLatin1(pinnedScale));
    m_log.reset(new FrameLog(m_program.get()));
    return m_program->start(arguments);
}

bool tst_FrameBudget::waitForFrames(int count, int timeout)
{
    return QTest::qWaitFor(
        [this, count] {
            m_log->read();
            return m_log->frames().size() >= count;
        },
        timeout);
}

double tst_FrameBudget::framesPerSecond(double seconds)
{
    const qint64 begin = m_log->frames().first().ns + qint64(1e9);
    const qint64 end = begin + qint64(seconds * 1e9);
    const bool shown = QTest::qWaitFor(
        [this, end] {
            m_log->read();
            return m_log->frames().last().ns >= end;
        },
        TimeLimit::start());
    if (!shown)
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
    QVERIFY(waitForFrames(3, TimeLimit::start()));

    m_client->setMapped(m_host, false);
    // A frame on its way when the host went may still arrive.
    QTest::qWait(500);
    m_log->read();
    const int before = m_log->frames().size();
    QTest::qWait(idleSeconds * 1000);
    m_log->read();
    QCOMPARE(m_log->frames().size(), before);
    QVERIFY(m_program->isRunning());

    m_client->setMapped(m_host, true);
    QElapsedTimer resumed;
    resumed.start();
    QVERIFY(waitForFrames(before + 1, TimeLimit::resumeWhenSeen()));
    qInfo("drawing again after %lld ms", resumed.elapsed());
}

void tst_FrameBudget::smallPreviewDrawsFullSize()
{
    m_host = m_client->createWindow(hostGeometry, 0xff00ff);
    QVERIFY(start({ QStringLiteral("/p"), QString::number(m_host) }));
    QVERIFY(waitForFrames(40, TimeLimit::start()));
    for (const FrameLogLine &frame : m_log->frames())
        QCOMPARE(frame.scale, 1.0);
}

void tst_FrameBudget::fullHdDrawsFewerPixelsMoreOften()
{
    const double seconds = 6;
    QVERIFY(start({ QStringLiteral("/s") }, "1"));
    QVERIFY(waitForFrames(1, TimeLimit::start()));
    const double fullSize = framesPerSecond(seconds);
    QVERIFY(fullSize >= 0);

    QVERIFY(start({ QStringLiteral("/s") }));
    QVERIFY(waitForFrames(1, TimeLimit::start()));
    const double budgeted = framesPerSecond(seconds);
    QVERIFY(budgeted >= 0);
    const double settled = m_log->frames().last().scale;
    qInfo("full size %.2f frames a second; settled at scale %.2f, %.2f frames a second", fullSize, settled,
          budgeted);
    QVERIFY(settled < 1.0);
    QVERIFY(budgeted > fullSize);
}

QTEST_GUILESS_MAIN(tst_FrameBudget)
#include "tst_framebudget.moc"
