#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <csignal>
#include <memory>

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
    void drawsIntoTheRootWindow();
    void coversTheWindowAtEveryScaleFactor_data();
    void coversTheWindowAtEveryScaleFactor();
    void endsWhenTheWindowIsDestroyed();
    void refusesBadWindows_data();
    void refusesBadWindows();
    void printsItsUsage();

private:
    void start(const QStringList &arguments, const QString &environmentWindow = QString(),
               const QByteArray &scaleFactor = QByteArray());
    xcb_window_t waitForChild(xcb_window_t window) const;
    void terminateAndExpectPromptEnd();

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<QProcess> m_hack;
    QVector<xcb_window_t> m_windows;
    QString m_program;
};

void tst_HackAdapter::initTestCase()
{
    const QFileInfo kelvane(QString::fromLocal8Bit(qgetenv("KELVANE_BINARY")));
    m_program = kelvane.absolutePath() + QStringLiteral("/kelvane-hack");
    QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    // One connection for the whole run, so the server never resets under us.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    m_client->watchRootMaps();
}

void tst_HackAdapter::cleanup()
{
    if (m_hack) {
        m_hack->kill();
        m_hack->waitForFinished();
    }
    m_hack.reset();
    for (const xcb_window_t window : qAsConst(m_windows))
        m_client->destroyWindow(window);
    m_windows.clear();
    m_client->takeRootMaps();
}

void tst_HackAdapter::start(const QStringList &arguments, const QString &environmentWindow,
                            const QByteArray &scaleFactor)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    if (!scaleFactor.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scaleFactor));
    if (!environmentWindow.isNull())
        environment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), environmentWindow);
    m_hack.reset(new QProcess);
    m_hack->setProcessEnvironment(environment);
    m_hack->start(m_program, arguments);
    QVERIFY(m_hack->waitForStarted());
}

xcb_window_t tst_HackAdapter::waitForChild(xcb_window_t window) const
{
    xcb_window_t child = XCB_WINDOW_NONE;
    const bool found = QTest::qWaitFor(
        [&] {
            for (const xcb_window_t candidate : m_client->children(window)) {
                if (m_client->isViewable(candidate) && m_client->rootGeometry(candidate).width() > 1)
                    child = candidate;
            }
            return child != XCB_WINDOW_NONE;
        },
        TimeLimit::start());
    return found ? child : xcb_window_t(XCB_WINDOW_NONE);
}

void tst_HackAdapter::terminateAndExpectPromptEnd()
{
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(m_hack->processId()), SIGTERM);
    QVERIFY(m_hack->waitForFinished(TimeLimit::endAfterSignal()));
    qInfo("ended %lld ms after the signal", clock.elapsed());
    QCOMPARE(m_hack->exitStatus(), QProcess::NormalExit);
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
    m_client->takeRootMaps();
    const QString hex = QStringLiteral("0x") + QString::number(window, 16);

    if (form == QLatin1String("hex"))
        start({ "--window-id", hex });
    else if (form == QLatin1String("decimal"))
        start({ "-window-id", QString::number(window) });
    else if (form == QLatin1String("environment"))
        start({ "-root" }, hex);
    else
        start({ "-fps", "--window-id=" + hex, "-install" });

    const xcb_window_t child = waitForChild(window);
    QVERIFY(child != XCB_WINDOW_NONE);
    QCOMPARE(m_client->geometry(child), QRect(0, 0, 150, 90));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(window)), TimeLimit::start());
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
    terminateAndExpectPromptEnd();
}

void tst_HackAdapter::drawsIntoTheRootWindow()
{
    start({ "--root" });
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->viewableWindowsOfClass("kelvane").isEmpty(), TimeLimit::start());
    const xcb_window_t child = m_client->viewableWindowsOfClass("kelvane").first();
    QCOMPARE(m_client->parent(child), m_client->root());
    QCOMPARE(m_client->geometry(child), QRect(QPoint(0, 0), m_client->rootSize()));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(m_client->root())), TimeLimit::start());
    terminateAndExpectPromptEnd();
}

