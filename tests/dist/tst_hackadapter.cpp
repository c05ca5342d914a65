/*
 * Runs the built kelvane-hack as a separate process and watches its effect through the test's own
 * X connection: child windows, pixels, windows mapped on the root, exit code and output. adapter()
 * prepares a process with a clean environment, start() adds the window and scale factor and
 * launches it, and waitForChild() finds the window it draws in. cleanup() ends the process before
 * it removes the windows. Expected exit codes are 0 for a normal end, 1 when kelvane cannot be
 * started and 2 when the window, the options or the display are refused.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

namespace {

QString builtAdapter()
{
    return TestProcess::besideBinary(QStringLiteral("kelvane-hack"));
}

} // namespace

// kelvane-hack as screensaver daemons start it: the window to draw into comes
// by option or by environment; the program ends when the daemon says so.
class tst_HackAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void drawsIntoTheNamedWindow_data();
    void drawsIntoTheNamedWindow();
    void drawsOnTheDesktopBelowOtherWindows_data();
    void drawsOnTheDesktopBelowOtherWindows();
    void followsItsWindowsSize();
    void coversTheWindowAtEveryScaleFactor_data();
    void coversTheWindowAtEveryScaleFactor();
    void endsWhenTheWindowIsDestroyed();
    void refusesBadWindows_data();
    void refusesBadWindows();
    void printsItsUsage();
    void saysWhenNoDisplayOpens_data();
    void saysWhenNoDisplayOpens();
    void saysWhenTheProgramCannotStart();

private:
    // The adapter, or the one at program, in the test's environment without
    // a daemon's window.
    TestProcess &adapter(const QString &program = builtAdapter());
    // A null environmentWindow leaves XSCREENSAVER_WINDOW unset and an empty scaleFactor leaves
    // QT_SCALE_FACTOR as inherited. Creates a new process through adapter(), so changes made to an
    // earlier one are lost.
    bool start(const QStringList &arguments, const QString &environmentWindow = QString(),
               const QByteArray &scaleFactor = QByteArray());
    // Returns XCB_WINDOW_NONE when no usable child appears in time, which the callers have to
    // check.
    xcb_window_t waitForChild(xcb_window_t window) const;
    void terminateAndExpectPromptEnd();

    // Declared first and so destroyed last: the process and the window manager are gone before the
    // connection closes.
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<TestProcess> m_hack;
    std::unique_ptr<WindowManager> m_windowManager;
    // Windows that cleanup() destroys. A window the test destroys itself does not belong here.
    QVector<xcb_window_t> m_windows;
};

void tst_HackAdapter::initTestCase()
{
    QVERIFY2(QFileInfo(builtAdapter()).isExecutable(), qPrintable(builtAdapter()));
    // One connection for the whole run, so the server never resets under us.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    m_client->watchRootMaps();
}

void tst_HackAdapter::cleanup()
{
    // The process goes first. Destroying its window while it runs would make it end by itself, as
    // endsWhenTheWindowIsDestroyed() shows.
    m_hack.reset();
    if (m_windowManager) {
        m_windowManager.reset();
        // By this root property programs recognise a running window manager. Left behind, it would
        // announce one that is gone to the next test's program.
        m_client->deleteProperty(m_client->root(), "_NET_SUPPORTING_WM_CHECK");
    }
    for (const xcb_window_t window : qAsConst(m_windows))
        m_client->destroyWindow(window);
    m_windows.clear();
    // Discards the maps recorded so far, so the next test does not count windows of this one.
    m_client->takeRootMaps();
}

TestProcess &tst_HackAdapter::adapter(const QString &program)
{
    m_hack.reset(new TestProcess(program));
    // Both streams are kept, because the tests read messages and usage from them afterwards.
    m_hack->setOutput(TestProcess::Kept, TestProcess::Kept);
    // Inherited from a session with a screensaver, the variable would name a window in the tests
    // that need none.
    m_hack->environment().remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    return *m_hack;
}

bool tst_HackAdapter::start(const QStringList &arguments, const QString &environmentWindow,
                            const QByteArray &scaleFactor)
{
    // Refers to the environment inside m_hack, so it has to be filled before the process starts.
    QProcessEnvironment &environment = adapter().environment();
    if (!scaleFactor.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scaleFactor));
    // Tests for null, not for empty: an empty but non-null string still sets the variable.
    if (!environmentWindow.isNull())
        environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), environmentWindow);
    return m_hack->start(arguments);
}

xcb_window_t tst_HackAdapter::waitForChild(xcb_window_t window) const
{
    xcb_window_t child = XCB_WINDOW_NONE;
    // Asks again until a child qualifies or the time is up, as the adapter needs a while to create
    // and map its window.
    const bool found = QTest::qWaitFor(
        [&] {
            for (const xcb_window_t candidate : m_client->children(window)) {
                // A child that is not yet viewable, or still one pixel wide, is passed over until
                // it has been shown and sized.
                if (m_client->isViewable(candidate) && m_client->rootGeometry(candidate).width() > 1)
                    child = candidate;
            }
            return child != XCB_WINDOW_NONE;
        },
        TimeLimit::start());
    return found ? child : xcb_window_t(XCB_WINDOW_NONE);
}

// A failed check in here leaves only this method, not the test that called it, so the tests call
// it as their last step.
void tst_HackAdapter::terminateAndExpectPromptEnd()
{
    QElapsedTimer clock;
    clock.start();
    m_hack->terminate();
    QVERIFY(m_hack->waitForExit(TimeLimit::endAfterSignal()));
    qInfo("ended %lld ms after the signal", clock.elapsed());
    // The signal has to lead to an orderly end: a process that simply died from it would not
    // report 0.
    QCOMPARE(m_hack->exitCode(), 0);
}

void tst_HackAdapter::drawsIntoTheNamedWindow_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("--window-id hexadecimal") << "hex";
    QTest::newRow("-window-id decimal") << "decimal";
    QTest::newRow("XSCREENSAVER_WINDOW with -root") << "environment";
    QTest::newRow("--window-id= with ignored options") << "inline";
}

void tst_HackAdapter::drawsIntoTheNamedWindow()
{
    QFETCH(QString, form);
    const xcb_window_t window = m_client->createWindow(QRect(20, 30, 150, 90), 0xff00ff);
    m_windows.append(window);
    // Drops the record of the window just created, so the check below sees only what the adapter's
    // side maps.
    m_client->takeRootMaps();
    // The same id in two spellings: 4194305 is 0x400001 in hexadecimal.
    const QString hex = QStringLiteral("0x") + QString::number(window, 16);

    if (form == QLatin1String("hex"))
        QVERIFY(start({ "--window-id", hex }));
    else if (form == QLatin1String("decimal"))
        QVERIFY(start({ "-window-id", QString::number(window) }));
    else if (form == QLatin1String("environment"))
        QVERIFY(start({ "-root" }, hex));
    else
        QVERIFY(start({ "-fps", "--window-id=" + hex, "-install" }));

    const xcb_window_t child = waitForChild(window);
    QVERIFY(child != XCB_WINDOW_NONE);
    // Relative to the parent: the child starts at (0, 0), not at the window's place (20, 30) on
    // the screen.
    QCOMPARE(m_client->geometry(child), QRect(0, 0, 150, 90));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(window)), TimeLimit::start());
    // Nothing may be mapped directly on the root: the drawing belongs in a child of the named
    // window.
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
    terminateAndExpectPromptEnd();
}

void tst_HackAdapter::drawsOnTheDesktopBelowOtherWindows_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("no window manager") << false;
    QTest::newRow("openbox") << true;
}

// --root without a daemon's window draws the desktop's background: every
// other window, there before or mapped after, stays whole above it.
void tst_HackAdapter::drawsOnTheDesktopBelowOtherWindows()
{
    QFETCH(bool, windowManager);
    if (windowManager) {
        m_windowManager.reset(new WindowManager);
        // Started before the adapter, so the program meets a desktop that is already managed.
        QVERIFY(m_windowManager->start(*m_client));
    }
    constexpr QRgb before = 0xff00ff;
    constexpr QRgb after = 0xffff00;
    // Goes into the list first; the comparison below picks the colour by this position.
    m_windows.append(m_client->createWindow(QRect(10, 10, 90, 60), before));

    QVERIFY(start({ "--root" }));
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->viewableWindowsOfClass("kelvane").isEmpty(), TimeLimit::start());
    const xcb_window_t view = m_client->viewableWindowsOfClass("kelvane").first();
    // A window manager may put the view into a frame window, so its parent is the root only
    // without one.
    if (!windowManager)
        QCOMPARE(m_client->parent(view), m_client->root());
    QCOMPARE(m_client->rootGeometry(view), QRect(QPoint(0, 0), m_client->rootSize()));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(m_client->root())), TimeLimit::start());
    m_windows.append(m_client->createWindow(QRect(130, 80, 70, 50), after));

    // Whole means every pixel: some frames later, rain around them and
    // none on them.
    QImage screen;
    // Each pass waits until the screen differs from the grab before it. After three passes screen
    // holds the latest picture, with time enough for rain to have reached the windows.
    for (int frame = 0; frame < 3; ++frame) {
        const QImage previous = m_client->grab(m_client->root());
        QTRY_VERIFY_WITH_TIMEOUT((screen = m_client->grab(m_client->root())) != previous, TimeLimit::frame());
    }
    QVERIFY(showsRain(screen));
    for (const xcb_window_t window : qAsConst(m_windows)) {
        const QImage covered = screen.copy(m_client->rootGeometry(window)).convertToFormat(QImage::Format_RGB32);
        // Builds what the window must look like, its size filled with its own colour, so a single
        // drop of rain on it fails the comparison.
        QImage whole(covered.size(), QImage::Format_RGB32);
        whole.fill(QColor(window == m_windows.first() ? before : after));
        QCOMPARE(covered, whole);
    }
    terminateAndExpectPromptEnd();
}

// A daemon's preview pane grows and shrinks with its settings window: the
// picture covers it whole at every size.
void tst_HackAdapter::followsItsWindowsSize()
{
    // A colour that stands out from the rain, so any part left uncovered can be found by it.
    constexpr QRgb background = 0xff00ff;
    const xcb_window_t window = m_client->createWindow(QRect(10, 10, 150, 90), background);
    m_windows.append(window);
    QVERIFY(start({ "--window-id", QString::number(window) }));
    const xcb_window_t child = waitForChild(window);
    QVERIFY(child != XCB_WINDOW_NONE);
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(window)), TimeLimit::start());

    // First larger than the initial 150 x 90, then smaller than both.
    for (const QSize size : { QSize(210, 130), QSize(100, 60) }) {
        m_client->resizeWindow(window, size);
        QTRY_COMPARE_WITH_TIMEOUT(m_client->geometry(child), QRect(QPoint(0, 0), size), TimeLimit::window());
        QImage image;
        // Both conditions are asked of the same grab. They are retried because the picture may
        // follow the new geometry a little later.
        QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(window)) && !showsColour(image, background),
                                 TimeLimit::start());
    }
    terminateAndExpectPromptEnd();
}

// A daemon's full-screen window, or any window, on a desktop that gives the
// toolkit a scale factor: the window's size is in the screen's pixels.
void tst_HackAdapter::coversTheWindowAtEveryScaleFactor_data()
{
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<bool>("fullScreen");
    // Three factors with two windows each give six rows. 151 x 91 does not divide evenly: at 1.5
    // it is 100.67 x 60.67 and at 2 it is 75.5 x 45.5, so a size rounded in scaled units misses
    // the edge.
    for (const char *factor : { "1", "1.5", "2" }) {
        QTest::addRow("scale factor %s, full-screen window", factor) << QByteArray(factor) << true;
        QTest::addRow("scale factor %s, 151 x 91 window", factor) << QByteArray(factor) << false;
    }
}

void tst_HackAdapter::coversTheWindowAtEveryScaleFactor()
{
    QFETCH(QByteArray, scaleFactor);
    QFETCH(bool, fullScreen);
    const QRect geometry = fullScreen ? QRect(QPoint(0, 0), m_client->rootSize()) : QRect(30, 20, 151, 91);
    constexpr QRgb background = 0xff00ff;
    const xcb_window_t window = m_client->createWindow(geometry, background);
    m_windows.append(window);
    QVERIFY(start({ "--window-id", QString::number(window) }, QString(), scaleFactor));

    const xcb_window_t child = waitForChild(window);
    QVERIFY(child != XCB_WINDOW_NONE);
    // Compared in the screen's pixels, so the factor must not show: at 2 the child is still 151 x
    // 91, neither 302 x 182 nor 75 x 45.
    QCOMPARE(m_client->geometry(child), QRect(QPoint(0, 0), geometry.size()));
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(window)), TimeLimit::start());
    // Checks the very grab that showed rain, as the assignment above keeps the last one.
    QVERIFY(!showsColour(image, background));
    terminateAndExpectPromptEnd();
}

void tst_HackAdapter::endsWhenTheWindowIsDestroyed()
{
    // Not added to m_windows, since the test destroys it and cleanup() would do so a second time.
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 64, 48), 0xff00ff);
    QVERIFY(start({ "--window-id", QString::number(window) }));
    // Waits for the child first, so the window vanishes under a program that is already drawing.
    QVERIFY(waitForChild(window) != XCB_WINDOW_NONE);

    m_client->destroyWindow(window);
    QVERIFY(m_hack->waitForExit(TimeLimit::end()));
    QCOMPARE(m_hack->exitCode(), 0);
}

void tst_HackAdapter::refusesBadWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    // A part of the message only; refusesBadWindows() checks the beginning and the number of lines
    // for all rows.
    QTest::addColumn<QString>("message");

    QTest::newRow("no window at all") << QStringList() << QString() << "no window to draw into";
    QTest::newRow("id is text") << QStringList{ "--window-id", "screen" } << QString() << "invalid window id 'screen'";
    QTest::newRow("id zero") << QStringList{ "--window-id", "0" } << QString() << "invalid window id '0'";
    // 0x100000000 is 2 to the power of 32, one more than fits; cut to 32 bits it would become 0.
    QTest::newRow("id beyond 32 bits") << QStringList{ "--window-id", "0x100000000" } << QString()
                                       << "invalid window id";
    // The message has to name the variable, so the user sees where the bad id came from.
    QTest::newRow("environment junk") << QStringList{ "-root" } << "nothing" << "in XSCREENSAVER_WINDOW";
    QTest::newRow("no such window") << QStringList{ "--window-id", "0x7ffffff" } << QString()
                                    << "no window 0x7ffffff";
    // Has a size like a window, but is none.
    const QString pixmap = QStringLiteral("0x") + QString::number(m_client->createPixmap(), 16);
    QTest::newRow("pixmap") << QStringList{ "--window-id", pixmap } << QString() << "no window " + pixmap;
    QTest::newRow("unknown option") << QStringList{ "-root", "-zoom", "3" } << QString() << "unknown option '-zoom'";
}

void tst_HackAdapter::refusesBadWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, message);

    QVERIFY(start(arguments, environment));
    QVERIFY(m_hack->waitForExit(TimeLimit::end()));
    QCOMPARE(m_hack->exitCode(), 2);
    const QString error = QString::fromLocal8Bit(m_hack->standardError());
    // Exactly one line break: the message is a single line, with nothing from the toolkit or the
    // program around it.
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY2(error.startsWith(QLatin1String("kelvane-hack: ")) && error.contains(message), qPrintable(error));
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

// As the daemons' own hacks do: the usage on standard output, code 0, and
// no window drawn into.
void tst_HackAdapter::printsItsUsage()
{
    // A window is named in the environment, yet --help comes first: the usage is printed and the
    // id is not used.
    QVERIFY(start({ "--help" }, QStringLiteral("0x400001")));
    QVERIFY(m_hack->waitForExit(TimeLimit::end()));
    QCOMPARE(m_hack->exitCode(), 0);
    QCOMPARE(m_hack->standardError(), QByteArray());
    const QString usage = QString::fromLocal8Bit(m_hack->standardOutput());
    QVERIFY2(usage.startsWith(QLatin1String("Usage: kelvane-hack ")), qPrintable(usage));
    // The program's settings, which do not apply here, and log in the
    // test's own directories.
    QVERIFY2(usage.contains(QStringLiteral("The settings kelvane keeps in %1/kelvane.conf\n").arg(qEnvironmentVariable("XDG_CONFIG_HOME"))),
             qPrintable(usage));
    QVERIFY2(usage.contains(QStringLiteral(": %1/kelvane.log\n").arg(qEnvironmentVariable("XDG_STATE_HOME"))),
             qPrintable(usage));
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

void tst_HackAdapter::saysWhenNoDisplayOpens_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("message");
    // The whole output with its line break, as the test compares it for equality.
    const QString notSet = QStringLiteral("kelvane-hack: no display to draw on: DISPLAY is not set\n");
    QTest::newRow("--root, DISPLAY unset") << QStringList{ "--root" } << QString() << notSet;
    // Without a display the id cannot be looked up, so the message must be about the display, not
    // the window.
    QTest::newRow("window id, DISPLAY unset") << QStringList{ "--window-id", "0x400001" } << QString() << notSet;
    QTest::newRow("--root, no such display") << QStringList{ "--root" } << ":97"
                                             << "kelvane-hack: cannot open display ':97'\n";
}

void tst_HackAdapter::saysWhenNoDisplayOpens()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, message);
    // Uses adapter() rather than start(), because DISPLAY has to be changed between preparing the
    // process and launching it.
    QProcessEnvironment &environment = adapter().environment();
    environment.remove(QStringLiteral("DISPLAY"));
    // A null display leaves the variable removed, an address such as ":97" sets it. That row needs
    // no server to be running there.
    if (!display.isNull())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QVERIFY(m_hack->start(arguments));
    QVERIFY(m_hack->waitForExit(TimeLimit::end()));
    QCOMPARE(m_hack->exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(m_hack->standardError()), message);
}

// The adapter alone, with no kelvane beside it or on the PATH.
void tst_HackAdapter::saysWhenTheProgramCannotStart()
{
    const QTemporaryDir directory;
    const QString alone = directory.filePath(QStringLiteral("kelvane-hack"));
    // QFile::copy() keeps the permissions, so the copy can be executed.
    QVERIFY(QFile::copy(builtAdapter(), alone));
    // A real window, so the adapter gets past its check of the id and fails only at starting the
    // program.
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 64, 48), 0xff00ff);
    m_windows.append(window);
    // The search path names an entry that does not exist in the new directory, so kelvane is not
    // found there either.
    adapter(alone).environment().insert(QStringLiteral("PATH"), directory.filePath(QStringLiteral("nothing")));
    QVERIFY(m_hack->start({ "--window-id", QString::number(window) }));
    QVERIFY(m_hack->waitForExit(TimeLimit::end()));
    QCOMPARE(m_hack->exitCode(), 1);
    const QString error = QString::fromLocal8Bit(m_hack->standardError());
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    // The text after the colon is the reason and is left open; only the beginning is fixed.
    QVERIFY2(error.startsWith(QLatin1String("kelvane-hack: cannot start kelvane: ")), qPrintable(error));
}

// The test itself reaches the X server through XcbClient, so it needs no QGuiApplication with a
// display connection of its own.
QTEST_GUILESS_MAIN(tst_HackAdapter)
#include "tst_hackadapter.moc"
