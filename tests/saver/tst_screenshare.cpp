#include "tests/support/FrameLog.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <memory>

#include <signal.h>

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
    // What one window showed while its program stood still.
    struct Shown {
        QRect geometry;
        QImage image;
    };
    bool startSaver(const QString &screens, const QList<QSize> &sizes);
    // Stops programs, grabs windows and reads the last frame of each view
    // of them; the programs go on afterwards.
    QVector<Shown> grabStill(const QVector<TestProcess *> &programs, QVector<FrameLog *> logs,
                             const QVector<xcb_window_t> &windows, const XcbClient &client,
                             QVector<float> *lastTimes);
    // The renderer's frame with arguments; null when it failed.
    QImage render(const QStringList &arguments);
    QVector<xcb_window_t> saverWindows(const XcbClient &client, int count);

    std::unique_ptr<PrivateDisplay> m_nested;
    std::unique_ptr<TestProcess> m_saver;
    std::vector<std::unique_ptr<TestProcess>> m_hacks;
    QTemporaryDir m_files;
};

namespace {

const QByteArray windowClass("kelvane");
const QSize screenSize(320, 180);
const QString wholeDesktop = QStringLiteral("640x180");
// Frames a second the views ask for: a frame is 25 ms.
constexpr double frameSeconds = 1.0 / 40.0;

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kelvane.conf");
}

// Pixels whose 8-bit channels differ by more than one between a and b, as
// the pixel tests count them; a size that differs counts every pixel.
int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))), qAbs(qBlue(p) - qBlue(q)));
            differing += most > 1 ? 1 : 0;
        }
    }
    return differing;
}

QString timeText(float time)
{
    return QString::number(double(time), 'g', 9);
}

// Seconds from iTime to the frame's end on the monotonic clock, the least
// over a view's frames: where a frame's time was read, in effect. Views on
// one clock agree on it to within a frame.
QMap<QByteArray, double> clockOffsets(const QVector<FrameLogLine> &frames)
{
    QMap<QByteArray, double> offsets;
    for (const FrameLogLine &frame : frames) {
        const double offset = double(frame.ns) / 1e9 - double(frame.time);
        const auto known = offsets.find(frame.view);
        if (known == offsets.end())
            offsets.insert(frame.view, offset);
        else
            *known = qMin(*known, offset);
    }
    return offsets;
}

// Seconds between one frame and the next, the median over frames of one view.
double medianInterval(const QVector<FrameLogLine> &frames)
{
    QVector<double> intervals;
    for (int k = 1; k < frames.size(); ++k)
        intervals.append(double(frames.at(k).ns - frames.at(k - 1).ns) / 1e9);
    if (intervals.isEmpty())
        return 0;
    std::sort(intervals.begin(), intervals.end());
    return intervals.at(intervals.size() / 2);
}

} // namespace

void tst_ScreenShare::initTestCase()
{
    QVERIFY(m_files.isValid());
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
    QVector<xcb_window_t> windows;
    const bool shown = QTest::qWaitFor(
        [&] {
            windows = client.viewableWindowsOfClass(windowClass);
            return windows.size() == count;
        },
        TimeLimit::start());
    if (!shown)
        return {};
    std::sort(windows.begin(), windows.end(),
              [&client](xcb_window_t a, xcb_window_t b) { return client.rootGeometry(a).x() < client.rootGeometry(b).x(); });
    return windows;
}

QVector<tst_ScreenShare::Shown> tst_ScreenShare::grabStill(const QVector<TestProcess *> &programs,
                                                          QVector<FrameLog *> logs,
                                                          const QVector<xcb_window_t> &windows,
                                                          const XcbClient &client, QVector<float> *lastTimes)
{
    for (TestProcess *program : programs)
        ::kill(pid_t(program->processId()), SIGSTOP);
    // What they wrote before they stopped.
    QTest::qWait(300);
    QVector<Shown> shown;
    for (const xcb_window_t window : windows)
        shown.append(Shown{ client.rootGeometry(window), client.grab(window).convertToFormat(QImage::Format_RGB32) });
    lastTimes->clear();
    for (FrameLog *log : logs) {
        log->read();
        QMap<QByteArray, float> last;
        for (const FrameLogLine &frame : log->frames())
            last.insert(frame.view, frame.time);
        for (const float time : qAsConst(last))
            lastTimes->append(time);
    }
    for (TestProcess *program : programs)
        ::kill(pid_t(program->processId()), SIGCONT);
    return shown;
}

