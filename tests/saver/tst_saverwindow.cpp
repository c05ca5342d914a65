#include "app/QtApplication.h"
#include "render/QtAnimationTimer.h"
#include "render/QtRainWindow.h"
#include "saver/MainWindow.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"
#include "tests/support/Xdotool.h"
#include "tools/render/QtOffscreenRainWidget.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtTest>

#include <memory>

// The saver's window draws the rain straight into a window of its own, and
// what the user does over that window reaches the saver window as before.
// Real X windows on the test's X server, small because every frame runs the
// rain shader on software GL.
class tst_SaverWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void drawsStraightIntoItsOwnWindow_data();
    void drawsStraightIntoItsOwnWindow();
    void writesTheFrameRateInTheLowerLeftCorner();
    void inputOverThePictureEndsTheSaver_data();
    void inputOverThePictureEndsTheSaver();
    void movesOverThePictureCountToEleven();

private:
    MainWindow *shownWindow(const QSize &size);
    // Frames the picture has shown from now on.
    static bool waitForFrames(QtRainWindow *picture, int count);
    // Runs the event loop until the saver is asked to end, or for ms; true
    // when it was asked.
    static bool quitRequestedWithin(int ms);

    std::unique_ptr<MainWindow> m_window;
};

void tst_SaverWindow::cleanup()
{
    m_window.reset();
    qtApp()->setManualClose(false);
}

MainWindow *tst_SaverWindow::shownWindow(const QSize &size)
{
    m_window.reset(new MainWindow(nullptr));
    m_window->setGeometry(QRect(QPoint(0, 0), size));
    m_window->show();
    return QTest::qWaitForWindowExposed(m_window.get()) ? m_window.get() : nullptr;
}

bool tst_SaverWindow::waitForFrames(QtRainWindow *picture, int count)
{
    QSignalSpy shown(picture, &QOpenGLWindow::frameSwapped);
    return QTest::qWaitFor([&] { return shown.size() >= count; }, TimeLimit::start());
}

bool tst_SaverWindow::quitRequestedWithin(int ms)
{
    // quit() ends the loop with 0.
    QTimer::singleShot(ms, qApp, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec() == 0;
}

void tst_SaverWindow::drawsStraightIntoItsOwnWindow_data()
{
    QTest::addColumn<QByteArray>("pinned");
    QTest::addColumn<double>("scale");

    QTest::newRow("full size") << QByteArray("1") << 1.0;
    QTest::newRow("half, stretched") << QByteArray("0.5") << 0.5;
}

// The picture is an OpenGL window of its own over all of the saver window,
// whose frames go to the window's own surface, not to a framebuffer that
// the toolkit composes afterwards; what the X server shows there is the
// renderer's frame of the same time, stretched where it is drawn smaller.
void tst_SaverWindow::drawsStraightIntoItsOwnWindow()
{
    QFETCH(QByteArray, pinned);
    QFETCH(double, scale);

    qputenv("KELVANE_RENDER_SCALE", pinned);
    MainWindow *window = shownWindow(QSize(160, 90));
    qunsetenv("KELVANE_RENDER_SCALE");
    QVERIFY(window);
    QtRainWindow *picture = window->picture();
    QVERIFY(picture);
    QCOMPARE(picture->objectName(), QStringLiteral("QtRainWindow"));
    QCOMPARE(picture->updateBehavior(), QOpenGLWindow::NoPartialUpdate);
    QCOMPARE(picture->parent(), window->windowHandle());
    QCOMPARE(picture->geometry(), QRect(0, 0, 160, 90));
    QVERIFY(waitForFrames(picture, 2));

    XcbClient client;
    QVERIFY(client.isConnected());
    const xcb_window_t saver = xcb_window_t(window->winId());
    const xcb_window_t own = xcb_window_t(picture->winId());
    QVERIFY(own != saver);
    QCOMPARE(client.parent(own), saver);
    QCOMPARE(client.geometry(own), QRect(0, 0, 160, 90));

    // Held still on its last frame, once a frame asked for before is shown.
    picture->animationTimer()->stop();
    QTest::qWait(TimeLimit::quiet());
    QSignalSpy shown(picture, &QOpenGLWindow::frameSwapped);
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(shown.size(), 0);
    picture->makeCurrent();
    QCOMPARE(picture->defaultFramebufferObject(), GLuint(0));
    QOpenGLFunctions *gl = picture->context()->functions();
    GLint program = 0;
    gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLfloat time = -1;
    gl->glGetUniformfv(GLuint(program), gl->glGetUniformLocation(GLuint(program), "iTime"), &time);
    picture->doneCurrent();
    QVERIFY(time >= 0);

    const QImage onScreen = client.grab(saver).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(onScreen.size(), QSize(160, 90));
    QtOffscreenRainWidget renderer;
    QVERIFY(renderer.render(QSize(160, 90), time, scale));
    const QImage rendered = renderer.image().convertToFormat(QImage::Format_ARGB32);
    QImage black(160, 90, QImage::Format_ARGB32);
    black.fill(Qt::black);
    QVERIFY(differingPixels(rendered, black) > 100);
    QCOMPARE(differingPixels(onScreen, rendered), 0);
}

// The frames shown a second, as a daemon's --fps asks, written over the
// picture: white on black in the lower left corner, following the size.
void tst_SaverWindow::writesTheFrameRateInTheLowerLeftCorner()
{
    m_window.reset(new MainWindow(nullptr));
    m_window->setShowFrameRate(true);
    m_window->setGeometry(0, 0, 160, 90);
    QtRainWindow *picture = m_window->picture();
    QVERIFY(picture->showsFrameRate());
    QtRainSettings settings;
    settings.frameRate = 20;
    picture->setRainSettings(settings);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    const QRegularExpression counted(QStringLiteral("^(\\d+\\.\\d\\d) fps$"));
    QTRY_VERIFY_WITH_TIMEOUT(counted.match(picture->frameRateText()).hasMatch(), TimeLimit::start());
    // At most the rate asked for, and the frame the window system asks for
    // when the window first shows (the default rate would give 40).
    const QString text = picture->frameRateText();
    QVERIFY2(counted.match(text).captured(1).toDouble() <= 21.5, qPrintable(text));

    // On the screen, once a frame has shown the count: the box is black but
    // for the white of the text.
    QVERIFY(waitForFrames(picture, 2));
    XcbClient client;
    picture->animationTimer()->stop();
    QTest::qWait(TimeLimit::quiet());
    const QRect box = picture->frameRateRect();
    QCOMPARE(box.bottomLeft(), QPoint(0, 89));
    const QImage onScreen = client.grab(xcb_window_t(m_window->winId()));
    int white = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb pixel = onScreen.pixel(x, y);
            QVERIFY2(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(pixel, 0, 16)));
            white += qRed(pixel) >= 192 ? 1 : 0;
        }
    }
    QVERIFY(white > 10);

    m_window->resize(200, 120);
    picture->animationTimer()->start(50);
    QTRY_COMPARE(picture->frameRateRect().bottomLeft(), QPoint(0, 119));

    m_window->setShowFrameRate(false);
    QVERIFY(!picture->showsFrameRate());
    QVERIFY(picture->frameRateRect().isEmpty());
}

