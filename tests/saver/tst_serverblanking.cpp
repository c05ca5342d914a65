#include "tests/support/FrameLog.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <memory>

// While the X server's own screen saver blanks the display, nobody sees a
// frame: the program, however it was started, draws none, and draws the
// picture of the moment as soon as the display shows again. Watched through
// the frame log (KELVANE_FRAME_LOG), with the server's saver worked by xset
// as a user or a session's idle timer works it.
class tst_ServerBlanking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void noFramesWhileBlanked_data();
    void noFramesWhileBlanked();

private:
    static void xset(const QStringList &arguments);
    static qint64 now();

    std::unique_ptr<XcbClient> m_client;
    xcb_window_t m_host = XCB_WINDOW_NONE;
    std::unique_ptr<TestProcess> m_program;
};

void tst_ServerBlanking::initTestCase()
{
    QVERIFY2(QFileInfo(TestProcess::binary()).isExecutable(), "KELVANE_BINARY must name the built program");
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_ServerBlanking::cleanup()
{
    m_program.reset();
    if (m_host != XCB_WINDOW_NONE)
        m_client->destroyWindow(m_host);
    m_host = XCB_WINDOW_NONE;
    xset({ QStringLiteral("s"), QStringLiteral("reset") });
}

void tst_ServerBlanking::xset(const QStringList &arguments)
{
    TestProcess process(QStringLiteral("xset"));
    QCOMPARE(process.run(arguments, TimeLimit::helperProgram()), 0);
}

// The frame log's clock.
qint64 tst_ServerBlanking::now()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

void tst_ServerBlanking::noFramesWhileBlanked_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The window drawn into, where it is another client's.
    QTest::addColumn<bool>("host");
    QTest::newRow("saver") << TestProcess::binary() << QStringList{ QStringLiteral("/s") } << false;
    QTest::newRow("preview") << TestProcess::binary() << QStringList{ QStringLiteral("/p") } << true;
    QTest::newRow("kelvane-hack") << TestProcess::besideBinary(QStringLiteral("kelvane-hack"))
                                  << QStringList{ QStringLiteral("--window-id") } << true;
}

void tst_ServerBlanking::noFramesWhileBlanked()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, host);
    if (host) {
        m_host = m_client->createWindow(QRect(0, 0, 160, 90), 0xff00ff);
        arguments << QString::number(m_host);
    }
    m_program.reset(new TestProcess(program));
    m_program->setOutput(TestProcess::Dropped, TestProcess::Kept);
    m_program->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    QVERIFY(m_program->start(arguments));
    FrameLog log(m_program.get());
    QVERIFY(log.waitForFrames(3, TimeLimit::start()));

    const qint64 blanked = now();
    xset({ QStringLiteral("s"), QStringLiteral("activate") });
    // A frame on its way may still arrive; none after the bound.
    const qint64 bound = qint64(TimeLimit::scaled(1500)) * 1000000;
    QTest::qWait(TimeLimit::quiet());
    log.read();
    const int framesWhenBlanked = log.frames().size();
    QVERIFY2(log.frames().last().ns <= blanked + bound,
             qPrintable(QStringLiteral("a frame %1 ms after the blanking")
                            .arg((log.frames().last().ns - blanked) / 1000000)));
    QTest::qWait(TimeLimit::quiet());
    log.read();
    QCOMPARE(log.frames().size(), framesWhenBlanked);
    QVERIFY(m_program->isRunning());

    const qint64 shown = now();
    xset({ QStringLiteral("s"), QStringLiteral("reset") });
    QVERIFY(log.waitForFrameAt(shown, TimeLimit::resumeWhenSeen()));
    FrameLogLine first;
    for (const FrameLogLine &frame : log.frames()) {
        if (frame.ns >= shown) {
            first = frame;
            break;
        }
    }
    qInfo("drawing again %lld ms after the display showed", (first.ns - shown) / 1000000);
    QVERIFY(first.ns <= shown + bound);
    QVERIFY(log.waitForFrames(framesWhenBlanked + 3, TimeLimit::start()));
}

QTEST_GUILESS_MAIN(tst_ServerBlanking)
#include "tst_serverblanking.moc"
