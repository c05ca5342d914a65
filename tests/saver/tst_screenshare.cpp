#include "tests/support/FrameLog.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/RainPixels.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// How the screens of one desktop share the flight, seen from outside: the
// saver, and two adapters each drawing into a window on one screen, on a
// nested server of two screens; each grab against the frame the renderer
// draws at the time the program's frame log gives.
class tst_ScreenShare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachScreenShowsItsPicture_data();
    void eachScreenShowsItsPicture();
    void screensShareOneClock();
    void adaptersDrawTheirScreens_data();
    void adaptersDrawTheirScreens();

private:
    bool startSaver(const QString &screens, const QList<QSize> &sizes);
    QVector<xcb_window_t> saverWindows(const XcbClient &client, int count);

    std::unique_ptr<PrivateDisplay> m_nested;
    std::unique_ptr<TestProcess> m_saver;
    std::vector<std::unique_ptr<TestProcess>> m_hacks;
    ScreenPictures m_pictures{ QStringLiteral(KELVANE_RENDER_BINARY) };
};

namespace {

const QByteArray windowClass("kelvane");
const QSize screenSize(320, 180);
const QSize wholeDesktop(640, 180);
// Frames a second the views ask for: a frame is 25 ms.
constexpr double frameSeconds = 1.0 / 40.0;

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kelvane.conf");
}

} // namespace

void tst_ScreenShare::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    QVERIFY(QFileInfo(TestProcess::binary()).isExecutable());
    QVERIFY(QFileInfo(QStringLiteral(KELVANE_RENDER_BINARY)).isExecutable());
}

void tst_ScreenShare::cleanup()
{
    m_saver.reset();
    m_hacks.clear();
    m_nested.reset();
    QFile::remove(settingsFile());
}

bool tst_ScreenShare::startSaver(const QString &screens, const QList<QSize> &sizes)
{
    QFile settings(settingsFile());
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[General]\nScreens=" + screens.toUtf8() + "\n");
    settings.close();
    m_nested.reset(new PrivateDisplay);
    if (!m_nested->startXephyr(sizes))
        return false;
    m_saver.reset(new TestProcess);
    m_saver->environment() = m_nested->environment();
    m_saver->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    // Full resolution, as the renderer draws.
    m_saver->environment().insert(QStringLiteral("KELVANE_RENDER_SCALE"), QStringLiteral("1"));
    m_saver->setOutput(TestProcess::Dropped, TestProcess::Kept);
    return m_saver->start({ QStringLiteral("/s") });
}

QVector<xcb_window_t> tst_ScreenShare::saverWindows(const XcbClient &client, int count)
{
    return ScreenPictures::windowsLeftToRight(client, windowClass, count, TimeLimit::start());
}

// Each screen of two side by side shows what the renderer draws for it at
// the time its frame log gives: the whole picture (same), its part of the
// desktop's (across), or the whole from its own stretch of the walk (apart).
// Screens of different sizes line up along their top edges: the server lays
// them out so, and has no way to put one lower.
void tst_ScreenShare::eachScreenShowsItsPicture_data()
{
    QTest::addColumn<QString>("screens");
    QTest::addColumn<QList<QSize>>("sizes");
    const QList<QSize> twins{ screenSize, screenSize };
    const QList<QSize> wideAndSmall{ screenSize, QSize(200, 150) };
    QTest::newRow("same") << QStringLiteral("same") << twins;
    QTest::newRow("across") << QStringLiteral("across") << twins;
    QTest::newRow("apart") << QStringLiteral("apart") << twins;
    QTest::newRow("across, different sizes") << QStringLiteral("across") << wideAndSmall;
    QTest::newRow("same, different sizes") << QStringLiteral("same") << wideAndSmall;
}

void tst_ScreenShare::eachScreenShowsItsPicture()
{
    QFETCH(QString, screens);
    QFETCH(QList<QSize>, sizes);
    QVERIFY(startSaver(screens, sizes));
    const QSize desktop(sizes.at(0).width() + sizes.at(1).width(), qMax(sizes.at(0).height(), sizes.at(1).height()));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    FrameLog log(m_saver.get());
    QVERIFY(log.waitForFrames(8, TimeLimit::start()));

    m_pictures.checkEachScreen(screens, m_saver->processId(), &log, windows, client, { QRect(QPoint(0, 0), sizes.at(0)), QRect(QPoint(sizes.at(0).width(), 0), sizes.at(1)) }, desktop, TimeLimit::start());
    if (QTest::currentTestFailed())
        return;
}

// The two screens' views draw from one clock: the time each frame shows
// lies on one line with the moment it reaches the screen, for both alike
// to within a frame.
void tst_ScreenShare::screensShareOneClock()
{
    QVERIFY(startSaver(QStringLiteral("across"), { screenSize, screenSize }));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    QCOMPARE(saverWindows(client, 2).size(), 2);
    FrameLog log(m_saver.get());
    QVERIFY(log.waitForFrames(30, TimeLimit::start()));
    const QVector<FrameLogLine> frames = log.frames().mid(10);
    const QMap<QByteArray, double> offsets = ScreenPictures::clockOffsets(frames);
    QCOMPARE(offsets.size(), 2);
    const double frame = qMax(frameSeconds, ScreenPictures::longestMedianInterval(frames));
    const double apart = qAbs(offsets.first() - offsets.last());
    QVERIFY2(apart < frame, qPrintable(QStringLiteral("%1 s apart, a frame %2 s").arg(apart).arg(frame)));
}

