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

// Red where anything shows, and nothing of another colour.
bool showsOnlyRed(const QImage &image)
{
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qGreen(pixel) != 0 || qBlue(pixel) != 0)
                return false;
            red = red || qRed(pixel) > 64;
        }
    }
    return red;
}

// A GIF of one colour, which the toolkit reads but does not write. Each
// pixel's code follows a clear code, so that every code keeps the first
// width (3 bits for a 4-colour table) and no table needs building.
QByteArray solidGif(const QSize &size, QRgb colour)
{
    const auto append16 = [](QByteArray &bytes, int value) {
        bytes.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
    };
    QByteArray gif("GIF89a");
    append16(gif, size.width());
    append16(gif, size.height());
    gif.append("\x81\x00\x00", 3); // a global table of 4 colours
    gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    gif.append(9, '\0');
    gif.append('\x2c');
    append16(gif, 0);
    append16(gif, 0);
    append16(gif, size.width());
    append16(gif, size.height());
    gif.append('\0');

    constexpr int clear = 4;
    constexpr int end = 5;
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        for (; count >= 8; count -= 8, bits >>= 8)
            codes.append(char(bits & 0xff));
    };
    for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
        put(clear);
        put(0);
    }
    put(end);
    if (count > 0)
        codes.append(char(bits & 0xff));
    gif.append('\x02'); // the smallest code size
    for (int start = 0; start < codes.size(); start += 255) {
        const QByteArray block = codes.mid(start, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append('\x3b');
    return gif;
}

// The background's colour at the saver's brightness for it.
bool isDimmedBlue(QRgb pixel)
{
    return qRed(pixel) < 12 && qGreen(pixel) < 12 && qAbs(qBlue(pixel) - 89) < 8;
}

int countOf(const QImage &image, bool (*predicate)(QRgb))
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found += predicate(image.pixel(x, y)) ? 1 : 0;
    return found;
}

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
    void settingsDialogStoresThePictureOnClose_data();
    void settingsDialogStoresThePictureOnClose();
    void saverDrawsTheStoredPicture_data();
    void saverDrawsTheStoredPicture();
    void saverDrawsABackgroundOfEachFormat_data();
    void saverDrawsABackgroundOfEachFormat();
    void previewTakesTheStoredFrameRate();
    void saverIdlesWhileTheDisplayIsOff();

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
    bool coversScreen() const;
    bool showsSaver() const;
    bool showsCheckMark(xcb_window_t dialog, const QPoint &box) const;
    void measureSettingsDialog(QMap<QString, QPoint> &layout);
    void openSettingsDialog(const QStringList &arguments, QMap<QString, QPoint> &layout, xcb_window_t &dialog);
    xcb_window_t shownWindowOfSize(const QPoint &size) const;
    static void storeValue(const QString &name, const QString &value);
    static QString storedValue(const QString &name);
    QStringList logLines() const;
    bool tellDisplayState(const QString &state);
    bool framesStop(FrameLog &frames);

    QString m_folder;
    QString m_hostProgram;
    QString m_openGLChildProgram;
    QString m_displayStateProgram;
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
    m_displayStateProgram = QString::fromLocal8Bit(qgetenv("KELVANE_DISPLAY_STATE"));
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
    QFile::remove(m_folder + QStringLiteral("/Kelvane.log"));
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

// A window of the program covers the screen.
bool tst_WineModes::coversScreen() const
{
    const QRect screen(QPoint(0, 0), m_client->rootSize());
    const QVector<xcb_window_t> windows = m_client->viewableWindowsOfClass("kelvane.scr");
    return std::any_of(windows.cbegin(), windows.cend(), [this, &screen](xcb_window_t window) {
        return m_client->rootGeometry(window) == screen;
    });
}

