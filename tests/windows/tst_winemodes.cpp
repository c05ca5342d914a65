#include "tests/support/FrameLog.h"
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"
#include "tests/support/Xdotool.h"

#include <QtTest>

#include <memory>

namespace {

// Where the program keeps its setting, as "wine reg" names it.
const QString settingsKey = QStringLiteral("HKCU\\Software\\Kelvane");

} // namespace

// Kelvane.scr from the installed Windows folder, run under Wine in every mode
// the screensaver host starts it in, watched from the X server that Wine
// draws on and worked with X input like a user. Runs inside tests/with-wine,
// so the Wine prefix is the test's own.
// What the screen shows is waited for with QTest::qWaitFor, which stops at
// the first grab that shows it: QTRY_ looks once more after its wait, and a
// grab of a moving picture (a frame with no rain in one quadrant) may then
// disagree with the one before, which it reports as a failure.
class tst_WineModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saverCoversTheScreenAndEndsOnAKey();
    void manualCloseIgnoresInputAndEndsOnAltF4();
    void saverEndsWhenAnotherProgramTakesTheFocus_data();
    void saverEndsWhenAnotherProgramTakesTheFocus();
    void saverShowsRainInEveryQuadrant();
    void previewBecomesTheHostsChildAndEndsWithIt();
    void missingHost_data();
    void missingHost();
    void settingsDialogStoresTheBoxOnClose_data();
    void settingsDialogStoresTheBoxOnClose();

private:
    // Where the preview host puts its pane.
    static constexpr QRect paneOnScreen = QRect(48, 48, 152, 112);

    void startProgram(const QString &program, const QStringList &arguments, bool logFrames = false);
    bool programEnds(int timeout);
    void startHost();
    QString hostCommand(const QByteArray &command, const QByteArray &lastLine);
    void checkOpenGLInPane(const QString &pane, bool &shows);
    bool paneIsRed() const;
    static QString wine(const QStringList &arguments);
    bool showsSaver() const;
    bool showsCheckMark(xcb_window_t dialog, const QPoint &box) const;
    static QString storedManualClose();

    QString m_folder;
    QString m_hostProgram;
    QString m_openGLChildProgram;
    QProcessEnvironment m_programEnvironment;
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<QTemporaryDir> m_workingDirectory;
    std::unique_ptr<TestProcess> m_program;
    std::unique_ptr<TestProcess> m_host;
};

void tst_WineModes::initTestCase()
{
    m_folder = QString::fromLocal8Bit(qgetenv("KELVANE_WINDOWS_FOLDER"));
    m_hostProgram = QString::fromLocal8Bit(qgetenv("KELVANE_PREVIEW_HOST"));
    m_openGLChildProgram = QString::fromLocal8Bit(qgetenv("KELVANE_OPENGL_CHILD"));
    QVERIFY2(QFileInfo::exists(m_folder + QStringLiteral("/Kelvane.scr")),
             "KELVANE_WINDOWS_FOLDER must name the installed Windows folder");
    QVERIFY2(QFileInfo::exists(m_hostProgram), "KELVANE_PREVIEW_HOST must name the preview host program");
    QVERIFY2(QFileInfo::exists(m_openGLChildProgram), "KELVANE_OPENGL_CHILD must name the plain OpenGL child program");
    QVERIFY2(!qEnvironmentVariableIsEmpty("WINEPREFIX"), "runs inside tests/with-wine");
    // The folder has to run as it stands: no path to the toolkit's DLLs or
    // plugins comes from outside.
    m_programEnvironment = QProcessEnvironment::systemEnvironment();
    m_programEnvironment.remove(QStringLiteral("WINEPATH"));
    m_programEnvironment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    m_client->watchRootMaps();
}

void tst_WineModes::init()
{
    // Anywhere but the program's folder: it finds what it needs beside itself.
    m_workingDirectory.reset(new QTemporaryDir);
    QVERIFY(m_workingDirectory->isValid());
    m_client->takeRootMaps();
}

void tst_WineModes::cleanup()
{
    // Stopped, should it still run.
    m_program.reset();
    m_host.reset();
    wine({ QStringLiteral("reg"), QStringLiteral("delete"), settingsKey, QStringLiteral("/f") });
}

