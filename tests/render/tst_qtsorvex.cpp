#include "tools/render/QtOffscreenRainWidget.h"
#include "tests/support/RainPixels.h"
#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include "render/QtRainAnimation.h"
#include "render/QtRenderScale.h"

#include <QRegularExpression>
#include <QScreen>
#include <QThread>

#include <cmath>

// The rain view as a real window on the test's X screen (1920 x 1080 at a
// forced 96 dpi), with the OpenGL state it leaves read back after each step.
class tst_QtSorvex : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void plainFramebuffer();
    void sizeHintsFollowTheScreen();
    void timerDrivesFramesAndTimeFollowsTheClock();
    void resolutionViewportAndProjectionFollowTheSize();
    void drawsAsTheRendererDraws_data();
    void drawsAsTheRendererDraws();
    void settingsReachTheNextFrame();
    void frameIntervalFollowsTheRate_data();
    void frameIntervalFollowsTheRate();
    void cappedViewSettlesOnTheDefaultScale_data();
    void cappedViewSettlesOnTheDefaultScale();
    void viewsOfOneProcessShareOneClock();
    void screenPlaceFollowsTheScreensSetting_data();
    void screenPlaceFollowsTheScreensSetting();
    void viewWithoutPlaceShowsTheWholeFlight();
};

namespace {

// A view whose every frame takes at least 45 ms, on any machine: more than
// a frame may take at 24 frames a second (41.7 ms), whatever the scale.
class SlowSorvex : public QtSorvex
{
    Q_OBJECT

public:
    SlowSorvex()
        : QtSorvex(nullptr, Qt::WindowFlags())
    {
        setObjectName(QStringLiteral("SlowSorvex"));
    }

protected:
    void paintGL() override
    {
        QtSorvex::paintGL();
        QThread::msleep(45);
    }
};

const QVector<float> orthographic { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1 };
const QVector<float> identityMatrix { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

} // namespace

void tst_QtSorvex::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
}

// Samples would change no pixel of the rain.
void tst_QtSorvex::plainFramebuffer()
{
    QtSorvex view(nullptr, Qt::WindowFlags());
    QVERIFY(view.format().samples() <= 0);
}

void tst_QtSorvex::sizeHintsFollowTheScreen()
{
    QtSorvex view(nullptr, Qt::WindowFlags());
    // One logical inch high with the 16:9 screen's aspect, whatever the
    // view's size and whatever this machine's logical resolution.
    view.resize(500, 50);
    const int inch = view.logicalDpiY();
    QCOMPARE(view.logicalDpiX(), inch);
    const QSize minimum(inch * 16 / 9, inch);
    // Asked as layouts ask.
    const QWidget &widget = view;
    QCOMPARE(widget.minimumSizeHint(), minimum);
    QCOMPARE(widget.sizeHint(), minimum * 2);
}

void tst_QtSorvex::timerDrivesFramesAndTimeFollowsTheClock()
{
    RecordingSorvex view;
    view.resize(64, 36);
    // Construction and initialisation lie apart, so that a clock started
    // in the wrong place shows.
    QTest::qWait(200);
    view.show();
    // Nothing but the view's own timer asks for these frames.
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.size() >= 6, TimeLimit::start());
    view.hide();

    const RecordingSorvex::Frame &first = view.frames.first();
    QVERIFY(view.initializeStarted >= 0);
    // The clock starts inside initializeGL, before the shaders are built: the
    // first frame's time already holds the build.
    const qint64 sinceInitialize = first.clockBefore - view.initializeStarted;
    // Two clocks read a few calls apart, on a busy machine.
    const double slack = 50;
    QVERIFY2(qAbs(first.time * 1000 - sinceInitialize) <= slack,
             qPrintable(QStringLiteral("%1 s, %2 ms").arg(first.time).arg(sinceInitialize)));

    for (const RecordingSorvex::Frame &frame : qAsConst(view.frames)) {
        // Whole milliseconds times the single-precision 0.001: 1500 ms would
        // give 1.5000001.
        const qint64 milliseconds = qRound64(double(frame.time) * 1000.0);
        QCOMPARE(frame.time, float(milliseconds) * 0.001f);
        // Wall-clock time, whatever the frame rate.
        const double elapsed = (frame.time - first.time) * 1000.0;
        QVERIFY2(qAbs(elapsed - double(frame.clockBefore - first.clockBefore)) <= slack,
                 qPrintable(QStringLiteral("%1 ms against %2 ms").arg(elapsed).arg(frame.clockBefore - first.clockBefore)));
        // Windows keeps a framed window wider than 64 pixels; the view's size
        // is what the window system gave it.
        QCOMPARE(frame.resolution, QVector2D(view.width(), view.height()));
    }
}