QImage tst_ScreenShare::render(const QStringList &arguments)
{
    const QString path = m_files.filePath(QStringLiteral("frame.png"));
    QFile::remove(path);
    TestProcess renderer(QStringLiteral(KELVANE_RENDER_BINARY));
    renderer.setOutput(TestProcess::Kept, TestProcess::Kept);
    if (renderer.run(arguments + QStringList{ path }, 2 * TimeLimit::start()) != 0)
        return QImage();
    return QImage(path).convertToFormat(QImage::Format_RGB32);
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
    const QString desktopText = QStringLiteral("%1x%2").arg(desktop.width()).arg(desktop.height());
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    FrameLog log(m_saver.get());
    QVERIFY(log.waitForFrames(8, TimeLimit::start()));

    // The frame on screen may be one the log has not told yet when the
    // program stops: then it is looked at again.
    bool matched = false;
    QString mismatch;
    for (int attempt = 0; attempt < 4 && !matched; ++attempt) {
        QVector<float> times;
        const QVector<Shown> shown = grabStill({ m_saver.get() }, { &log }, windows, client, &times);
        QCOMPARE(times.size(), 2);
        QVector<float> timeOf(2, -1);
        for (int screen = 0; screen < 2; ++screen) {
            const QRect geometry = shown.at(screen).geometry;
            QCOMPARE(geometry, QRect(QPoint(screen == 0 ? 0 : sizes.at(0).width(), 0), sizes.at(screen)));
            for (const float time : qAsConst(times)) {
                QStringList arguments;
                if (screens == QLatin1String("across"))
                    arguments << QStringLiteral("--desktop") << desktopText << QStringLiteral("--screen-at")
                              << QStringLiteral("%1,%2").arg(geometry.x()).arg(geometry.y());
                arguments << QString::number(geometry.width()) << QString::number(geometry.height())
                          << timeText(time);
                const QImage expected = render(arguments);
                QVERIFY(!expected.isNull());
                const int differing = differingPixels(shown.at(screen).image, expected);
                if (differing == 0)
                    timeOf[screen] = time;
                else
                    mismatch = QStringLiteral("screen %1 at %2 s: %3 pixels differ").arg(screen).arg(time).arg(differing);
            }
        }
        matched = timeOf.at(0) >= 0 && timeOf.at(1) >= 0;
        if (!matched) {
            QVERIFY(log.waitForFrames(log.frames().size() + 4, TimeLimit::start()));
            continue;
        }
        if (screens == QLatin1String("across")) {
            // The columns on either side of the edge are those of one
            // picture of the whole desktop.
            const QStringList whole{ QString::number(desktop.width()), QString::number(desktop.height()) };
            const QImage left = render(whole + QStringList{ timeText(timeOf.at(0)) });
            const QImage right = render(whole + QStringList{ timeText(timeOf.at(1)) });
            const int edge = sizes.at(0).width();
            const QRect leftColumn(edge - 1, 0, 1, sizes.at(0).height());
            const QRect rightColumn(edge, 0, 1, sizes.at(1).height());
            QCOMPARE(differingPixels(shown.at(0).image.copy(leftColumn), left.copy(leftColumn)), 0);
            QCOMPARE(differingPixels(shown.at(1).image.copy(rightColumn.translated(-edge, 0)), right.copy(rightColumn)), 0);
        }
        if (screens == QLatin1String("apart")) {
            // Half the 480 s walk apart, give or take the frame between.
            const double apart = std::fmod(std::fabs(double(timeOf.at(1)) - double(timeOf.at(0))), 480.0);
            QVERIFY2(qAbs(apart - 240.0) < 0.5, qPrintable(QString::number(apart)));
            QVERIFY(differingPixels(shown.at(0).image, shown.at(1).image) > sizes.at(1).width() * sizes.at(1).height() / 10);
        } else {
            // One clock for both: their frames are moments apart.
            QVERIFY2(qAbs(timeOf.at(1) - timeOf.at(0)) < 0.5,
                     qPrintable(QStringLiteral("%1 s against %2 s").arg(timeOf.at(0)).arg(timeOf.at(1))));
        }
    }
    QVERIFY2(matched, qPrintable(mismatch));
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
    const QMap<QByteArray, double> offsets = clockOffsets(frames);
    QCOMPARE(offsets.size(), 2);
    double frame = frameSeconds;
    for (const QByteArray &view : offsets.keys()) {
        QVector<FrameLogLine> ofView;
        std::copy_if(frames.cbegin(), frames.cend(), std::back_inserter(ofView),
                     [&view](const FrameLogLine &line) { return line.view == view; });
        frame = qMax(frame, medianInterval(ofView));
    }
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
    const QMap<QByteArray, double> left = clockOffsets(leftFrames);
    const QMap<QByteArray, double> right = clockOffsets(rightFrames);
    QCOMPARE(left.size(), 1);
    QCOMPARE(right.size(), 1);
    const double frame = qMax(frameSeconds, qMax(medianInterval(leftFrames), medianInterval(rightFrames)));
    const double apart = qAbs(left.first() - right.first());
    if (screens == QLatin1String("across"))
        QVERIFY2(apart < frame, qPrintable(QStringLiteral("%1 s apart, a frame %2 s").arg(apart).arg(frame)));

    bool matched = false;
    QString mismatch;
    for (int attempt = 0; attempt < 4 && !matched; ++attempt) {
        QVector<float> times;
        const QVector<Shown> shown = grabStill(programs, { &leftLog, &rightLog }, windows, client, &times);
        QCOMPARE(times.size(), 2);
        matched = true;
        for (int half = 0; half < 2; ++half) {
            QStringList arguments;
            if (screens == QLatin1String("across"))
                arguments << QStringLiteral("--desktop") << wholeDesktop << QStringLiteral("--screen-at")
                          << QStringLiteral("%1,0").arg(half * screenSize.width());
            arguments << QString::number(screenSize.width()) << QString::number(screenSize.height())
                      << timeText(times.at(half));
            const int differing = differingPixels(shown.at(half).image, render(arguments));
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