void tst_SaverWindow::inputOverThePictureEndsTheSaver_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("manualClose");
    QTest::addColumn<bool>("quits");

    const QStringList click{ QStringLiteral("click"), QStringLiteral("1") };
    const QStringList key{ QStringLiteral("key"), QStringLiteral("a") };
    const QStringList wheel{ QStringLiteral("click"), QStringLiteral("4") };
    QTest::newRow("click") << click << false << true;
    QTest::newRow("key") << key << false << true;
    QTest::newRow("click, manual close") << click << true << false;
    QTest::newRow("key, manual close") << key << true << false;
    // The wheel turns as buttons 4 and 5 on X11.
    QTest::newRow("wheel") << wheel << false << false;
}

// Through the X server, as a user does it: over the picture's own window.
void tst_SaverWindow::inputOverThePictureEndsTheSaver()
{
    QFETCH(QStringList, input);
    QFETCH(bool, manualClose);
    QFETCH(bool, quits);

    qtApp()->setManualClose(manualClose);
    MainWindow *window = shownWindow(QSize(96, 54));
    QVERIFY(window);
    const QString own = QString::number(window->picture()->winId());
    QVERIFY(Xdotool::run({ QStringLiteral("mousemove"), QStringLiteral("--window"), own, QStringLiteral("40"),
                           QStringLiteral("20") }));
    QVERIFY(Xdotool::run({ QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                           QString::number(window->winId()) }));
    // Settled: the move and the focus end nothing.
    QVERIFY(!quitRequestedWithin(TimeLimit::quiet()));

    QVERIFY(Xdotool::run(input));
    QCOMPARE(quitRequestedWithin(quits ? TimeLimit::window() : TimeLimit::quiet()), quits);
}

// Ten moves over the picture end nothing; the eleventh ends the saver.
void tst_SaverWindow::movesOverThePictureCountToEleven()
{
    MainWindow *window = shownWindow(QSize(96, 54));
    QVERIFY(window);
    int moves = 0;
    struct Counter : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::MouseMove ? 1 : 0;
            return false;
        }
    } counter;
    counter.count = &moves;
    window->installEventFilter(&counter);

    const QString own = QString::number(window->picture()->winId());
    // One at a time, as a hand moves: the toolkit takes moves that wait
    // together for one.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(Xdotool::run({ QStringLiteral("mousemove"), QStringLiteral("--window"), own,
                               QString::number(10 + 5 * i), QStringLiteral("20") }));
        QTRY_COMPARE(moves, i + 1);
    }
    QVERIFY(!quitRequestedWithin(TimeLimit::quiet()));
    QCOMPARE(moves, 10);

    QVERIFY(Xdotool::run({ QStringLiteral("mousemove"), QStringLiteral("--window"), own, QStringLiteral("80"),
                           QStringLiteral("40") }));
    QVERIFY(quitRequestedWithin(TimeLimit::window()));
    QCOMPARE(moves, 11);
}

KELVANE_TEST_MAIN(tst_SaverWindow)

#include "tst_saverwindow.moc"