void tst_QtSorvex::resolutionViewportAndProjectionFollowTheSize()
{
    RecordingSorvex view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());

    const RecordingSorvex::Frame before = view.frames.last();
    QCOMPARE(before.resolution, QVector2D(800.0f, 600.0f));
    QCOMPARE(before.viewport, QRect(0, 0, 800, 600));
    QCOMPARE(before.projection, orthographic);
    QCOMPARE(before.modelview, identityMatrix);
    QCOMPARE(before.matrixMode, GLint(GL_MODELVIEW));
    QCOMPARE(view.resizeViewports.last(), QRect(0, 0, 800, 600));
    // The square tests neither: no buffer of the window's size for them.
    QVERIFY(!before.depthOrStencil);

    view.resize(1024, 768);
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.last().resolution != before.resolution, TimeLimit::frame());
    view.hide();
    const RecordingSorvex::Frame after = view.frames.last();
    QCOMPARE(after.resolution, QVector2D(1024.0f, 768.0f));
    QCOMPARE(after.viewport, QRect(0, 0, 1024, 768));
    QCOMPARE(after.projection, orthographic);
    QCOMPARE(view.resizeViewports.last(), QRect(0, 0, 1024, 768));
    QVERIFY(!after.depthOrStencil);
}

void tst_QtSorvex::drawsAsTheRendererDraws_data()
{
    QTest::addColumn<QByteArray>("pinned");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QVector2D>("resolution");

    QTest::newRow("full size") << QByteArray("1") << 1.0 << QVector2D(160, 90);
    QTest::newRow("half") << QByteArray("0.5") << 0.5 << QVector2D(80, 45);
    QTest::newRow("a third") << QByteArray("0.3333") << 1.0 / 3 << QVector2D(53, 30);
}

// The frame on screen is the off-screen widget's frame of the same time:
// the picture itself at full size, the smaller one stretched below it.
void tst_QtSorvex::drawsAsTheRendererDraws()
{
    QFETCH(QByteArray, pinned);
    QFETCH(double, scale);
    QFETCH(QVector2D, resolution);

    qputenv("KELVANE_RENDER_SCALE", pinned);
    RecordingSorvex view;
    qputenv("KELVANE_RENDER_SCALE", "1");
    view.resize(160, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());
    // Drawn again for the grab; the frame records its own time.
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const RecordingSorvex::Frame frame = view.frames.last();
    QCOMPARE(frame.resolution, resolution);
    QCOMPARE(frame.viewport, QRect(0, 0, 160, 90));

    QtOffscreenRainWidget renderer;
    QVERIFY(renderer.render(QSize(160, 90), frame.time, scale));
    const QImage rendered = renderer.image();
    QCOMPARE(shown.size(), rendered.size());
    // Both round to 8 bits, each its own way.
    QCOMPARE(differingPixels(shown, rendered), 0);
}