// With logFrames its standard error is the frame log (FrameLog) rather than the test's.
void tst_WineModes::startProgram(const QString &program, const QStringList &arguments, bool logFrames)
{
    m_program.reset(new TestProcess(QStringLiteral("wine")));
    m_program->environment() = m_programEnvironment;
    if (logFrames)
        m_program->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    m_program->setWorkingDirectory(m_workingDirectory->path());
    m_program->setOutput(TestProcess::Forwarded, logFrames ? TestProcess::Kept : TestProcess::Forwarded);
    QVERIFY(m_program->start(QStringList{ program } + arguments));
}

bool tst_WineModes::programEnds(int timeout)
{
    // A crash leaves no exit code of its own.
    return m_program->waitForExit(timeout) && m_program->exitCode() != -1;
}

// The preview host: a window with a 152 x 112 pane, whose handle it prints.
void tst_WineModes::startHost()
{
    m_host.reset(new TestProcess(QStringLiteral("wine")));
    m_host->setOutput(TestProcess::Kept, TestProcess::Forwarded);
    QVERIFY(m_host->start({ m_hostProgram }));
}

// Sends a command to the host and returns its answer up to lastLine.
QString tst_WineModes::hostCommand(const QByteArray &command, const QByteArray &lastLine)
{
    m_host->write(command + '\n');
    QByteArray answer;
    const QDeadlineTimer deadline(TimeLimit::end());
    while (!answer.endsWith(lastLine + '\n')) {
        const QByteArray line = m_host->readLine(int(deadline.remainingTime()));
        if (line.isNull())
            break;
        answer += line + '\n';
    }
    return QString::fromUtf8(answer);
}

QString tst_WineModes::wine(const QStringList &arguments)
{
    TestProcess process(QStringLiteral("wine"));
    process.setOutput(TestProcess::Kept, TestProcess::Dropped);
    process.run(arguments, TimeLimit::startUnderWine());
    return QString::fromUtf8(process.standardOutput());
}

// A window of the program covers the screen and shows the rain.
bool tst_WineModes::showsSaver() const
{
    const QRect screen(QPoint(0, 0), m_client->rootSize());
    const QVector<xcb_window_t> windows = m_client->viewableWindowsOfClass("kelvane.scr");
    const bool covers = std::any_of(windows.cbegin(), windows.cend(), [this, &screen](xcb_window_t window) {
        return m_client->rootGeometry(window) == screen;
    });
    return covers && showsRain(m_client->grab(m_client->root()));
}

// Whether the check box whose square is centred at box shows its mark:
// pixels in the middle of the white square clearly darker than it.
bool tst_WineModes::showsCheckMark(xcb_window_t dialog, const QPoint &box) const
{
    const QImage middle = m_client->grab(dialog).copy(QRect(box - QPoint(3, 3), QSize(7, 7)));
    for (int y = 0; y < middle.height(); ++y) {
        for (int x = 0; x < middle.width(); ++x) {
            if (qGray(middle.pixel(x, y)) < 192)
                return true;
        }
    }
    return false;
}

void tst_WineModes::saverCoversTheScreenAndEndsOnAKey()
{
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") });
    QVERIFY(QTest::qWaitFor([this] { return showsSaver(); }, TimeLimit::startUnderWine()));
    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    // The shader program was built, so there is nothing to log.
    QVERIFY(!QFileInfo::exists(m_folder + QStringLiteral("/Kelvane.log")));
}