// A window of the program covers the screen and shows the rain.
bool tst_WineModes::showsSaver() const
{
    return coversScreen() && showsRain(m_client->grab(m_client->root()));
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
    storeValue(QStringLiteral("ManualClose"), QStringLiteral("true"));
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
    if (manualClose)
        storeValue(QStringLiteral("ManualClose"), QStringLiteral("true"));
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
        QVERIFY2(frames.waitForFrames(1, TimeLimit::startUnderWine()), "the preview shows frames");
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

void tst_WineModes::storeValue(const QString &name, const QString &value)
{
    wine({ QStringLiteral("reg"), QStringLiteral("add"), settingsKey, QStringLiteral("/v"), name,
           QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"), value, QStringLiteral("/f") });
}

// A value under the settings key as "wine reg query" lists it ("NAME TYPE
// DATA"); empty when absent.
QString tst_WineModes::storedValue(const QString &name)
{
    const QStringList lines =
        wine({ QStringLiteral("reg"), QStringLiteral("query"), settingsKey, QStringLiteral("/v"), name })
            .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString listed = line.simplified();
        if (listed.section(QLatin1Char(' '), 0, 0) == name)
            return listed;
    }
    return QString();
}

QStringList tst_WineModes::logLines() const
{
    QFile log(m_folder + QStringLiteral("/Kelvane.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Where the controls are, from a dialog of our own with the same style, by
// the names settingslayout prints.
void tst_WineModes::measureSettingsDialog(QMap<QString, QPoint> &layout)
{
    TestProcess measure(QStringLiteral("wine"));
    measure.setOutput(TestProcess::Kept, TestProcess::Dropped);
    QVERIFY(measure.run({ QString::fromLocal8Bit(qgetenv("KELVANE_SETTINGS_LAYOUT")) }, TimeLimit::startUnderWine()) != -1);
    for (const QString &line : QString::fromUtf8(measure.standardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        if (parts.size() == 3)
            layout.insert(parts.at(0), QPoint(parts.at(1).toInt(), parts.at(2).toInt()));
    }
    QVERIFY2(layout.contains(QStringLiteral("size")) && layout.contains(QStringLiteral("colortext")),
             "the layout was measured");
}

// Starts the program with arguments and finds its settings dialog, with the
// live preview drawing, and where its controls are.
void tst_WineModes::openSettingsDialog(const QStringList &arguments, QMap<QString, QPoint> &layout,
                                       xcb_window_t &dialog)
{
    measureSettingsDialog(layout);
    if (QTest::currentTestFailed())
        return;
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), arguments);
    QVERIFY(QTest::qWaitFor(
        [&] {
            dialog = shownWindowOfSize(layout.value(QStringLiteral("size")));
            return dialog != XCB_WINDOW_NONE && showsRain(m_client->grab(dialog));
        },
        TimeLimit::startUnderWine()));
}

// The program's window of the size (width, height), or none while it shows none.
xcb_window_t tst_WineModes::shownWindowOfSize(const QPoint &size) const
{
    for (xcb_window_t window : m_client->viewableWindowsOfClass("kelvane.scr")) {
        if (m_client->rootGeometry(window).size() == QSize(size.x(), size.y()))
            return window;
    }
    return XCB_WINDOW_NONE;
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
    QMap<QString, QPoint> layout;
    xcb_window_t dialog = XCB_WINDOW_NONE;
    openSettingsDialog(arguments, layout, dialog);
    if (QTest::currentTestFailed())
        return;

    const QPoint box = layout.value(QStringLiteral("box"));
    QVERIFY(!showsCheckMark(dialog, box));
    Xdotool::click(dialog, box);
    QVERIFY(QTest::qWaitFor([&] { return showsCheckMark(dialog, box); }, TimeLimit::inputHandled()));
    // Nothing is stored before the dialog closes.
    QCOMPARE(storedValue(QStringLiteral("ManualClose")), QString());

    Xdotool::click(dialog, layout.value(QStringLiteral("close")));
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(storedValue(QStringLiteral("ManualClose")), QStringLiteral("ManualClose REG_SZ true"));
}

// The picture's rows worked with the pointer and the keyboard: both colours
// typed into the colour dialog, the speed slider and the frame rate choice
// (next in the tab order) taken to their ends, and in one row everything put
// back with Restore defaults. The store holds the values changed as "wine
// reg query" lists them; a key alone is one not changed, so not written.
void tst_WineModes::settingsDialogStoresThePictureOnClose_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("restoreDefaults");
    QTest::addColumn<QStringList>("stored");
    const QStringList changed{ QStringLiteral("HeadColor REG_SZ #ff0000"), QStringLiteral("TailColor REG_SZ #ff0000"),
                               QStringLiteral("Speed REG_SZ 4"), QStringLiteral("FrameRate REG_SZ 60"),
                               QStringLiteral("Background"), QStringLiteral("ManualClose") };
    // Back where they started: nothing changed, nothing written.
    const QStringList defaults{ QStringLiteral("HeadColor"), QStringLiteral("TailColor"), QStringLiteral("Speed"),
                                QStringLiteral("FrameRate"), QStringLiteral("Background"), QStringLiteral("ManualClose") };
    QTest::newRow("/c") << QStringList{ QStringLiteral("/c") } << false << changed;
    QTest::newRow("/c:<handle>") << QStringList{ QStringLiteral("/c:65626") } << false << changed;
    QTest::newRow("/c, defaults restored") << QStringList{ QStringLiteral("/c") } << true << defaults;
}

void tst_WineModes::settingsDialogStoresThePictureOnClose()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, restoreDefaults);
    QFETCH(QStringList, stored);
    QMap<QString, QPoint> layout;
    xcb_window_t dialog = XCB_WINDOW_NONE;
    openSettingsDialog(arguments, layout, dialog);
    if (QTest::currentTestFailed())
        return;
    const QPoint previewSize = layout.value(QStringLiteral("previewsize"));
    // Inside the preview's edge, which the style may draw on.
    const QRect preview = QRect(layout.value(QStringLiteral("preview")), QSize(previewSize.x(), previewSize.y()))
                              .adjusted(2, 2, -2, -2);

    for (const QString &button : { QStringLiteral("headcolor"), QStringLiteral("tailcolor") }) {
        Xdotool::click(dialog, layout.value(button));
        xcb_window_t colorDialog = XCB_WINDOW_NONE;
        QTRY_VERIFY_WITH_TIMEOUT((colorDialog = shownWindowOfSize(layout.value(QStringLiteral("colordialog"))))
                                     != XCB_WINDOW_NONE,
                                 TimeLimit::startUnderWine());
        Xdotool::click(colorDialog, layout.value(QStringLiteral("colortext")));
        Xdotool::run({ QStringLiteral("key"), QStringLiteral("ctrl+a") });
        Xdotool::run({ QStringLiteral("type"), QStringLiteral("#ff0000") });
        Xdotool::run({ QStringLiteral("key"), QStringLiteral("Return") });
        QTRY_COMPARE_WITH_TIMEOUT(shownWindowOfSize(layout.value(QStringLiteral("colordialog"))), XCB_WINDOW_NONE,
                                  TimeLimit::inputHandled());
    }
    // The live picture is red at once, with no green left.
    QVERIFY(QTest::qWaitFor([&] { return showsOnlyRed(m_client->grab(dialog).copy(preview)); },
                            TimeLimit::inputHandled()));

    Xdotool::click(dialog, layout.value(QStringLiteral("speed")));
    Xdotool::run({ QStringLiteral("key"), QStringLiteral("End"), QStringLiteral("Tab"), QStringLiteral("End") });
    if (restoreDefaults) {
        Xdotool::click(dialog, layout.value(QStringLiteral("restore")));
        QVERIFY(QTest::qWaitFor([&] { return showsRain(m_client->grab(dialog).copy(preview)); },
                                TimeLimit::inputHandled()));
    }
    // Nothing is stored before the dialog closes.
    QCOMPARE(storedValue(QStringLiteral("HeadColor")), QString());

    Xdotool::click(dialog, layout.value(QStringLiteral("close")));
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    for (const QString &value : stored)
        QCOMPARE(storedValue(value.section(QLatin1Char(' '), 0, 0)), value.contains(QLatin1Char(' ')) ? value : QString());
}

// What the store holds reaches the saver's picture; a value it cannot take
// leaves the default picture and says so in one line of the log.
void tst_WineModes::saverDrawsTheStoredPicture_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("red");
    QTest::addColumn<QString>("logged");
    QTest::newRow("red head and tail") << QStringList{ QStringLiteral("HeadColor=#ff0000"),
                                                       QStringLiteral("TailColor=#ff0000") }
                                       << true << QString();
    QTest::newRow("malformed colour") << QStringList{ QStringLiteral("TailColor=red") } << false
                                      << QStringLiteral("TailColor");
    QTest::newRow("speed out of range") << QStringList{ QStringLiteral("Speed=5") } << false
                                        << QStringLiteral("Speed");
    QTest::newRow("empty frame rate") << QStringList{ QStringLiteral("FrameRate=") } << false
                                      << QStringLiteral("FrameRate");
    QTest::newRow("red head, malformed tail") << QStringList{ QStringLiteral("HeadColor=#ff0000"),
                                                              QStringLiteral("TailColor=#ff00") }
                                              << false << QStringLiteral("TailColor");
}