// Colours and speed set on a shown view are in its next frame, as the
// renderer draws them; and they are not the default picture.
void tst_QtSorvex::settingsReachTheNextFrame()
{
    RecordingSorvex view;
    view.resize(160, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());

    QtRainSettings chosen;
    chosen.headColor = QVector3D(1.0f, 0.5f, 0.0f);
    chosen.tailColor = QVector3D(0.1f, 0.2f, 0.9f);
    chosen.speed = 2.0;
    view.setRainSettings(chosen);
    QCOMPARE(view.rainSettings(), chosen);
    const int before = view.frames.size();
    QTRY_VERIFY_WITH_TIMEOUT(view.frames.size() > before, TimeLimit::frame());
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const float time = view.frames.last().time;

    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(chosen);
    QVERIFY(renderer.render(QSize(160, 90), time));
    QCOMPARE(differingPixels(shown, renderer.image()), 0);
    renderer.setRainSettings(QtRainSettings());
    QVERIFY(renderer.render(QSize(160, 90), time));
    QVERIFY(differingPixels(shown, renderer.image()) > 100);
}

void tst_QtSorvex::frameIntervalFollowsTheRate_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<double>("refreshRate");
    QTest::addColumn<int>("interval");

    QTest::newRow("default") << int(QtRainSettings::defaultFrameRate) << 60.0 << 25;
    QTest::newRow("10") << 10 << 60.0 << 100;
    QTest::newRow("60 rounds up") << 60 << 60.0 << 17;
    QTest::newRow("display at 60 Hz") << int(QtRainSettings::displayRate) << 60.0 << 17;
    QTest::newRow("display at 144 Hz") << int(QtRainSettings::displayRate) << 144.0 << 7;
    QTest::newRow("display rate unknown") << int(QtRainSettings::displayRate) << 0.0 << 25;
}

void tst_QtSorvex::frameIntervalFollowsTheRate()
{
    QFETCH(int, frameRate);
    QFETCH(double, refreshRate);
    QFETCH(int, interval);
    QCOMPARE(QtRainAnimation::frameInterval(frameRate, refreshRate), interval);
}

void tst_QtSorvex::cappedViewSettlesOnTheDefaultScale_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::newRow("default") << int(QtRainSettings::defaultFrameRate);
    QTest::newRow("40") << 40;
    QTest::newRow("20") << 20;
    QTest::newRow("10") << 10;
}

// A lower frame rate gives fewer frames of the same cost, not larger ones:
// frames too slow for 24 a second are drawn at a third of each side at the
// default rate, and so at every lower one.
void tst_QtSorvex::cappedViewSettlesOnTheDefaultScale()
{
    QFETCH(int, frameRate);
    const QByteArray pinned = qgetenv("KELVANE_RENDER_SCALE");
    qunsetenv("KELVANE_RENDER_SCALE");
    SlowSorvex view;
    qputenv("KELVANE_RENDER_SCALE", pinned);
    QtRainSettings settings;
    settings.frameRate = frameRate;
    view.setRainSettings(settings);
    view.resize(64, 36);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QtRenderScale *scale = view.findChild<QtRenderScale *>(QStringLiteral("QtRenderScale"));
    QVERIFY(scale);
    // A step at most every two seconds, from full size to the floor.
    QTRY_COMPARE_WITH_TIMEOUT(scale->scale(), QtRenderScale::floor, TimeLimit::scaled(20000));
}

// Frames at full size.
void tst_QtSorvex::initMain()
{
    qputenv("KELVANE_RENDER_SCALE", "1");
}

