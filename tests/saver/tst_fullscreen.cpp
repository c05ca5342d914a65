#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XcbClient.h"
#include "tests/support/Xdotool.h"

#include <QtTest>

#include <algorithm>
#include <memory>

// The full-screen saver as the host starts it (kelvane /s), on the test's X
// server and on a nested two-screen server, watched from outside through X.
class tst_FullScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneScreen();
    void twoScreens();
    void manualCloseOnlyThroughWindowManager();
    void manualCloseTakesAltF4_data();
    void manualCloseTakesAltF4();
    void endsWhenAnotherClientTakesTheFocus_data();
    void endsWhenAnotherClientTakesTheFocus();
    void focusAmongItsOwnWindowsEndsNothing();

private:
    bool startNestedDisplay(int screens);
    bool startWindowManager(const XcbClient &client, const QStringList &arguments = {});
    bool startSaver();
    bool xdotool(const QStringList &arguments);
    QProcessEnvironment environment() const;
    QVector<xcb_window_t> saverWindows(const XcbClient &client, int count);

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<PrivateDisplay> m_nested;
    std::unique_ptr<WindowManager> m_windowManager;
    std::unique_ptr<TestProcess> m_saver;
};

namespace {

const QByteArray windowClass("kelvane");
const QSize nestedScreenSize(320, 180);

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/kelvane.conf");
}

