#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// What was on the screen must not show once the saver's window is there:
// not before its first frame, and not on a machine where it never draws one
// (an X server without GLX and no EGL driver). A window of a strong colour
// with text in another stands for the user's private text; the program is
// watched from its own X server, screenshot by screenshot, from the moment
// its window is mapped.
class tst_ScreenCover : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coveredFromTheFirstInstant_data();
    void coveredFromTheFirstInstant();

private:
    bool startProgram(const QStringList &arguments);
    // The area that the program's window covers once it is mapped, in root
    // coordinates; empty when it never was.
    QRect waitUntilMapped(xcb_window_t host);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrivateDisplay> m_display;
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<TestProcess> m_program;
};

namespace {

const QByteArray windowClass("kelvane");
const QRect screen(0, 0, 320, 180);
const QRgb privateColour = 0xff00ff;
const QRgb textColour = 0xffff00;
// Screenshots that must stay covered once the program has drawn its first
// frame, or has found that it can draw none.
constexpr int laterShots = 3;

} // namespace

void tst_ScreenCover::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_ScreenCover::cleanup()
{
    m_program.reset();
    m_client.reset();
    m_display.reset();
}

bool tst_ScreenCover::startProgram(const QStringList &arguments)
{
    m_program.reset(new TestProcess);
    m_program->setOutput(TestProcess::Dropped, TestProcess::Dropped);
    QProcessEnvironment &environment = m_program->environment();
    environment = m_display->environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    return m_program->start(arguments);
}

QRect tst_ScreenCover::waitUntilMapped(xcb_window_t host)
{
    // Asked as often as the server answers: the first screenshot comes as
    // soon after the map as it can.
    QRect covered;
    QElapsedTimer clock;
    clock.start();
    while (covered.isEmpty() && clock.elapsed() < TimeLimit::start()) {
        if (host == XCB_WINDOW_NONE) {
            if (!m_client->viewableWindowsOfClass(windowClass).isEmpty())
                covered = screen;
        } else {
            const QVector<xcb_window_t> children = m_client->children(host);
            if (children.size() == 1 && m_client->isViewable(children.first()))
                covered = m_client->rootGeometry(host);
        }
        QCoreApplication::processEvents();
    }
    return covered;
}

void tst_ScreenCover::coveredFromTheFirstInstant_data()
{
    QTest::addColumn<bool>("preview");
    QTest::addColumn<bool>("openGL");
    QTest::newRow("saver, OpenGL") << false << true;
    QTest::newRow("saver, no OpenGL") << false << false;
    QTest::newRow("preview, OpenGL") << true << true;
    QTest::newRow("preview, no OpenGL") << true << false;
}

void tst_ScreenCover::coveredFromTheFirstInstant()
{
    QFETCH(bool, preview);
    QFETCH(bool, openGL);
    m_display.reset(new PrivateDisplay);
    QVERIFY(m_display->startXvfb(screen.size(), openGL ? PrivateDisplay::WithOpenGL : PrivateDisplay::WithoutOpenGL));
    m_client.reset(new XcbClient(m_display->display()));
    QVERIFY(m_client->isConnected());

    // The whole screen for the saver; for the preview the host's pane.
    const xcb_window_t host = m_client->createWindow(preview ? QRect(40, 30, 96, 64) : screen, privateColour);
    m_client->drawText(host, QPoint(4, 16), "private text", textColour, privateColour);
    const QImage before = m_client->grab(m_client->root());
    QVERIFY(showsColour(before, privateColour) && showsColour(before, textColour));
    QVERIFY(startProgram(preview ? QStringList{ QStringLiteral("/p"), QString::number(host) } : QStringList{ "/s" }));

    const QRect covered = waitUntilMapped(preview ? host : xcb_window_t(XCB_WINDOW_NONE));
    QVERIFY(!covered.isEmpty());
    // Until the first frame shows, or the program has logged that it can
    // draw none; then a few more.
    const QString log = m_dir->filePath(QStringLiteral("state/kelvane.log"));
    int shotsLeft = laterShots;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    for (int shot = 0; shotsLeft > 0; ++shot) {
        const QImage image = m_client->grab(m_client->root()).copy(covered);
        QVERIFY2(!showsColour(image, privateColour) && !showsColour(image, textColour),
                 qPrintable(QStringLiteral("screenshot %1").arg(shot)));
        done = done || (openGL ? showsRain(image) : QFile::exists(log));
        if (done)
            --shotsLeft;
        QVERIFY(clock.elapsed() < TimeLimit::start());
        QCoreApplication::processEvents();
    }

    if (preview)
        m_client->destroyWindow(host);
    else
        QVERIFY(m_display->run(QStringLiteral("xdotool"),
                               { QStringLiteral("mousemove"), QString::number(screen.center().x()),
                                 QString::number(screen.center().y()), QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_program->waitForExit(preview ? TimeLimit::endAfterHostGone() : TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_ScreenCover)
#include "tst_screencover.moc"