// A daemon's full-screen window, or any window, on a desktop that gives the
// toolkit a scale factor: the window's size is in the screen's pixels.
void tst_HackAdapter::coversTheWindowAtEveryScaleFactor_data()
{
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::addColumn<bool>("fullScreen");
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
    start({ "--window-id", QString::number(window) }, QString(), scaleFactor);

    const xcb_window_t child = waitForChild(window);
    QVERIFY(child != XCB_WINDOW_NONE);
    QCOMPARE(m_client->geometry(child), QRect(QPoint(0, 0), geometry.size()));
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(window)), TimeLimit::start());
    QVERIFY(!showsColour(image, background));
    terminateAndExpectPromptEnd();
}

void tst_HackAdapter::endsWhenTheWindowIsDestroyed()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 64, 48), 0xff00ff);
    start({ "--window-id", QString::number(window) });
    QVERIFY(waitForChild(window) != XCB_WINDOW_NONE);

    m_client->destroyWindow(window);
    QVERIFY(m_hack->waitForFinished(TimeLimit::end()));
    QCOMPARE(m_hack->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hack->exitCode(), 0);
}

void tst_HackAdapter::refusesBadWindows_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("message");

    QTest::newRow("no window at all") << QStringList() << QString() << "no window to draw into";
    QTest::newRow("id is text") << QStringList{ "--window-id", "screen" } << QString() << "invalid window id 'screen'";
    QTest::newRow("id zero") << QStringList{ "--window-id", "0" } << QString() << "invalid window id '0'";
    QTest::newRow("id beyond 32 bits") << QStringList{ "--window-id", "0x100000000" } << QString()
                                       << "invalid window id";
    QTest::newRow("environment junk") << QStringList{ "-root" } << "nothing" << "in XSCREENSAVER_WINDOW";
    QTest::newRow("no such window") << QStringList{ "--window-id", "0x7ffffff" } << QString()
                                    << "no window 0x7ffffff";
    // Has a size like a window, but is none.
    const QString pixmap = QStringLiteral("0x") + QString::number(m_client->createPixmap(), 16);
    QTest::newRow("pixmap") << QStringList{ "--window-id", pixmap } << QString() << "no window " + pixmap;
    QTest::newRow("unknown option") << QStringList{ "-root", "-speed", "3" } << QString() << "unknown option '-speed'";
}

void tst_HackAdapter::refusesBadWindows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, message);

    start(arguments, environment);
    QVERIFY(m_hack->waitForFinished(TimeLimit::end()));
    QCOMPARE(m_hack->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hack->exitCode(), 2);
    const QString error = QString::fromLocal8Bit(m_hack->readAllStandardError());
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY2(error.startsWith(QLatin1String("kelvane-hack: ")) && error.contains(message), qPrintable(error));
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

// As the daemons' own hacks do: the usage on standard output, code 0, and
// no window drawn into.
void tst_HackAdapter::printsItsUsage()
{
    start({ "--help" }, QStringLiteral("0x400001"));
    QVERIFY(m_hack->waitForFinished(TimeLimit::end()));
    QCOMPARE(m_hack->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_hack->exitCode(), 0);
    QCOMPARE(m_hack->readAllStandardError(), QByteArray());
    const QString usage = QString::fromLocal8Bit(m_hack->readAllStandardOutput());
    QVERIFY2(usage.startsWith(QLatin1String("Usage: kelvane-hack ")), qPrintable(usage));
    // The program's settings and log in the test's own directories.
    QVERIFY2(usage.contains(QStringLiteral("Settings: %1/kelvane.conf ").arg(qEnvironmentVariable("XDG_CONFIG_HOME"))),
             qPrintable(usage));
    QVERIFY2(usage.contains(QStringLiteral(": %1/kelvane.log\n").arg(qEnvironmentVariable("XDG_STATE_HOME"))),
             qPrintable(usage));
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

QTEST_GUILESS_MAIN(tst_HackAdapter)
#include "tst_hackadapter.moc"