void tst_WineModes::saverDrawsTheStoredPicture()
{
    QFETCH(QStringList, values);
    QFETCH(bool, red);
    QFETCH(QString, logged);
    for (const QString &value : values)
        storeValue(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1));

    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") }, true);
    const auto shows = [this, red] {
        return red ? coversScreen() && showsOnlyRed(m_client->grab(m_client->root())) : showsSaver();
    };
    QVERIFY(QTest::qWaitFor([&] { return !m_program->isRunning() || shows(); }, TimeLimit::startUnderWine()));
    QVERIFY2(m_program->isRunning(), "the saver ended before it showed");
    // Frames later, still one line at most.
    FrameLog frames(m_program.get());
    QVERIFY(frames.waitForFrames(20, TimeLimit::startUnderWine()));
    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    const QStringList lines = logLines();
    if (logged.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("setting %1 ").arg(logged)), qPrintable(lines.first()));
    }
}

// A blue picture of each format the folder's toolkit reads, its own
// (PNG, BMP) and its plugins' (JPEG, GIF, ICO), shows dimmed behind the
// rain: without a format's plugin the picture is black.
void tst_WineModes::saverDrawsABackgroundOfEachFormat_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "blue.png", "blue.bmp", "blue.jpg", "blue.gif", "blue.ico" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_WineModes::saverDrawsABackgroundOfEachFormat()
{
    QFETCH(QString, name);
    const QString path = m_workingDirectory->filePath(name);
    const QSize size(64, 36);
    if (name.endsWith(QLatin1String(".gif"))) {
        QFile gif(path);
        QVERIFY(gif.open(QIODevice::WriteOnly));
        QVERIFY(gif.write(solidGif(size, qRgb(0, 0, 255))) > 0);
    } else {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 255));
        QVERIFY(picture.save(path));
    }
    // As the settings dialog stores it: a Windows path, here on the drive
    // that Wine gives the Linux file system.
    storeValue(QStringLiteral("Background"),
               QStringLiteral("Z:") + QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')));

    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") });
    // A tenth of the screen at least: the streets and the sky between the
    // strips leave far more of it uncovered.
    const int enough = m_client->rootSize().width() * m_client->rootSize().height() / 10;
    int blue = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!m_program->isRunning() || !coversScreen())
                return !m_program->isRunning();
            const QImage screen = m_client->grab(m_client->root());
            blue = countOf(screen, isDimmedBlue);
            return showsRain(screen) && blue >= enough;
        },
        TimeLimit::startUnderWine());
    QVERIFY2(m_program->isRunning(), "the saver ended before it showed");
    QVERIFY2(shown, qPrintable(QStringLiteral("%1 pixels show the picture, %2 wanted: %3")
                                            .arg(blue)
                                            .arg(enough)
                                            .arg(logLines().join(QLatin1Char(' ')))));
    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(logLines(), QStringList());
}

