/*
 * Starts the built program once per table row and judges it from outside: by the windows that an X
 * client of the test's own sees, by the exit code and by the kept output. One X connection, opened
 * before the first test, serves the rows that look at the screen. Those rows switch on the root's
 * map events and empty the queue before the start, so that a window left over from an earlier row
 * is not counted.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

// Every argument form, given to the built program: the mode it opens is told
// by what appears on screen.
class tst_Dispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void argumentFormOpensItsMode_data();
    void argumentFormOpensItsMode();
    void questionIsAnswered_data();
    void questionIsAnswered();
    void noDisplayIsSaid_data();
    void noDisplayIsSaid();

private:
    std::unique_ptr<XcbClient> m_client;
};

namespace {

// FullScreen is one window that comes to cover the whole root, Dialog one window smaller than the
// root in width or height, and Nothing an exit with code 0 without a single map event.
enum class Seen { FullScreen, Dialog, Nothing };

} // namespace

// Lets Seen be a column of a test table; the macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Seen)

void tst_Dispatch::initTestCase()
{
    QVERIFY(QFileInfo(TestProcess::binary()).isExecutable());
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_Dispatch::argumentFormOpensItsMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Seen>("seen");

    QTest::newRow("/S") << QStringList{ "/S" } << Seen::FullScreen;
    QTest::newRow("/s") << QStringList{ "/s" } << Seen::FullScreen;
    QTest::newRow("-s") << QStringList{ "-s" } << Seen::FullScreen;
    QTest::newRow("/saver") << QStringList{ "/saver" } << Seen::FullScreen;
    // Longer words count by their first letter: this one opens the saver, not the settings.
    QTest::newRow("-settings") << QStringList{ "-settings" } << Seen::FullScreen;
    QTest::newRow("s") << QStringList{ "s" } << Seen::Dialog;
    // A second argument is enough to keep /s from being taken.
    QTest::newRow("/s extra") << QStringList{ "/s", "extra" } << Seen::Dialog;
    QTest::newRow("/p") << QStringList{ "/p" } << Seen::Dialog;
    QTest::newRow("/p:1234") << QStringList{ "/p:1234" } << Seen::Dialog;
    QTest::newRow("/c") << QStringList{ "/c" } << Seen::Dialog;
    QTest::newRow("/c:1234") << QStringList{ "/c:1234" } << Seen::Dialog;
    QTest::newRow("none") << QStringList() << Seen::Dialog;
    // A preview whose host names no window ends at once, showing nothing.
    QTest::newRow("/p 1234 extra") << QStringList{ "/p", "1234", "extra" } << Seen::Nothing;
    QTest::newRow("/p abc") << QStringList{ "/p", "abc" } << Seen::Nothing;
    // This is 2 to the power 32, one more than a 32-bit window id can hold; cut to 32 bits it
    // would be 0.
    QTest::newRow("/p 4294967296") << QStringList{ "/p", "4294967296" } << Seen::Nothing;
}

void tst_Dispatch::argumentFormOpensItsMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(Seen, seen);

    m_client->watchRootMaps();
    m_client->takeRootMaps();
    TestProcess program;
    QVERIFY(program.start(arguments));

    // The exit is awaited before the events are read, so a window shown late in the run is caught
    // too.
    if (seen == Seen::Nothing) {
        QVERIFY(program.waitForExit(TimeLimit::end()));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(!m_client->viewableWindowsOfClass("kelvane").isEmpty(), TimeLimit::start());
    const QVector<xcb_window_t> windows = m_client->viewableWindowsOfClass("kelvane");
    QCOMPARE(windows.size(), 1);
    const QRect geometry = m_client->rootGeometry(windows.first());
    const QRect screen(QPoint(0, 0), m_client->rootSize());
    // A window can be viewable before it has its final size, so full screen is polled for. The
    // dialog is judged by the geometry read once above, where one smaller side is enough: 1920x600
    // on a 1920x1080 screen passes.
    if (seen == Seen::FullScreen)
        QTRY_COMPARE_WITH_TIMEOUT(m_client->rootGeometry(windows.first()), screen, TimeLimit::start());
    else
        QVERIFY(geometry.width() < screen.width() || geometry.height() < screen.height());

    program.terminate();
    QVERIFY(program.waitForExit(TimeLimit::end()));
    QCOMPARE(program.exitCode(), 0);
}

void tst_Dispatch::questionIsAnswered_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QByteArray>("answerStart");

    QTest::newRow("--help") << QStringLiteral("--help") << QByteArray("Usage: kelvane [/s | /p WINDOW | /c]\n");
    QTest::newRow("-h") << QStringLiteral("-h") << QByteArray("Usage: kelvane [/s | /p WINDOW | /c]\n");
    // The version macro must be a string literal, since it is joined to its neighbours at compile
    // time.
    QTest::newRow("--version") << QStringLiteral("--version") << QByteArray("kelvane " KELVANE_VERSION "\n");
}

void tst_Dispatch::questionIsAnswered()
{
    QFETCH(QString, argument);
    QFETCH(QByteArray, answerStart);

    m_client->watchRootMaps();
    m_client->takeRootMaps();
    TestProcess program;
    program.setOutput(TestProcess::Kept, TestProcess::Kept);
    QVERIFY(program.start({ argument }));
    QVERIFY(program.waitForExit(TimeLimit::end()));
    QCOMPARE(program.exitCode(), 0);
    // Only the start is compared, so more text may follow the usage line; a failure prints the
    // whole output.
    QVERIFY2(program.standardOutput().startsWith(answerStart), program.standardOutput().constData());
    QCOMPARE(program.standardError(), QByteArray());
    // No window, not even for a moment.
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

void tst_Dispatch::noDisplayIsSaid_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QByteArray>("said");

    QTest::newRow("saver, no DISPLAY") << QStringList{ "/s" } << QString()
                                       << QByteArray("kelvane: no display to draw on: DISPLAY is not set\n");
    QTest::newRow("settings, no DISPLAY") << QStringList() << QString()
                                          << QByteArray("kelvane: no display to draw on: DISPLAY is not set\n");
    QTest::newRow("saver, no server") << QStringList{ "/s" } << QStringLiteral(":4095")
                                      << QByteArray("kelvane: cannot open display ':4095'\n");
}

void tst_Dispatch::noDisplayIsSaid()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QByteArray, said);

    TestProcess program;
    program.setOutput(TestProcess::Kept, TestProcess::Kept);
    // An empty display in the row leaves the variable unset, which is a different failure from
    // naming a display that cannot be opened.
    program.environment().remove(QStringLiteral("DISPLAY"));
    if (!display.isEmpty())
        program.environment().insert(QStringLiteral("DISPLAY"), display);
    QVERIFY(program.start(arguments));
    QVERIFY(program.waitForExit(TimeLimit::end()));
    QCOMPARE(program.exitCode(), 2);
    // Compared whole, so one extra line from a library fails the row.
    QCOMPARE(program.standardError(), said);
}

// Without a GUI application the test needs no display for Qt itself; only its X client connects.
QTEST_GUILESS_MAIN(tst_Dispatch)
#include "tst_dispatch.moc"