void writeManualClose()
{
    QFile file(settingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nManualClose=true\n");
}

// Openbox's own configuration without its Alt+F4 binding, as a user may
// have it; empty when there is none to start from.
QString configurationWithoutAltF4(const QTemporaryDir &directory)
{
    QFile standard(QStringLiteral("/etc/xdg/openbox/rc.xml"));
    if (!standard.open(QIODevice::ReadOnly))
        return QString();
    QString rc = QString::fromUtf8(standard.readAll());
    const QRegularExpression binding(QStringLiteral("<keybind key=\"A-F4\">.*?</keybind>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    if (rc.remove(binding).contains(QLatin1String("A-F4")))
        return QString();
    QFile changed(directory.filePath(QStringLiteral("rc.xml")));
    if (!changed.open(QIODevice::WriteOnly) || changed.write(rc.toUtf8()) < 0)
        return QString();
    return changed.fileName();
}

QVector<QRect> rootGeometries(const XcbClient &client, const QVector<xcb_window_t> &windows)
{
    QVector<QRect> geometries;
    for (const xcb_window_t window : windows)
        geometries.append(client.rootGeometry(window));
    std::sort(geometries.begin(), geometries.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    return geometries;
}

} // namespace

void tst_FullScreen::initTestCase()
{
    QVERIFY2(QFileInfo(TestProcess::binary()).isExecutable(),
             "KELVANE_BINARY must name the built program");
    // One connection for the whole run: an X server that loses its last
    // client resets, and refuses connections for a moment while it does.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_FullScreen::cleanup()
{
    m_saver.reset();
    m_windowManager.reset();
    m_nested.reset();
    QFile::remove(settingsFile());
}

// A nested X server inside the test's own whose screens the toolkit sees as
// separate screens side by side (Xinerama, without RandR).
bool tst_FullScreen::startNestedDisplay(int screens)
{
    m_nested.reset(new PrivateDisplay);
    return m_nested->startXephyr(QVector<QSize>(screens, nestedScreenSize).toList());
}

bool tst_FullScreen::startWindowManager(const XcbClient &client, const QStringList &arguments)
{
    m_windowManager.reset(new WindowManager(environment()));
    return m_windowManager->start(client, arguments);
}

bool tst_FullScreen::startSaver()
{
    m_saver.reset(new TestProcess);
    m_saver->environment() = environment();
    return m_saver->start({ QStringLiteral("/s") });
}

bool tst_FullScreen::xdotool(const QStringList &arguments)
{
    return Xdotool::run(arguments, environment());
}

// The test's environment, on the nested display once there is one.
QProcessEnvironment tst_FullScreen::environment() const
{
    return m_nested ? m_nested->environment() : QProcessEnvironment::systemEnvironment();
}

// The saver's windows once count of them are on screen; none after a timeout.
QVector<xcb_window_t> tst_FullScreen::saverWindows(const XcbClient &client, int count)
{
    QVector<xcb_window_t> windows;
    const bool shown = QTest::qWaitFor(
        [&] {
            windows = client.viewableWindowsOfClass(windowClass);
            return windows.size() == count;
        },
        TimeLimit::start());
    return shown ? windows : QVector<xcb_window_t>();
}

void tst_FullScreen::oneScreen()
{
    const XcbClient &client = *m_client;
    // The server's own pointer is visible, so the check below can tell.
    QVERIFY(!client.cursorIsBlank());

    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 1);
    QCOMPARE(windows.size(), 1);
    QCOMPARE(client.rootGeometry(windows.first()), QRect(QPoint(0, 0), client.rootSize()));
    QTRY_VERIFY(client.cursorIsBlank());

    QVERIFY(m_saver->isRunning());
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

void tst_FullScreen::twoScreens()
{
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());

    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    const QVector<QRect> screens{ QRect(QPoint(0, 0), nestedScreenSize),
                                  QRect(QPoint(nestedScreenSize.width(), 0), nestedScreenSize) };
    QCOMPARE(rootGeometries(client, windows), screens);

    // One move over each window: far from the eleven that end the saver.
    for (const QRect &screen : screens) {
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(screen.center().x()),
                          QString::number(screen.center().y()) }));
        QTRY_VERIFY(client.cursorIsBlank());
    }

    QVERIFY(m_saver->isRunning());
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

void tst_FullScreen::manualCloseOnlyThroughWindowManager()
{
    writeManualClose();
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    QVERIFY(startWindowManager(client));

    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    for (const xcb_window_t window : windows)
        QVERIFY(client.propertyHasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));

    // Everything that would end the saver otherwise: keys, buttons, the
    // wheel and plenty of movement over both screens.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("Escape"),
                      QStringLiteral("space") }));
    for (int i = 0; i < 12; ++i) {
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(20 + 50 * i), QString::number(20 + 10 * i) }));
    }
    QVERIFY(xdotool({ QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("click"), QStringLiteral("3"),
                      QStringLiteral("click"), QStringLiteral("4") }));

    // The program handles the close request only after the input before it,
    // so one window closing while the program runs on shows that none of the
    // input ended it.
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));
    QTRY_COMPARE_WITH_TIMEOUT(client.viewableWindowsOfClass(windowClass).size(), 1, TimeLimit::start());
    QVERIFY(m_saver->isRunning());

    // Focus the one that is left, then close it too: that ends the program.
    const QRect last = client.rootGeometry(client.viewableWindowsOfClass(windowClass).first());
    QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(last.center().x()),
                      QString::number(last.center().y()), QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

// An Alt+F4 that reaches the saver is the user's request to close the
// window that has the focus, whatever else runs: a window manager that binds
// the key takes it before the saver sees it (above), one that does not,
// or none at all, leaves it to the saver.
void tst_FullScreen::manualCloseTakesAltF4_data()
{
    QTest::addColumn<QByteArray>("windowManager");
    QTest::newRow("no window manager") << QByteArray();
    QTest::newRow("owner of WM_S0") << QByteArrayLiteral("WM_S0");
    QTest::newRow("check window") << QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK");
    QTest::newRow("openbox without its Alt+F4 binding") << QByteArrayLiteral("openbox");
}

