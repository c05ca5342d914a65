#include "tests/support/PrivateDisplay.h"
#include "tests/support/TimeLimit.h"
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
    void manualCloseWithoutWindowManager_data();
    void manualCloseWithoutWindowManager();

private:
    bool startNestedDisplay(int screens);
    bool startWindowManager(const XcbClient &client);
    void startSaver();
    bool xdotool(const QStringList &arguments);
    QProcessEnvironment environment() const;
    QVector<xcb_window_t> saverWindows(const XcbClient &client, int count);

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<PrivateDisplay> m_nested;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_saver;
};

namespace {

const QByteArray windowClass("kelvane");
const QSize nestedScreenSize(320, 180);

void stop(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(TimeLimit::endAfterSignal()))
        process->kill();
    process.reset();
}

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

QVector<QRect> rootGeometries(const XcbClient &client, const QVector<xcb_window_t> &windows)
{
    QVector<QRect> geometries;
    for (const xcb_window_t window : windows)
        geometries.append(client.rootGeometry(window));
    std::sort(geometries.begin(), geometries.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    return geometries;
}

bool finishedWithExitCodeZero(QProcess &process, int timeout)
{
    return process.waitForFinished(timeout) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

void tst_FullScreen::initTestCase()
{
    QVERIFY2(QFileInfo(QString::fromLocal8Bit(qgetenv("KELVANE_BINARY"))).isExecutable(),
             "KELVANE_BINARY must name the built program");
    // One connection for the whole run: an X server that loses its last
    // client resets, and refuses connections for a moment while it does.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_FullScreen::cleanup()
{
    stop(m_saver);
    stop(m_windowManager);
    m_nested.reset();
    QFile::remove(settingsFile());
}

// A nested X server inside the test's own whose screens the toolkit sees as
// separate screens side by side (Xinerama, without RandR).
bool tst_FullScreen::startNestedDisplay(int screens)
{
    QStringList arguments{ QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("+xinerama"),
                           QStringLiteral("-extension"), QStringLiteral("RANDR") };
    for (int i = 0; i < screens; ++i)
        arguments << QStringLiteral("-screen")
                  << QStringLiteral("%1x%2").arg(nestedScreenSize.width()).arg(nestedScreenSize.height());
    m_nested.reset(new PrivateDisplay);
    return m_nested->start(QStringLiteral("Xephyr"), arguments);
}

bool tst_FullScreen::startWindowManager(const XcbClient &client)
{
    m_windowManager.reset(new QProcess);
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    // A window manager announces itself on the root window when it is ready.
    return QTest::qWaitFor([&] { return client.hasProperty(client.root(), "_NET_SUPPORTING_WM_CHECK"); },
                           TimeLimit::helperProgram());
}

void tst_FullScreen::startSaver()
{
    m_saver.reset(new QProcess);
    m_saver->setProcessChannelMode(QProcess::ForwardedChannels);
    m_saver->setProcessEnvironment(environment());
    m_saver->start(QString::fromLocal8Bit(qgetenv("KELVANE_BINARY")), { QStringLiteral("/s") });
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

    startSaver();
    const QVector<xcb_window_t> windows = saverWindows(client, 1);
    QCOMPARE(windows.size(), 1);
    QCOMPARE(client.rootGeometry(windows.first()), QRect(QPoint(0, 0), client.rootSize()));
    QTRY_VERIFY(client.cursorIsBlank());

    QCOMPARE(m_saver->state(), QProcess::Running);
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(finishedWithExitCodeZero(*m_saver, TimeLimit::end()));
}

void tst_FullScreen::twoScreens()
{
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());

    startSaver();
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

    QCOMPARE(m_saver->state(), QProcess::Running);
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(finishedWithExitCodeZero(*m_saver, TimeLimit::end()));
}

void tst_FullScreen::manualCloseOnlyThroughWindowManager()
{
    writeManualClose();
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    QVERIFY(startWindowManager(client));

    startSaver();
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
    QCOMPARE(m_saver->state(), QProcess::Running);

    // Focus the one that is left, then close it too: that ends the program.
    const QRect last = client.rootGeometry(client.viewableWindowsOfClass(windowClass).first());
    QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(last.center().x()),
                      QString::number(last.center().y()), QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));
    QVERIFY(finishedWithExitCodeZero(*m_saver, TimeLimit::end()));
}

// Alt+F4 is a window manager's binding; where none runs, the saver takes it
// as the request to close the window that has the focus. Where one has
// announced itself, even one that does not act on Alt+F4, the saver leaves
// the key to it.
void tst_FullScreen::manualCloseWithoutWindowManager_data()
{
    QTest::addColumn<QByteArray>("announcement");
    QTest::addColumn<bool>("saverCloses");
    QTest::newRow("no window manager") << QByteArray() << true;
    QTest::newRow("owner of WM_S0") << QByteArrayLiteral("WM_S0") << false;
    QTest::newRow("check window") << QByteArrayLiteral("_NET_SUPPORTING_WM_CHECK") << false;
}

void tst_FullScreen::manualCloseWithoutWindowManager()
{
    QFETCH(QByteArray, announcement);
    QFETCH(bool, saverCloses);
    writeManualClose();
    QVERIFY(startNestedDisplay(2));
    XcbClient client(m_nested->display());
    QVERIFY(client.isConnected());
    const xcb_window_t manager = client.createWindow(QRect(-10, -10, 1, 1), 0);
    if (announcement == "WM_S0") {
        client.setSelectionOwner(announcement.constData(), manager);
    } else if (!announcement.isEmpty()) {
        client.setWindowProperty(client.root(), announcement.constData(), manager);
        client.setWindowProperty(manager, announcement.constData(), manager);
    }

    startSaver();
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
    QVERIFY(focus(windows.at(0)));
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));

    // The program handles the other window's close request after all the
    // input before it: once that window has gone, the first one shows what
    // Alt+F4 did, and the program has ended only if both have gone.
    client.requestClose(windows.at(1));
    QTRY_VERIFY_WITH_TIMEOUT(!client.isViewable(windows.at(1)), TimeLimit::start());
    QCOMPARE(client.isViewable(windows.at(0)), !saverCloses);
    if (!saverCloses) {
        QCOMPARE(m_saver->state(), QProcess::Running);
        // Once the window manager has gone, the saver takes Alt+F4 itself.
        client.destroyWindow(manager);
        client.deleteProperty(client.root(), "_NET_SUPPORTING_WM_CHECK");
        QVERIFY(focus(windows.at(0)));
        QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("alt+F4") }));
    }
    QVERIFY(finishedWithExitCodeZero(*m_saver, TimeLimit::end()));
}

QTEST_GUILESS_MAIN(tst_FullScreen)
#include "tst_fullscreen.moc"