// A daemon starts one adapter for each monitor, each with a window that
// covers its monitor: each finds its place among the monitors from the
// window system. Across, each draws its part of one picture, and the two
// processes meet on one clock; apart, each flies its own stretch.
void tst_ScreenShare::adaptersDrawTheirScreens_data()
{
    QTest::addColumn<QString>("screens");
    QTest::newRow("across") << QStringLiteral("across");
    QTest::newRow("apart") << QStringLiteral("apart");
}

void tst_ScreenShare::adaptersDrawTheirScreens()
{
    QFETCH(QString, screens);
    m_nested.reset(new PrivateDisplay);
    QVERIFY(m_nested->startXephyr({ screenSize, screenSize }));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    QVector<TestProcess *> programs;
    QVector<xcb_window_t> windows;
    std::vector<std::unique_ptr<FrameLog>> logs;
    for (int half = 0; half < 2; ++half) {
        const xcb_window_t window = client.createWindow(QRect(QPoint(half * screenSize.width(), 0), screenSize), 0xff00ff);
        windows.append(window);
        m_hacks.emplace_back(new TestProcess(TestProcess::besideBinary(QStringLiteral("kelvane-hack"))));
        TestProcess *hack = m_hacks.back().get();
        hack->setOutput(TestProcess::Dropped, TestProcess::Kept);
        hack->environment() = m_nested->environment();
        hack->environment().remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        hack->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
        hack->environment().insert(QStringLiteral("KELVANE_RENDER_SCALE"), QStringLiteral("1"));
        QVERIFY(hack->start({ QStringLiteral("--window-id"), QString::number(window), QStringLiteral("--screens"),
                              screens }));
        programs.append(hack);
        logs.emplace_back(new FrameLog(hack));
        // The second starts well after the first: a clock of each
        // process's own would show it.
        QVERIFY(logs.back()->waitForFrames(3, TimeLimit::start()));
    }
    FrameLog &leftLog = *logs.at(0);
    FrameLog &rightLog = *logs.at(1);
    // Enough frames for each to have drawn one without a wait.
    QVERIFY(leftLog.waitForFrames(40, TimeLimit::start()));
    QVERIFY(rightLog.waitForFrames(40, TimeLimit::start()));

    // One clock, though two processes started seconds apart: they meet
    // within a frame, as long as a frame takes while both draw.
    const QVector<FrameLogLine> rightFrames = rightLog.frames().mid(5);
    QVector<FrameLogLine> leftFrames;
    for (const FrameLogLine &frame : leftLog.frames()) {
        if (frame.ns >= rightFrames.first().ns)
            leftFrames.append(frame);
    }
    const QMap<QByteArray, double> left = ScreenPictures::clockOffsets(leftFrames);
    const QMap<QByteArray, double> right = ScreenPictures::clockOffsets(rightFrames);
    QCOMPARE(left.size(), 1);
    QCOMPARE(right.size(), 1);
    const double frame = qMax(frameSeconds, qMax(ScreenPictures::medianInterval(leftFrames), ScreenPictures::medianInterval(rightFrames)));
    const double apart = qAbs(left.first() - right.first());
    if (screens == QLatin1String("across"))
        QVERIFY2(apart < frame, qPrintable(QStringLiteral("%1 s apart, a frame %2 s").arg(apart).arg(frame)));

    bool matched = false;
    QString mismatch;
    for (int attempt = 0; attempt < 4 && !matched; ++attempt) {
        QVector<float> times;
        const QVector<ScreenPictures::Shown> shown = ScreenPictures::grabStill(
            { programs.at(0)->processId(), programs.at(1)->processId() }, { &leftLog, &rightLog }, windows, client,
            &times);
        QCOMPARE(times.size(), 2);
        matched = true;
        for (int half = 0; half < 2; ++half) {
            const QRect geometry(QPoint(half * screenSize.width(), 0), screenSize);
            const int differing = differingPixels(
                shown.at(half).image,
                m_pictures.render(ScreenPictures::arguments(screens, geometry, wholeDesktop, times.at(half))));
            if (differing != 0) {
                matched = false;
                mismatch = QStringLiteral("half %1 at %2 s: %3 pixels differ").arg(half).arg(times.at(half)).arg(differing);
            }
        }
        if (matched && screens == QLatin1String("apart")) {
            // Each process's own clock, started moments ago: the second
            // monitor's half a walk of 480 s ahead.
            QVERIFY2(times.at(0) < 240.0f && times.at(1) >= 240.0f,
                     qPrintable(QStringLiteral("%1 s, %2 s").arg(times.at(0)).arg(times.at(1))));
        }
        if (!matched) {
            QVERIFY(leftLog.waitForFrames(leftLog.frames().size() + 3, TimeLimit::start()));
            QVERIFY(rightLog.waitForFrames(rightLog.frames().size() + 3, TimeLimit::start()));
        }
    }
    QVERIFY2(matched, qPrintable(mismatch));
}

QTEST_GUILESS_MAIN(tst_ScreenShare)
#include "tst_screenshare.moc"