// A view shown while another runs takes its time from the same clock, not
// from its own start.
void tst_QtSorvex::viewsOfOneProcessShareOneClock()
{
    RecordingSorvex first;
    first.resize(64, 36);
    first.show();
    QTRY_VERIFY_WITH_TIMEOUT(first.frames.size() >= 2, TimeLimit::start());
    QTest::qWait(300);
    RecordingSorvex second;
    second.resize(64, 36);
    second.move(100, 0);
    second.show();
    QTRY_VERIFY_WITH_TIMEOUT(second.frames.size() >= 2, TimeLimit::start());

    // Each frame's time against the moment it was drawn, on one steady clock.
    const auto offset = [](const RecordingSorvex &view) {
        const RecordingSorvex::Frame &frame = view.frames.last();
        return double(frame.time) * 1000.0 - double(view.clock.msecsSinceReference() + frame.clockBefore);
    };
    // Two clocks read a few calls apart, on a busy machine.
    const double slack = 50;
    QVERIFY2(qAbs(offset(first) - offset(second)) <= slack,
             qPrintable(QStringLiteral("%1 ms against %2 ms").arg(offset(first)).arg(offset(second))));
}

// The right one of two screens side by side: across, its part of the
// desktop's picture; apart, the whole picture half a walk ahead; same, the
// whole picture of the shared clock.
void tst_QtSorvex::screenPlaceFollowsTheScreensSetting_data()
{
    QTest::addColumn<QString>("screensText");
    QTest::addColumn<double>("speed");
    QTest::newRow("same") << "same" << 1.0;
    QTest::newRow("across") << "across" << 1.0;
    QTest::newRow("apart") << "apart" << 1.0;
    QTest::newRow("apart, twice as fast") << "apart" << 2.0;
}

void tst_QtSorvex::screenPlaceFollowsTheScreensSetting()
{
    QFETCH(QString, screensText);
    QFETCH(double, speed);
    const QtRainSettings::Screens screens = *QtRainSettings::screensFromText(screensText);

    const QtScreenPlace place = QtScreenPlace::among({ QRect(0, 0, 160, 90), QRect(160, 0, 160, 90) }, 1);
    QtRainSettings settings;
    settings.screens = screens;
    settings.speed = speed;
    RecordingSorvex view;
    view.setRainSettings(settings);
    view.setScreenPlace(place);
    QCOMPARE(view.screenPlace(), place);
    view.resize(160, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const RecordingSorvex::Frame frame = view.frames.last();
    // The whole desktop's frame is never drawn: the view draws its own size.
    QCOMPARE(frame.resolution, QVector2D(160, 90));

    // The shared clock, read after the frame; across it counts from the
    // wall clock, which the processes of one desktop share. Apart, half a
    // walk of 480 s ahead.
    const bool across = screens == QtRainSettings::Screens::Across;
    const qint64 ahead = screens == QtRainSettings::Screens::Apart ? qRound64(240000.0 / speed) : 0;
    const double now = double(QtRainAnimation::shaderTime(QtRainAnimation::flightMilliseconds(across) + ahead));
    // The time starts over after a while: shaderTime(-1) is its last millisecond.
    const double period = double(QtRainAnimation::shaderTime(-1)) + 0.001;
    const double behind = std::fmod(now - double(frame.time) + period, period);
    QVERIFY2(behind < 5.0, qPrintable(QStringLiteral("%1 s, the clock %2 s").arg(frame.time).arg(now)));

    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    if (screens == QtRainSettings::Screens::Across)
        renderer.setDesktopPart(place);
    QVERIFY(renderer.render(QSize(160, 90), frame.time));
    QCOMPARE(differingPixels(shown, renderer.image()), 0);
}

// The dialog's picture and the preview are given no place: the whole
// flight, whatever the setting.
void tst_QtSorvex::viewWithoutPlaceShowsTheWholeFlight()
{
    QtRainSettings settings;
    settings.screens = QtRainSettings::Screens::Across;
    RecordingSorvex view;
    view.setRainSettings(settings);
    view.resize(160, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    const float time = view.frames.last().time;
    // The shared clock, not the wall clock across processes.
    QVERIFY(double(time) < 3600.0);

    QtOffscreenRainWidget renderer;
    QVERIFY(renderer.render(QSize(160, 90), time));
    QCOMPARE(differingPixels(shown, renderer.image()), 0);
}

KELVANE_TEST_MAIN(tst_QtSorvex)

#include "tst_qtsorvex.moc"
