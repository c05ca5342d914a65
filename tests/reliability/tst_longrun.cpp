#include "render/QtRainAnimation.h"
#include "tests/support/ShaderProbe.h"
#include "tests/support/TestMain.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Days of uptime: the time the view hands the shader, and the picture it
// makes, frame by frame as the 25 ms timer drives it, on the real shader.
class tst_LongRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shaderTime_data();
    void shaderTime();
    void framesStepEvenly_data();
    void framesStepEvenly();
    void cameraGoesOnAcrossTheWrap();
    void pictureMovesSteadily_data();
    void pictureMovesSteadily();

private:
    std::unique_ptr<ShaderProbe> m_camera;
    std::unique_ptr<QtOffscreenRainWidget> m_renderer;
};

namespace {

constexpr qint64 second = 1000;
constexpr qint64 hour = 3600 * second;
constexpr qint64 day = 24 * hour;
constexpr qint64 week = 7 * day;
constexpr qint64 frame = 25;
// Where the time starts over: 32 camera walks of 480 s.
constexpr qint64 period = 32 * 480 * second;
const QSize frameSize(96, 54);

// Mean difference of two frames, 0 to 765 (all three channels of every pixel).
double motion(const QImage &a, const QImage &b)
{
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (a.width() * a.height());
}

} // namespace

void tst_LongRun::initTestCase()
{
    // Pixel 0: the ray origin of the view's centre; pixel 1: its direction.
    m_camera.reset(new ShaderProbe(ShaderProbe::probeSource(QStringLiteral(R"(
        void main()
        {
            vec3 ro;
            vec3 rd;
            camera(vec2(0.0), probe_a.x, ro, rd);
            gl_FragColor = vec4(int(gl_FragCoord.x) == 0 ? ro : rd, 0.0);
        }
    )"))));
    m_renderer.reset(new QtOffscreenRainWidget);
}

void tst_LongRun::cleanupTestCase()
{
    // GL objects go while the application still exists.
    m_renderer.reset();
    m_camera.reset();
}

void tst_LongRun::shaderTime_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<float>("time");
    // Within the first period, the seconds themselves.
    QTest::newRow("start") << qint64(0) << 0.0f;
    QTest::newRow("1.5 s") << 1500 * qint64(1) << 1.5f;
    QTest::newRow("1 h") << hour << 3600.0f;
    QTest::newRow("last ms before the wrap") << period - 1 << 15359.999f;
    // Then the same times again: a day is 5 periods and 9600 s, a week 39
    // periods and 5760 s.
    QTest::newRow("wrap") << period << 0.0f;
    QTest::newRow("wrap + 1.5 s") << period + 1500 << 1.5f;
    QTest::newRow("1 day") << day << 9600.0f;
    QTest::newRow("1 week") << week << 5760.0f;
    QTest::newRow("half a year") << 1000 * period + 1500 << 1.5f;
    QTest::newRow("before the start") << qint64(-1500) << 15358.5f;
}

void tst_LongRun::shaderTime()
{
    QFETCH(qint64, elapsed);
    QFETCH(float, time);
    QCOMPARE(QtRainAnimation::shaderTime(elapsed), time);
}

void tst_LongRun::framesStepEvenly_data()
{
    QTest::addColumn<qint64>("uptime");
    QTest::newRow("1 minute") << 60 * second;
    QTest::newRow("1 hour") << hour;
    QTest::newRow("1 day") << day;
    QTest::newRow("1 week") << week;
    QTest::newRow("1 year") << 365 * day;
}

// Every 25 ms tick moves the shader's time on by 25 ms, to within a
// millisecond, for an hour of ticks from the given uptime.
void tst_LongRun::framesStepEvenly()
{
    QFETCH(qint64, uptime);
    for (qint64 elapsed = uptime; elapsed < uptime + hour; elapsed += frame) {
        const float step = QtRainAnimation::shaderTime(elapsed + frame) - QtRainAnimation::shaderTime(elapsed);
        // Only at the wrap does the time go back.
        if (step < 0.0f)
            continue;
        if (std::abs(step - 0.025f) > 0.001f)
            QFAIL(qPrintable(QStringLiteral("a tick at %1 ms moves the time by %2 s").arg(elapsed).arg(step)));
    }
}

// At the wrap the camera is back at the start of its walk: it goes on
// without a jump.
void tst_LongRun::cameraGoesOnAcrossTheWrap()
{
    const QVector<QVector4D> atWrap = m_camera->run(2, QVector4D(float(period) * 0.001f, 0, 0, 0));
    const QVector<QVector4D> atStart = m_camera->run(2, QVector4D(0, 0, 0, 0));
    QCOMPARE(atWrap.size(), 2);
    QCOMPARE(atStart.size(), 2);
    for (int k = 0; k < 2; ++k) {
        // A hundredth of a unit: a third of what one frame moves the camera.
        QVERIFY2((atWrap[k] - atStart[k]).length() < 0.01f,
                 qPrintable(QStringLiteral("camera output %1 differs by %2").arg(k).arg((atWrap[k] - atStart[k]).length())));
    }
}

void tst_LongRun::pictureMovesSteadily_data()
{
    QTest::addColumn<qint64>("uptime");
    QTest::newRow("1 minute") << 60 * second;
    QTest::newRow("1 hour") << hour;
    QTest::newRow("across the wrap") << period - 10 * frame;
    QTest::newRow("1 day") << day;
    QTest::newRow("1 week") << week;
    QTest::newRow("30 days") << 30 * day;
}

// Twenty frames, 25 ms apart, from the given uptime: every frame differs
// from the one before, by about as much as the others do.
void tst_LongRun::pictureMovesSteadily()
{
    QFETCH(qint64, uptime);
    QVector<double> motions;
    QImage previous;
    for (int k = 0; k <= 20; ++k) {
        QVERIFY(m_renderer->render(frameSize, QtRainAnimation::shaderTime(uptime + k * frame)));
        const QImage image = m_renderer->image();
        if (!previous.isNull())
            motions.append(motion(previous, image));
        previous = image;
    }
    QVector<double> sorted = motions;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.at(sorted.size() / 2);
    qInfo("motion between frames: min %.1f, median %.1f, max %.1f", sorted.first(), median, sorted.last());
    QVERIFY(median > 0.0);
    QVERIFY2(sorted.first() >= 0.5 * median, "a frame barely moved: the animation stutters");
    QVERIFY2(sorted.last() <= 2.0 * median, "a frame jumped: the animation stutters");
}

KELVANE_TEST_MAIN(tst_LongRun)
#include "tst_longrun.moc"