void tst_WineModes::manualCloseIgnoresInputAndEndsOnAltF4()
{
    wine({ QStringLiteral("reg"), QStringLiteral("add"), settingsKey, QStringLiteral("/v"),
           QStringLiteral("ManualClose"), QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"),
           QStringLiteral("true"), QStringLiteral("/f") });
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") });
    QVERIFY(QTest::qWaitFor([this] { return showsSaver(); }, TimeLimit::startUnderWine()));

    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    Xdotool::run({ QStringLiteral("click"), QStringLiteral("1") });
    for (int i = 0; i < 15; ++i)
        Xdotool::run({ QStringLiteral("mousemove"), QString::number(10 + 7 * i), QString::number(10 + 5 * i) });
    // Input that ended the saver would have ended it by now.
    QVERIFY(!m_program->waitForExit(TimeLimit::inputHandled()));
    QVERIFY(QTest::qWaitFor([this] { return showsSaver(); }, TimeLimit::frame()));

    Xdotool::run({ QStringLiteral("key"), QStringLiteral("alt+F4") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

// Another program's window that takes the activation (a notification, a
// chat window) would get the keys meant for the saver, hidden beneath it:
// the saver ends, unless manual close is on. The preview host's window is
// such a program here.
void tst_WineModes::saverEndsWhenAnotherProgramTakesTheFocus_data()
{
    QTest::addColumn<bool>("manualClose");
    QTest::newRow("manual close off") << false;
    QTest::newRow("manual close on") << true;
}

void tst_WineModes::saverEndsWhenAnotherProgramTakesTheFocus()
{
    QFETCH(bool, manualClose);
    if (manualClose) {
        wine({ QStringLiteral("reg"), QStringLiteral("add"), settingsKey, QStringLiteral("/v"),
               QStringLiteral("ManualClose"), QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"),
               QStringLiteral("true"), QStringLiteral("/f") });
    }
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") });
    QVERIFY(QTest::qWaitFor([this] { return showsSaver(); }, TimeLimit::startUnderWine()));
    QVERIFY(m_program->isRunning());

    startHost();
    if (manualClose) {
        QVERIFY(!m_program->waitForExit(TimeLimit::inputHandled()));
        QVERIFY(QTest::qWaitFor([this] { return showsSaver(); }, TimeLimit::frame()));
        return;
    }
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

// Not pinned to full size: on a large screen the first frames are drawn
// small and stretched over the window, and the rain fills all of it.
void tst_WineModes::saverShowsRainInEveryQuadrant()
{
    if (qEnvironmentVariableIsSet("KELVANE_RENDER_SCALE"))
        QSKIP("the frame budget is pinned");
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") });
    const QSize half = m_client->rootSize() / 2;
    const auto rainEverywhere = [this, &half] {
        const QImage screen = m_client->grab(m_client->root());
        for (const QPoint corner : { QPoint(0, 0), QPoint(half.width(), 0), QPoint(0, half.height()),
                                     QPoint(half.width(), half.height()) }) {
            if (!showsRain(screen.copy(QRect(corner, half))))
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(rainEverywhere, TimeLimit::startUnderWine()));
    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

// Whether OpenGL drawn into a child window of the pane by another program
// reaches the screen: the plain WGL program of openglchild.cpp, red.
void tst_WineModes::checkOpenGLInPane(const QString &pane, bool &shows)
{
    TestProcess program(QStringLiteral("wine"));
    program.setOutput(TestProcess::Kept, TestProcess::Forwarded);
    const bool drawing =
        program.start({ m_openGLChildProgram, pane }) && !program.readLine(TimeLimit::startUnderWine()).isNull();
    // It has swapped a frame; should the window system show it at all, it
    // shows within a frame's time.
    shows = drawing && QTest::qWaitFor([this] { return paneIsRed(); }, TimeLimit::frame());
    program.stop();
    QVERIFY2(drawing, "the plain OpenGL program drew into the pane");
}

bool tst_WineModes::paneIsRed() const
{
    const QImage shown = m_client->grab(m_client->root()).copy(paneOnScreen);
    int red = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            red += (shown.pixel(x, y) & 0xffffff) == 0xff0000;
    }
    return red > shown.width() * shown.height() * 9 / 10;
}

void tst_WineModes::previewBecomesTheHostsChildAndEndsWithIt()
{
    startHost();
    const QString pane = QString::fromUtf8(m_host->readLine(TimeLimit::startUnderWine())).trimmed();
    QVERIFY(pane.toULongLong() > 0);
    bool openGLShows = false;
    checkOpenGLInPane(pane, openGLShows);
    if (QTest::currentTestFailed())
        return;
    qInfo("OpenGL drawn into the pane by a plain WGL program %s", openGLShows ? "shows" : "does not show");
    QTRY_COMPARE_WITH_TIMEOUT(hostCommand("children", "end"), QStringLiteral("end\n"), TimeLimit::startUnderWine());

    m_client->takeRootMaps();
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/p"), pane }, true);
    // A visible child window at the pane's top-left corner, as large as the pane.
    QTRY_COMPARE_WITH_TIMEOUT(hostCommand("children", "end"), QStringLiteral("child 0 0 152 112 1 1\nend\n"),
                              TimeLimit::startUnderWine());
    // Nothing of the program's own reached the screen.
    QVERIFY(m_client->viewableWindowsOfClass("kelvane.scr").isEmpty());

    // The rain shows in the pane wherever OpenGL in a child window shows at
    // all. Wine on this X server shows it in no child window (in one of the
    // program's own windows neither), so there the rain is expected to be
    // missing; should Wine learn it, this check says so.
    if (openGLShows) {
        QVERIFY(QTest::qWaitFor([this] { return showsRain(m_client->grab(m_client->root()).copy(paneOnScreen)); },
                          TimeLimit::startUnderWine()));
    } else {
        FrameLog frames(m_program.get());
        QVERIFY2(QTest::qWaitFor(
                     [&frames] {
                         frames.read();
                         return !frames.frames().isEmpty();
                     },
                     TimeLimit::startUnderWine()),
                 "the preview shows frames");
        QEXPECT_FAIL("", "Wine shows no OpenGL drawn in a child window", Continue);
        QVERIFY(showsRain(m_client->grab(m_client->root()).copy(paneOnScreen)));
    }

    QCOMPARE(hostCommand("destroy", "destroyed"), QStringLiteral("destroyed\n"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(programEnds(TimeLimit::end()));
    qInfo("ended %lld ms after the host's window", clock.elapsed());
    QVERIFY(clock.elapsed() <= TimeLimit::endAfterHostGone());
    QCOMPARE(m_program->exitCode(), 0);
}

void tst_WineModes::missingHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("not a number") << QStringLiteral("abc");
    QTest::newRow("destroyed window") << QStringLiteral("destroyed");
}

void tst_WineModes::missingHost()
{
    QFETCH(QString, host);
    if (host == QLatin1String("destroyed")) {
        startHost();
        host = QString::fromUtf8(m_host->readLine(TimeLimit::startUnderWine())).trimmed();
        QCOMPARE(hostCommand("destroy", "destroyed"), QStringLiteral("destroyed\n"));
    }
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/p"), host });
    bool appeared = false;
    QVERIFY(QTest::qWaitFor(
        [this, &appeared] {
            appeared = appeared || !m_client->viewableWindowsOfClass("kelvane.scr").isEmpty();
            return !m_program->isRunning();
        },
        TimeLimit::startUnderWine()));
    QCOMPARE(m_program->exitCode(), 0);
    QVERIFY(!appeared);
}

// ManualClose under the settings key as "wine reg query" lists it; empty when absent.
QString tst_WineModes::storedManualClose()
{
    const QStringList lines =
        wine({ QStringLiteral("reg"), QStringLiteral("query"), settingsKey, QStringLiteral("/v"),
               QStringLiteral("ManualClose") })
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("ManualClose")))
            return line.simplified();
    }
    return QString();
}

void tst_WineModes::settingsDialogStoresTheBoxOnClose_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("/c") << QStringList{ QStringLiteral("/c") };
    QTest::newRow("/c:<handle>") << QStringList{ QStringLiteral("/c:65626") };
}

void tst_WineModes::settingsDialogStoresTheBoxOnClose()
{
    QFETCH(QStringList, arguments);
    // Where the controls are, from a dialog of our own with the same style.
    TestProcess measure(QStringLiteral("wine"));
    measure.setOutput(TestProcess::Kept, TestProcess::Dropped);
    QVERIFY(measure.run({ QString::fromLocal8Bit(qgetenv("KELVANE_SETTINGS_LAYOUT")) }, TimeLimit::startUnderWine()) != -1);
    QMap<QString, QPoint> layout;
    for (const QString &line : QString::fromUtf8(measure.standardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() == 3)
            layout.insert(parts.at(0), QPoint(parts.at(1).toInt(), parts.at(2).toInt()));
    }
    QVERIFY2(layout.size() == 3, "the layout was measured");

    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), arguments);
    // The dialog, with the live preview drawing.
    xcb_window_t dialog = XCB_WINDOW_NONE;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (xcb_window_t window : m_client->viewableWindowsOfClass("kelvane.scr")) {
                if (m_client->rootGeometry(window).size() == QSize(layout.value(QStringLiteral("size")).x(),
                                                                    layout.value(QStringLiteral("size")).y()))
                    dialog = window;
            }
            return dialog != XCB_WINDOW_NONE && showsRain(m_client->grab(dialog));
        },
        TimeLimit::startUnderWine()));

    const QPoint box = layout.value(QStringLiteral("box"));
    QVERIFY(!showsCheckMark(dialog, box));
    Xdotool::click(dialog, box);
    QVERIFY(QTest::qWaitFor([&] { return showsCheckMark(dialog, box); }, TimeLimit::inputHandled()));
    // Nothing is stored before the dialog closes.
    QCOMPARE(storedManualClose(), QString());

    Xdotool::click(dialog, layout.value(QStringLiteral("close")));
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(storedManualClose(), QStringLiteral("ManualClose REG_SZ true"));
}

QTEST_GUILESS_MAIN(tst_WineModes)
#include "tst_winemodes.moc"
