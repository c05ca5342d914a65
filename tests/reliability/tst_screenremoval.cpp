#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// Screens that come and go while the full-screen saver runs (a monitor
// unplugged or switched off). The test runs its own X server whose outputs
// it can switch through RandR, as the toolkit follows them: Xorg with the
// dummy driver, two outputs side by side.
class tst_ScreenRemoval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saverGoesOnAndEndsOnInput_data();
    void saverGoesOnAndEndsOnInput();

private:
    bool startServer();
    bool xrandr(const QStringList &arguments) const;
    bool startSaver();

    QTemporaryDir m_dir;
    PrivateDisplay m_display;
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<TestProcess> m_saver;
};

namespace {

const QByteArray windowClass("kelvane");

// The smallest screens the dummy driver takes; a 12 MHz dot clock gives
// 120 Hz, well inside the monitor's ranges.
const char *const serverConfig = R"(
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "192x128" 12.00 192 208 240 400 128 131 135 250
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "192x128"
        Virtual 384 128
    EndSubSection
EndSection
)";

const QStringList secondOn{ "--output", "DUMMY1", "--mode", "192x128", "--right-of", "DUMMY0" };
const QStringList firstOn{ "--output", "DUMMY0", "--mode", "192x128", "--pos", "0x0" };

} // namespace

void tst_ScreenRemoval::initTestCase()
{
    QVERIFY(QFileInfo(TestProcess::binary()).isExecutable());
    QVERIFY(m_dir.isValid());
    if (!startServer())
        QSKIP("Xorg with the dummy driver does not start here (it needs root and xserver-xorg-video-dummy)");
    m_client.reset(new XcbClient(m_display.display()));
    QVERIFY(m_client->isConnected());
    QVERIFY(xrandr({ "--addmode", "DUMMY1", "192x128" }));
}

bool tst_ScreenRemoval::startServer()
{
    QFile config(m_dir.filePath(QStringLiteral("dummy.conf")));
    if (!config.open(QIODevice::WriteOnly) || config.write(serverConfig) < 0)
        return false;
    config.close();
    QDir(m_dir.path()).mkdir(QStringLiteral("conf.d"));
    return m_display.start(QStringLiteral("Xorg"),
                           { "-config", config.fileName(), "-configdir", m_dir.filePath(QStringLiteral("conf.d")),
                             "-logfile", m_dir.filePath(QStringLiteral("Xorg.log")), "-nolisten", "tcp", "-noreset",
                             "-novtswitch" });
}

void tst_ScreenRemoval::init()
{
    // Two screens side by side at the start of every case.
    QVERIFY(xrandr(firstOn + secondOn));
}

void tst_ScreenRemoval::cleanup()
{
    m_saver.reset();
}

// Makes the change, then asks for the outputs as a display settings tool
// does: the dummy driver reports an output that was switched on as connected
// only once it has been probed again.
bool tst_ScreenRemoval::xrandr(const QStringList &arguments) const
{
    return m_display.run(QStringLiteral("xrandr"), arguments) && m_display.run(QStringLiteral("xrandr"), {});
}

bool tst_ScreenRemoval::startSaver()
{
    m_saver.reset(new TestProcess);
    m_saver->environment() = m_display.environment();
    return m_saver->start({ QStringLiteral("/s") });
}

void tst_ScreenRemoval::saverGoesOnAndEndsOnInput_data()
{
    QTest::addColumn<bool>("whileStarting");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QPoint>("pointer");
    const QStringList firstOff{ "--output", "DUMMY0", "--off" };
    const QStringList secondOff{ "--output", "DUMMY1", "--off" };
    const QPoint onFirst(96, 64);
    const QPoint onSecond(288, 64);
    QTest::newRow("second screen") << false << secondOff << onFirst;
    QTest::newRow("primary screen") << false << firstOff << onSecond;
    QTest::newRow("removed and back") << false << secondOff + QStringList("--") + secondOn << onSecond;
    QTest::newRow("every screen, then one back") << false << firstOff + secondOff + QStringList("--") + firstOn
                                                 << onFirst;
    QTest::newRow("while the saver starts") << true << secondOff << onFirst;
}

// "--" separates xrandr calls that are made one after the other.
void tst_ScreenRemoval::saverGoesOnAndEndsOnInput()
{
    QFETCH(bool, whileStarting);
    QFETCH(QStringList, change);
    QFETCH(QPoint, pointer);
    QVector<QStringList> calls(1);
    for (const QString &argument : change) {
        if (argument == QLatin1String("--"))
            calls.append(QStringList());
        else
            calls.last().append(argument);
    }

    QVERIFY(startSaver());
    QVector<xcb_window_t> windows;
    if (!whileStarting) {
        QTRY_COMPARE_WITH_TIMEOUT((windows = m_client->viewableWindowsOfClass(windowClass)).size(), 2,
                                  TimeLimit::start());
        // Drawing has begun once the windows' pictures change.
        const QImage before = m_client->grab(windows.first());
        QTRY_VERIFY_WITH_TIMEOUT(m_client->grab(windows.first()) != before, TimeLimit::start());
    }
    for (const QStringList &call : calls)
        QVERIFY(xrandr(call));
    if (whileStarting)
        QTRY_VERIFY_WITH_TIMEOUT(!(windows = m_client->viewableWindowsOfClass(windowClass)).isEmpty(),
                                 TimeLimit::start());

    // The program has taken in the change and goes on drawing: some window
    // shows new frames.
    QVector<QImage> pictures;
    for (const xcb_window_t window : windows)
        pictures.append(m_client->grab(window));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 0; i < windows.size(); ++i) {
                if (m_client->grab(windows.at(i)) != pictures.at(i))
                    return true;
            }
            return false;
        }(),
        TimeLimit::start());
    QVERIFY(m_saver->isRunning());

    QVERIFY(m_display.run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y()),
                      QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_ScreenRemoval)
#include "tst_screenremoval.moc"