// The preview's picture does not reach the screen under Wine (see
// previewBecomesTheHostsChildAndEndsWithIt); its frame log shows that it
// takes the stored settings.
void tst_WineModes::previewTakesTheStoredFrameRate()
{
    storeValue(QStringLiteral("FrameRate"), QStringLiteral("10"));
    startHost();
    const QString pane = QString::fromUtf8(m_host->readLine(TimeLimit::startUnderWine())).trimmed();
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/p"), pane }, true);
    FrameLog frames(m_program.get());
    // Three seconds of frames after the first few, which the start may crowd.
    constexpr int skipped = 3;
    QVERIFY(frames.waitForFrames(skipped + 1, TimeLimit::startUnderWine()));
    const qint64 begin = frames.frames().at(skipped).ns;
    QVERIFY(frames.waitForFrameAt(begin + qint64(3e9), TimeLimit::startUnderWine()));
    const double seconds = double(frames.frames().last().ns - begin) / 1e9;
    const double perSecond = (frames.frames().size() - 1 - skipped) / seconds;
    qInfo("the preview showed %.2f frames a second", perSecond);
    QVERIFY2(perSecond <= 10.5 && perSecond >= 5, qPrintable(QString::number(perSecond)));
    QCOMPARE(logLines(), QStringList());

    QCOMPARE(hostCommand("destroy", "destroyed"), QStringLiteral("destroyed\n"));
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

// Tells the saver's windows that the display is off, dimmed or on, as
// Windows does (displaystate); false when no window was told.
bool tst_WineModes::tellDisplayState(const QString &state)
{
    TestProcess process(QStringLiteral("wine"));
    process.setOutput(TestProcess::Kept, TestProcess::Forwarded);
    return process.run({ m_displayStateProgram, state }, TimeLimit::startUnderWine()) == 0;
}

// No frame comes after the one that may have been on its way.
bool tst_WineModes::framesStop(FrameLog &frames)
{
    QTest::qWait(TimeLimit::quiet());
    frames.read();
    const int stopped = frames.frames().size();
    QTest::qWait(TimeLimit::quiet());
    frames.read();
    return frames.frames().size() == stopped;
}

// Windows tells the saver's windows when the display is turned off, dimmed
// or on again; Wine never does, so the test tells them as Windows would.
// While the display is off nobody sees a frame and none is drawn; dimmed, it
// is still seen. Each window asks for the word when it is made and withdraws
// when it goes, which Wine's user32 reports as it answers (WINEDEBUG
// fixme+win): once the program has ended, every request is withdrawn.
void tst_WineModes::saverIdlesWhileTheDisplayIsOff()
{
    QVERIFY2(QFileInfo::exists(m_displayStateProgram), "KELVANE_DISPLAY_STATE must name the displaystate program");
    const QProcessEnvironment plain = m_programEnvironment;
    m_programEnvironment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("fixme+win"));
    startProgram(m_folder + QStringLiteral("/Kelvane.scr"), { QStringLiteral("/s") }, true);
    m_programEnvironment = plain;
    FrameLog frames(m_program.get());
    QVERIFY(frames.waitForFrames(3, TimeLimit::startUnderWine()));
    const QByteArray displayState("{6fe69556-704a-47a0-8f24-c28d936fda47}");
    const auto requests = [&] {
        int count = 0;
        for (const QByteArray &line : m_program->standardError().split('\n'))
            count += line.contains("fixme:win:RegisterPowerSettingNotification") && line.contains(displayState);
        return count;
    };
    QVERIFY(requests() >= 1);

    for (const QString &seen : { QStringLiteral("dimmed"), QStringLiteral("on") }) {
        QVERIFY(tellDisplayState(QStringLiteral("off")));
        QVERIFY2(framesStop(frames), "no frames while the display is off");
        QVERIFY(m_program->isRunning());
        const int before = frames.frames().size();
        QVERIFY(tellDisplayState(seen));
        QVERIFY2(frames.waitForFrames(before + 3, TimeLimit::startUnderWine()), qPrintable(seen));
    }

    Xdotool::run({ QStringLiteral("key"), QStringLiteral("a") });
    QVERIFY(programEnds(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    // The toolkit registers for a setting of its own: every request of the
    // program's is withdrawn (Wine answers each with the same handle).
    int allRequests = 0;
    int withdrawals = 0;
    QByteArray said;
    for (const QByteArray &line : m_program->standardError().split('\n')) {
        allRequests += line.contains("fixme:win:RegisterPowerSettingNotification");
        withdrawals += line.contains("fixme:win:UnregisterPowerSettingNotification");
        if (line.contains("PowerSettingNotification"))
            said += line + '\n';
    }
    QVERIFY2(requests() >= 1 && withdrawals == allRequests, said.constData());
}

QTEST_GUILESS_MAIN(tst_WineModes)
#include "tst_winemodes.moc"