void tst_FullScreen::manualCloseTakesAltF4()
{
    QFETCH(QByteArray, windowManager);
    writeManualClose();
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    const QTemporaryDir configuration;
    if (windowManager == "openbox") {
        const QString rc = configurationWithoutAltF4(configuration);
        QVERIFY2(!rc.isEmpty(), "openbox's rc.xml with an Alt+F4 binding to remove");
        QVERIFY(startWindowManager(client, { QStringLiteral("--config-file"), rc }));
    } else if (windowManager == "WM_S0") {
        client.setSelectionOwner(windowManager.constData(), client.createWindow(QRect(-10, -10, 1, 1), 0));
    } else if (!windowManager.isEmpty()) {
        const xcb_window_t manager = client.createWindow(QRect(-10, -10, 1, 1), 0);
        client.setWindowProperty(client.root(), windowManager.constData(), manager);
        client.setWindowProperty(manager, windowManager.constData(), manager);
    }

    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    const auto focus = [&](xcb_window_t window) {
        return xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) });
    };
    QVERIFY(focus(windows.at(0)));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a"), QStringLiteral("Escape"), QStringLiteral("F4"),
                      QStringLiteral("ctrl+F4") }));
    for (int i = 0; i < 12; ++i) {
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(20 + 50 * i), QString::number(20 + 10 * i) }));
    }
    QVERIFY(xdotool({ QStringLiteral("click"), QStringLiteral("1") }));

    // The program handles the other window's close request after all the
    // input before it: once that window has gone, the first one shows that
    // none of that input closed it.
    client.requestClose(windows.at(1));
    QTRY_VERIFY_WITH_TIMEOUT(!client.isViewable(windows.at(1)), TimeLimit::start());
    QVERIFY(client.isViewable(windows.at(0)));
    QVERIFY(m_saver->isRunning());
    QVERIFY(focus(windows.at(0)));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

// Another program's window that takes the focus would get the keys meant to
// end the saver, hidden beneath it: the saver ends, unless manual close is
// on. The other window is focused directly where no window manager runs,
// and activated through openbox where it does.
void tst_FullScreen::endsWhenAnotherClientTakesTheFocus_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("manualClose");
    QTest::newRow("no window manager") << false << false;
    QTest::newRow("openbox") << true << false;
    QTest::newRow("no window manager, manual close") << false << true;
    QTest::newRow("openbox, manual close") << true << true;
}

void tst_FullScreen::endsWhenAnotherClientTakesTheFocus()
{
    QFETCH(bool, windowManager);
    QFETCH(bool, manualClose);
    if (manualClose)
        writeManualClose();
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    if (windowManager)
        QVERIFY(startWindowManager(client));

    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    QVERIFY(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(windows.at(0)) }));
    QVERIFY(m_saver->isRunning());

    const xcb_window_t other = client.createWindow(QRect(20, 20, 64, 48), 0x00ff00);
    const QString focus = windowManager ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    QVERIFY(xdotool({ focus, QStringLiteral("--sync"), QString::number(other) }));
    if (manualClose) {
        // Every window still up once the server has told the saver.
        QTest::qWait(TimeLimit::quiet());
        QVERIFY(m_saver->isRunning());
        QCOMPARE(client.viewableWindowsOfClass(windowClass).size(), 2);
        for (const xcb_window_t window : windows)
            client.requestClose(window);
    }
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

// The saver's windows on several screens pass the focus among themselves
// (a click on the other screen, a window manager's choice): that is no
// other program taking it.
void tst_FullScreen::focusAmongItsOwnWindowsEndsNothing()
{
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    QVERIFY(startSaver());
    const QVector<xcb_window_t> windows = saverWindows(client, 2);
    QCOMPARE(windows.size(), 2);
    for (const xcb_window_t window : { windows.at(0), windows.at(1), windows.at(0) }) {
        QVERIFY(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window) }));
    }
    // The root window and no window at all are no other program either.
    QVERIFY(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(client.root()) }));
    QTest::qWait(TimeLimit::quiet());
    QVERIFY(m_saver->isRunning());
    QVERIFY(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(windows.at(1)),
                      QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_saver->waitForExit(TimeLimit::end()));
    QCOMPARE(m_saver->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_FullScreen)
#include "tst_fullscreen.moc"
