/*
 * Calls the shader's own GLSL functions with chosen inputs and compares the numbers they return
 * with values worked out in C++. Inputs travel as the two vectors probe_a and probe_b, and one
 * pixel of the output row holds one result, so a check reads colours back as plain floats.
 * initTestCase builds the camera and rain probes that later tests share, while other probes are
 * made on first use and kept in a map. Tests on the finished picture render the whole shader
 * instead, sometimes with edited constants. The probes must be gone before the application is,
 * which cleanupTestCase sees to.
 */
#include "tests/support/ShaderProbe.h"
#include "tests/support/TestMain.h"

#include <QVector3D>

#include <cmath>
#include <map>
#include <memory>

// The shipped fragment shader on the real GL: its own functions are called by
// probe mains and their results read back from a float framebuffer.
class tst_FragmentShader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cameraAtBigSideStarts_data();
    void cameraAtBigSideStarts();
    void centreRayStartsAheadOfTheEye();
    void firstBigSide_data();
    void firstBigSide();
    void headingAroundFirstTurn_data();
    void headingAroundFirstTurn();
    void pitch_data();
    void pitch();
    void roll_data();
    void roll();

    void gapColumns_data();
    void gapColumns();
    void tailFadeAndGlow();
    void attenuation_data();
    void attenuation();
    void runeLine_data();
    void runeLine();
    void runeCoverage_data();
    void runeCoverage();

    void rayMeetingNothingIsBlack_data();
    void rayMeetingNothingIsBlack();
    void zeroRayComponentsOfEitherSign();
    void glyphsAcrossVerticalCells_data();
    void glyphsAcrossVerticalCells();

    void noColourBrighterThanAHead_data();
    void noColourBrighterThanAHead();

    void overflowTestWithoutFolding_data();
    void overflowTestWithoutFolding();
    void editedConstantsPaintRed_data();
    void editedConstantsPaintRed();

private:
    // World-space camera state recovered from the rays the shader returns. The shader gives a ray
    // origin and directions only; the eye and the three angles are derived from them in camera().
    struct Camera {
        QVector3D origin;
        QVector3D eye;
        QVector3D forward;
        double heading; // quarter turns
        double pitch;   // radians, positive down
        double roll;    // radians, positive banks right
    };
    Camera camera(float time);
    // A probe built once per test run, for data-driven tests.
    ShaderProbe &probeFor(const QString &probeMain);

    std::unique_ptr<ShaderProbe> m_camera;
    std::unique_ptr<ShaderProbe> m_rain;
    // Keyed by the source text given for the probe, so the rows of a data-driven test share one
    // compiled program, and tests with different text never do.
    std::map<QString, std::unique_ptr<ShaderProbe>> m_probes;
};

namespace {

const double pi = 3.14159265358979;
// In path units, where 1 is three city blocks. A quarter of a block is 1/12 of a path unit, or 3
// world units.
const double turnRadius = 0.25 / 3.0;
// Length of the quarter circle, times 1.5 because the arc is walked at two thirds of the
// straight's speed: 1.5708 / 12 * 1.5 = 0.1963.
const double turnAbsTime = pi / 2.0 * turnRadius * 1.5;
// Share of a segment's time spent in its turn. The straight is 1 - 2/12 = 0.8333 long, so the
// share is 0.1963 / (0.8333 + 0.1963) = 0.1907, about 2.86 of 15 seconds. The straight therefore
// ends about 12.14 s into a turning segment.
const double turnTime = turnAbsTime / (1.0 - 2.0 * turnRadius + turnAbsTime);
// Eight segments make a big side of 120 s, and four big sides close the walk at 480 s.
const double segmentSeconds = 15.0;
// Path units to world units: the walk runs along the street middles.
QPointF world(const QPointF &path)
{
    // A street is two cells of 1.2 wide, so its middle lies at 1.2. One path unit is 36 = 3 blocks
    // of 10 cells: path (0, 1/12) becomes world (1.2, 4.2).
    return QPointF(1.2, 1.2) + 36.0 * path;
}

// Difference of two headings in quarter turns, folded into [-2, 2).
double headingDifference(double a, double b)
{
    // fmod keeps the sign of its dividend, hence the added 4 and the second fmod. For a = -1 and b
    // = 3, the same direction written two ways: -4 + 2 = -2, then 2 after adding 4, then 2 - 2 =
    // 0.
    return std::fmod(std::fmod(a - b + 2.0, 4.0) + 4.0, 4.0) - 2.0;
}

// The result is empty when the run fails, so callers check its size before they read element 0.
QVector<QVector4D> runOne(ShaderProbe &probe, const QVector4D &a, const QVector4D &b = QVector4D())
{
    return probe.run(1, a, b);
}

} // namespace

void tst_FragmentShader::initTestCase()
{
    // A failure here stops the run before any test function, since QtTest skips them all when
    // initTestCase fails.
    QVERIFY(!ShaderProbe::shippedSource().isEmpty());
    // Pixel 0: ray origin at the view's centre; pixel 1: its direction;
    // pixels 2 and 3: the directions at the middle of the right and left edges
    // of a square view.
    m_camera.reset(new ShaderProbe(ShaderProbe::probeSource(QStringLiteral(R"(
        void main()
        {
            int k = int(gl_FragCoord.x);
            vec2 uv = k == 2 ? vec2(1.0, 0.0) : k == 3 ? vec2(-1.0, 0.0) : vec2(0.0);
            vec3 ro;
            vec3 rd;
            camera(uv, probe_a.x, ro, rd);
            gl_FragColor = vec4(k == 0 ? ro : rd, 0.0);
        }
    )"))));
    // Casts one ray: probe_a.xyz is its origin, probe_b.xyz its direction and probe_b.w the time.
    // The direction is normalised in the shader, so tests may pass any length but zero.
    m_rain.reset(new ShaderProbe(ShaderProbe::probeSource(QStringLiteral(R"(
        void main()
        {
            gl_FragColor = vec4(rain(probe_a.xyz, normalize(probe_b.xyz), probe_b.w), 1.0);
        }
    )"))));
}

void tst_FragmentShader::cleanupTestCase()
{
    // GL objects go while the application still exists.
    m_probes.clear();
    m_rain.reset();
    m_camera.reset();
}

ShaderProbe &tst_FragmentShader::probeFor(const QString &probeMain)
{
    // operator[] puts a null pointer in the map for a new key. Holding the slot by reference lets
    // the lines below fill it in place, and the next call with the same text finds the program
    // built.
    std::unique_ptr<ShaderProbe> &probe = m_probes[probeMain];
    if (!probe)
        probe.reset(new ShaderProbe(ShaderProbe::probeSource(probeMain)));
    return *probe;
}

tst_FragmentShader::Camera tst_FragmentShader::camera(float time)
{
    // Four pixels in one run, in the order set by the camera probe's main: origin, centre
    // direction, right edge, left edge. Changing that order there means changing the indices here.
    const QVector<QVector4D> out = m_camera->run(4, QVector4D(time, 0, 0, 0));
    Camera result = {};
    if (out.size() != 4)
        return result;
    result.origin = out[0].toVector3D();
    result.forward = out[1].toVector3D();
    // The unnormalised centre ray has length 2 and the ray starts 0.2 of it
    // ahead of the eye.
    result.eye = result.origin - 0.4f * result.forward;
    // x comes first in atan2, so the heading is 0 along +y and grows clockwise seen from above: +x
    // is 1 and -x is -1, not 3. Expected headings must be compared through headingDifference.
    result.heading = std::atan2(result.forward.x(), result.forward.y()) / (pi / 2.0);
    // The minus makes looking down positive, as z points up. It relies on forward having unit
    // length, which centreRayStartsAheadOfTheEye checks.
    result.pitch = std::asin(-result.forward.z());
    // The two edge rays mirror each other about the centre ray, so their forward parts cancel and
    // only the camera's sideways axis, pointing right, is left.
    const QVector3D across = out[2].toVector3D() - out[3].toVector3D();
    // When the right side hangs lower, across.z is negative and the roll comes out positive.
    // Dividing by the horizontal length gives the tilt against the horizon whatever the heading
    // is.
    result.roll = std::atan2(-across.z(), QVector2D(across.x(), across.y()).length());
    return result;
}

// A big side is 4 path units, or 144 world units, long. The eye starts it one turn radius (3
// units) past the corner, hence 1.2 + 3 = 4.2 at the near end and 1.2 + 144 - 3 = 142.2 when
// walking back from the far one.
void tst_FragmentShader::cameraAtBigSideStarts_data()
{
    QTest::addColumn<float>("time");
    QTest::addColumn<QPointF>("eye");
    QTest::addColumn<double>("heading");

    QTest::newRow("0 s, along +y") << 0.0f << QPointF(1.2, 4.2) << 0.0;
    QTest::newRow("120 s, along +x") << 120.0f << QPointF(4.2, 145.2) << 1.0;
    QTest::newRow("240 s, along -y") << 240.0f << QPointF(145.2, 142.2) << 2.0;
    QTest::newRow("360 s, along -x") << 360.0f << QPointF(142.2, 1.2) << 3.0;
    QTest::newRow("480 s, the walk closed") << 480.0f << QPointF(1.2, 4.2) << 0.0;
}

void tst_FragmentShader::cameraAtBigSideStarts()
{
    QFETCH(float, time);
    QFETCH(QPointF, eye);
    QFETCH(double, heading);

    const Camera c = camera(time);
    QVERIFY2(qAbs(c.eye.x() - eye.x()) < 1e-3 && qAbs(c.eye.y() - eye.y()) < 1e-3,
             qPrintable(QStringLiteral("eye at %1, %2").arg(c.eye.x()).arg(c.eye.y())));
    // QCOMPARE on floats is relative to the smaller value, so against zero it accepts zero only.
    // The eye's height must be exactly 0 here, not merely near it.
    QCOMPARE(c.eye.z(), 0.0f);
    QVERIFY2(qAbs(headingDifference(c.heading, heading)) < 1e-4, qPrintable(QString::number(c.heading)));
    QVERIFY(qAbs(c.pitch) < 1e-5);
    QVERIFY(qAbs(c.roll) < 1e-5);
}

void tst_FragmentShader::centreRayStartsAheadOfTheEye()
{
    const Camera c = camera(0.0f);
    // The eye stands at (1.2, 4.2) looking along +y, and the ray starts 0.4 further on, at y =
    // 4.6.
    QVERIFY(qAbs(c.origin.x() - 1.2f) < 1e-5f);
    QVERIFY(qAbs(c.origin.y() - 4.6f) < 1e-5f);
    QCOMPARE(c.origin.z(), 0.0f);
    QVERIFY(qAbs(c.forward.length() - 1.0f) < 1e-6f);
}

// Positions are path units and headings quarter turns. Each row starts where the one before it
// ends, in place and in heading, so the rows together also check that the walk has no jumps; the
// last ends at heading 1, where the second big side begins. The camera may look away from its
// walk: segment 2 goes along -x but starts at heading -0.8, not -1.
void tst_FragmentShader::firstBigSide_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<QPointF>("walk");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<double>("startHeading");
    QTest::addColumn<double>("endHeading");

    const QPointF x(1, 0);
    const QPointF y(0, 1);
    QTest::newRow("1") << 1 << y << QPointF(0, 1 / 12.) << QPointF(-1 / 12., 1) << 0.0 << -0.8;
    QTest::newRow("2") << 2 << -x << QPointF(-1 / 12., 1) << QPointF(-1, 13 / 12.) << -0.8 << 0.5;
    QTest::newRow("3") << 3 << y << QPointF(-1, 13 / 12.) << QPointF(-11 / 12., 2) << 0.5 << 1.0;
    // The one segment of this side that goes straight on: both ends lie on y = 2 and the heading
    // stays at 1.
    QTest::newRow("4") << 4 << x << QPointF(-11 / 12., 2) << QPointF(1 / 12., 2) << 1.0 << 1.0;
    QTest::newRow("5") << 5 << x << QPointF(1 / 12., 2) << QPointF(1, 25 / 12.) << 1.0 << 0.0;
    QTest::newRow("6") << 6 << y << QPointF(1, 25 / 12.) << QPointF(11 / 12., 3) << 0.0 << -1.25;
    QTest::newRow("7") << 7 << -x << QPointF(11 / 12., 3) << QPointF(0, 37 / 12.) << -1.25 << 0.25;
    QTest::newRow("8") << 8 << y << QPointF(0, 37 / 12.) << QPointF(1 / 12., 4) << 0.25 << 1.0;
}

void tst_FragmentShader::firstBigSide()
{
    QFETCH(int, segment);
    QFETCH(QPointF, walk);
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(double, startHeading);
    QFETCH(double, endHeading);

    // Just inside the segment's ends: a tenth of a millisecond moves the eye
    // by less than a thousandth of a unit.
    const double begin = (segment - 1) * segmentSeconds;
    // Must survive the conversion to float: near 120 s neighbouring floats are about 0.000008 s
    // apart, so the margin is still a dozen steps wide and the last sample stays inside its
    // segment.
    const float margin = 1e-4f;
    const Camera first = camera(float(begin) + margin);
    const Camera last = camera(float(begin + segmentSeconds) - margin);

    // Compares in world units, so the expected path point goes through world() first.
    const auto closeTo = [](const QVector3D &eye, const QPointF &path) {
        const QPointF expected = world(path);
        return qAbs(eye.x() - expected.x()) < 2e-3 && qAbs(eye.y() - expected.y()) < 2e-3;
    };
    QVERIFY2(closeTo(first.eye, start), qPrintable(QStringLiteral("starts at %1, %2").arg(first.eye.x()).arg(first.eye.y())));
    QVERIFY2(closeTo(last.eye, end), qPrintable(QStringLiteral("ends at %1, %2").arg(last.eye.x()).arg(last.eye.y())));
    QVERIFY2(qAbs(headingDifference(first.heading, startHeading)) < 2e-3, qPrintable(QString::number(first.heading)));
    QVERIFY2(qAbs(headingDifference(last.heading, endHeading)) < 2e-3, qPrintable(QString::number(last.heading)));

    // The walk on the straight part, halfway through it.
    const float middle = float(begin + segmentSeconds * (1.0 - turnTime) / 2.0);
    const QVector3D step = camera(middle + 0.5f).eye - camera(middle - 0.5f).eye;
    // Dividing by the step's length leaves the direction alone, so this checks where the walk goes
    // and not how fast.
    QVERIFY(qAbs(step.x() / step.length() - walk.x()) < 1e-4);
    QVERIFY(qAbs(step.y() / step.length() - walk.y()) < 1e-4);
}

// t1 is the fraction of segment 1 that has passed. The heading starts to move one turnTime before
// the arc does and then changes evenly, by -0.2 per half turnTime: 0 at about 9.28 s, -0.4 at
// 12.14 s where the arc begins, and -0.8 at 15 s.
void tst_FragmentShader::headingAroundFirstTurn_data()
{
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("heading");

    QTest::newRow("glance begins") << 1.0 - 2.0 * turnTime << 0.0;
    QTest::newRow("halfway through the glance") << 1.0 - 1.5 * turnTime << -0.2;
    QTest::newRow("arc begins") << 1.0 - turnTime << -0.4;
    QTest::newRow("middle of the arc") << 1.0 - 0.5 * turnTime << -0.6;
    // Stops just short of 1: at exactly 15 s the camera would already be in segment 2.
    QTest::newRow("segment ends") << 1.0 - 1e-6 << -0.8;
}

void tst_FragmentShader::headingAroundFirstTurn()
{
    QFETCH(double, t1);
    QFETCH(double, heading);

    const Camera c = camera(float(t1 * segmentSeconds));
    QVERIFY2(qAbs(headingDifference(c.heading, heading)) < 2e-4, qPrintable(QString::number(c.heading)));
}

// Segment 4 runs from 45 to 60 s and dips along half a sine wave over its whole length: a quarter
// in, sin(45 degrees) * 0.37 = 0.26. Segment 5 looks up on its straight only and must be level
// again in its arc, so its peak is at 60 + 6.07 s rather than at the segment's middle.
void tst_FragmentShader::pitch_data()
{
    QTest::addColumn<float>("time");
    QTest::addColumn<double>("pitch");

    QTest::newRow("middle of segment 4: down") << 52.5f << 0.37;
    QTest::newRow("quarter of segment 4") << 48.75f << std::sin(pi / 4.0) * 0.37;
    QTest::newRow("segment 5, middle of the straight: up") << float(60.0 + 7.5 * (1.0 - turnTime)) << -0.37;
    QTest::newRow("segment 5, its turn arc: level") << float(60.0 + 15.0 * (1.0 - turnTime / 2.0)) << 0.0;
    QTest::newRow("segment 3: level") << 37.5f << 0.0;
}

void tst_FragmentShader::pitch()
{
    QFETCH(float, time);
    QFETCH(double, pitch);

    const Camera c = camera(time);
    QVERIFY2(qAbs(c.pitch - pitch) < 1e-4, qPrintable(QString::number(c.pitch)));
}

// The sign follows the turn: a right turn banks right, positive, and a left turn banks left.
// Segments 1 and 2 turn without any roll, so a shader that banked in every turn would fail here.
void tst_FragmentShader::roll_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<double>("roll");

    QTest::newRow("segment 1, left turn, no roll") << 1 << 0.0;
    QTest::newRow("segment 2, right turn, no roll") << 2 << 0.0;
    QTest::newRow("segment 3, right turn") << 3 << 0.2;
    QTest::newRow("segment 5, left turn") << 5 << -0.2;
    QTest::newRow("segment 8, right turn") << 8 << 0.2;
}

void tst_FragmentShader::roll()
{
    QFETCH(int, segment);
    QFETCH(double, roll);

    // Half a turnTime before the segment's end. For segment 3 this is (2 + 0.9047) * 15 = 43.57 s.
    const double middleOfArc = (segment - 1 + 1.0 - turnTime / 2.0) * segmentSeconds;
    const Camera c = camera(float(middleOfArc));
    QVERIFY2(qAbs(c.roll - roll) < 1e-4, qPrintable(QString::number(c.roll)));
    // The arcs are level, so the roll is measured without any pitch mixed in.
    QVERIFY(qAbs(c.pitch) < 1e-5);
}

// The city repeats every 10 cells. Cells 0 and 1 of a block are street along either axis, and cell
// (2, 2) is an empty corner as well. kx is i folded into 0..9, for negative cells too: -1 gives 9
// and -100008 gives 2, where a remainder that truncates towards zero would give -1 and -8.
void tst_FragmentShader::gapColumns_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("j");
    QTest::addColumn<bool>("gap");
    QTest::addColumn<int>("kx");

    QTest::newRow("0, 5: street") << 0 << 5 << true << 0;
    QTest::newRow("1, 5: street") << 1 << 5 << true << 1;
    QTest::newRow("2, 5") << 2 << 5 << false << 2;
    QTest::newRow("9, 5") << 9 << 5 << false << 9;
    QTest::newRow("10, 5: street") << 10 << 5 << true << 0;
    QTest::newRow("5, 0: street") << 5 << 0 << true << 5;
    QTest::newRow("5, 1: street") << 5 << 1 << true << 5;
    QTest::newRow("2, 2: corner") << 2 << 2 << true << 2;
    QTest::newRow("2, 3") << 2 << 3 << false << 2;
    QTest::newRow("3, 2") << 3 << 2 << false << 3;
    QTest::newRow("12, 12: corner") << 12 << 12 << true << 2;
    QTest::newRow("-1, 5") << -1 << 5 << false << 9;
    QTest::newRow("-8, 5") << -8 << 5 << false << 2;
    QTest::newRow("-9, 5: street") << -9 << 5 << true << 1;
    QTest::newRow("-10, 5: street") << -10 << 5 << true << 0;
    QTest::newRow("-11, 5") << -11 << 5 << false << 9;
    QTest::newRow("-18, -18: corner") << -18 << -18 << true << 2;
    QTest::newRow("-18, -17") << -18 << -17 << false << 2;
    QTest::newRow("5, -20: street") << 5 << -20 << true << 5;
    QTest::newRow("-100008, 5") << -100008 << 5 << false << 2;
    QTest::newRow("99990, 5: street") << 99990 << 5 << true << 0;
}

void tst_FragmentShader::gapColumns()
{
    QFETCH(int, i);
    QFETCH(int, j);
    QFETCH(bool, gap);
    QFETCH(int, kx);

    // The cell numbers arrive as floats, so the probe rounds them to the nearest integer before
    // converting. Numbers of this size are exact in a float, the far cells included.
    ShaderProbe &probe = probeFor(QStringLiteral(R"(
        void main()
        {
            ivec2 cell = ivec2(floor(probe_a.xy + 0.5));
            gl_FragColor = vec4(is_gap(cell) ? 1.0 : 0.0, float(in_block(cell.x)), float(in_block(cell.y)), 0.0);
        }
    )"));
    const QVector<QVector4D> out = runOne(probe, QVector4D(float(i), float(j), 0, 0));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].x() == 1.0f, gap);
    QCOMPARE(out[0].y(), float(kx));
}

void tst_FragmentShader::tailFadeAndGlow()
{
    // gl_FragCoord.x is k + 0.5 at pixel k, so floor turns the pixel number into the glyph slot.
    ShaderProbe probe(ShaderProbe::probeSource(QStringLiteral(R"(
        void main()
        {
            float c = floor(gl_FragCoord.x);
            gl_FragColor = vec4(tail_fade(probe_a.x, c), glow(c), 0.0, 0.0);
        }
    )")));
    // A strip of 10.3 glyphs: glyphSlots 0 to 7 at full strength, the partial
    // slot 10 invisible.
    const QVector<QVector4D> out = probe.run(12, QVector4D(10.3f, 0, 0, 0));
    QCOMPARE(out.size(), 12);
    // The fade drops by half per slot at the tail and is cut at 1 and 0. The values fit (10.3 -
    // 0.5 - c) / 2: slot 7 gives 1.4, cut to 1; slot 8 gives 0.9, slot 9 gives 0.4, and slot 10 is
    // negative, so 0.
    const float fade[] = { 1, 1, 1, 1, 1, 1, 1, 1, 0.9f, 0.4f, 0, 0 };
    // The glow is strongest at the head, loses 0.1 per slot and stays at 0.2 from slot 4 on. It
    // does not depend on the strip's length.
    const float glow[] = { 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f };
    for (int c = 0; c < 12; ++c) {
        QVERIFY2(qAbs(out[c].x() - fade[c]) < 1e-5, qPrintable(QStringLiteral("slot %1: %2").arg(c).arg(out[c].x())));
        QVERIFY2(qAbs(out[c].y() - glow[c]) < 1e-6, qPrintable(QStringLiteral("slot %1: %2").arg(c).arg(out[c].y())));
    }
}

// The expected values follow 1 / (1 + (0.06 d)^2). At d = 1 / 0.06 the square is 1 and half the
// light is left; at twice that distance it is 4, which leaves a fifth.
void tst_FragmentShader::attenuation_data()
{
    QTest::addColumn<float>("distance");
    QTest::addColumn<float>("shown");

    QTest::newRow("at the eye") << 0.0f << 1.0f;
    QTest::newRow("16.7 units: half") << float(1.0 / 0.06) << 0.5f;
    QTest::newRow("33.3 units: a fifth") << float(2.0 / 0.06) << 0.2f;
}

void tst_FragmentShader::attenuation()
{
    QFETCH(float, distance);
    QFETCH(float, shown);

    ShaderProbe &probe = probeFor(QStringLiteral(R"(
        void main()
        {
            gl_FragColor = vec4(1.0 / attenuation(probe_a.x));
        }
    )"));
    const QVector<QVector4D> out = runOne(probe, QVector4D(distance, 0, 0, 0));
    QCOMPARE(out.size(), 1);
    QVERIFY2(qAbs(out[0].x() - shown) < 1e-6, qPrintable(QString::number(out[0].x())));
}

// Distance from a point to a segment, not to the endless line through it. The rows past the ends
// tell the two apart: for (2, 0) against (0, 0)-(1, 0) the line would give 0, the segment gives 1.
// For the slanted row the nearest point is (0.5, 0.5), so the distance is the root of 0.5.
void tst_FragmentShader::runeLine_data()
{
    QTest::addColumn<QVector4D>("pointAndStart");
    QTest::addColumn<QVector2D>("end");
    QTest::addColumn<float>("distance");

    QTest::newRow("on the segment") << QVector4D(0.3f, 0, 0, 0) << QVector2D(1, 0) << 0.0f;
    QTest::newRow("beside the middle") << QVector4D(0.5f, 1, 0, 0) << QVector2D(1, 0) << 1.0f;
    QTest::newRow("beyond the end") << QVector4D(2, 0, 0, 0) << QVector2D(1, 0) << 1.0f;
    QTest::newRow("before the start") << QVector4D(-1, -1, 0, 0) << QVector2D(1, 0) << float(std::sqrt(2.0));
    QTest::newRow("slanted") << QVector4D(0, 1, 0, 0) << QVector2D(1, 1) << float(std::sqrt(0.5));
}

void tst_FragmentShader::runeLine()
{
    // x and y are the point, z and w the segment's start; the end comes in the second vector.
    QFETCH(QVector4D, pointAndStart);
    QFETCH(QVector2D, end);
    QFETCH(float, distance);

    ShaderProbe &probe = probeFor(QStringLiteral(R"(
        void main()
        {
            gl_FragColor = vec4(rune_line(probe_a.xy, probe_a.zw, probe_b.xy));
        }
    )"));
    const QVector<QVector4D> out = runOne(probe, pointAndStart, QVector4D(end, 0, 0));
    QCOMPARE(out.size(), 1);
    QVERIFY2(qAbs(out[0].x() - distance) < 1e-6, qPrintable(QString::number(out[0].x())));
}

void tst_FragmentShader::runeCoverage_data()
{
    QTest::addColumn<QVector2D>("seed");
    QTest::addColumn<float>("highlight");

    QTest::newRow("head glow") << QVector2D(1234.5f, 678.25f) << 0.6f;
    QTest::newRow("tail glow") << QVector2D(-98.5f, 4321.75f) << 0.2f;
    QTest::newRow("no glow") << QVector2D(17.0f, -3.5f) << 0.0f;
}

void tst_FragmentShader::runeCoverage()
{
    QFETCH(QVector2D, seed);
    QFETCH(float, highlight);

    ShaderProbe &probe = probeFor(QStringLiteral(R"(
        void main()
        {
            gl_FragColor = vec4(rune(probe_b.xy, probe_a.xy, probe_a.z));
        }
    )"));
    const QVector4D input(seed, highlight, 0);
    // A failed run gives NaN. No comparison with NaN holds, so the range checks below fail instead
    // of passing on a made-up value.
    const auto coverage = [&](float x, float y) {
        const QVector<QVector4D> out = runOne(probe, input, QVector4D(x, y, 0, 0));
        return out.isEmpty() ? float(qQNaN()) : out[0].x();
    };

    // Every stroke starts on a point of the 2 x 3 grid: on its line the glyph
    // is solid and the glow adds on top.
    float brightest = 0;
    // Which grid points carry a stroke depends on the seed, so only the brightest of the six is
    // compared. With the head glow it must reach 1 + 0.6 = 1.6.
    for (float x : { 0.25f, 0.75f }) {
        for (float y : { 1 / 6.0f, 0.5f, 5 / 6.0f })
            brightest = qMax(brightest, coverage(x, y));
    }
    QVERIFY2(qAbs(brightest - (1 + highlight)) < 1e-6, qPrintable(QString::number(brightest)));
    // 0.125 has an exact float, so the loop reaches 1 itself and the glyph's far edges are sampled
    // too: 9 by 9 points.
    for (float x = 0; x <= 1; x += 0.125f) {
        for (float y = 0; y <= 1; y += 0.125f) {
            const float value = coverage(x, y);
            QVERIFY2(value >= 0 && value <= 1 + highlight + 1e-6f, qPrintable(QString::number(value)));
        }
    }
    // Farther than 0.4 from every point a stroke can reach.
    QCOMPARE(coverage(0.5f, 1.5f), 0.0f);
}

// The rays keep to streets, two cells of 1.2 wide: 0 to 2.4, 12 to 14.4, and -12 to -9.6 on the
// negative side, where x = -10.8 is the middle. A component of -0 must not send the walk sideways
// into a neighbouring column.
void tst_FragmentShader::rayMeetingNothingIsBlack_data()
{
    QTest::addColumn<QVector3D>("origin");
    QTest::addColumn<QVector3D>("direction");

    QTest::newRow("along the street y 0..2.4") << QVector3D(0.6f, 1.8f, 0.3f) << QVector3D(1, 0, 0.1f);
    QTest::newRow("along it backwards, -0 across") << QVector3D(100, 0.6f, 0) << QVector3D(-1, -0.0f, 0);
    QTest::newRow("along the street x 0..2.4") << QVector3D(1.8f, 5, 0) << QVector3D(0, 1, -0.2f);
    QTest::newRow("along it, -0 across") << QVector3D(1.8f, 5, 0) << QVector3D(-0.0f, 1, 0.2f);
    QTest::newRow("street x 12..14.4, downwards") << QVector3D(12.6f, 50, 2) << QVector3D(-0.0f, -1, -0.3f);
    QTest::newRow("street of negative cells") << QVector3D(-10.8f, -3, 0) << QVector3D(0, -1, 0);
}

void tst_FragmentShader::rayMeetingNothingIsBlack()
{
    QFETCH(QVector3D, origin);
    QFETCH(QVector3D, direction);

    // Black has to hold at any phase of the rain, so a second time moves the strips.
    for (float time : { 0.0f, 37.25f }) {
        const QVector<QVector4D> out = runOne(*m_rain, QVector4D(origin, 0), QVector4D(direction, time));
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0], QVector4D(0, 0, 0, 1));
    }
}

void tst_FragmentShader::zeroRayComponentsOfEitherSign()
{
    // Rays through rows and columns of rain parallel to one axis. Whatever the
    // sign of the zero component, and for a component too small to matter,
    // the walk goes on across the other axis and finds the same glyphs.
    bool anyGlyph = false;
    // Lanes 0 and 1 are streets and lane 2 has the empty corners, so the rays run down the middle
    // of the seven lanes that are left; lane 3 has its middle at 4.2. The starting point at 0.6
    // lies in the street beside them.
    for (int lane = 3; lane <= 9; ++lane) {
        const float middle = 1.2f * lane + 0.6f;
        for (float rise : { -0.1f, 0.05f }) {
            for (bool alongX : { true, false }) {
                const QVector3D origin = alongX ? QVector3D(0.6f, middle, 0) : QVector3D(middle, 0.6f, 0);
                QVector<QVector4D> results;
                // Both zeros and two values so small that they move the ray by nothing a float can
                // show over the walk. The four results must be equal to the bit pattern's value,
                // not just close.
                for (float across : { 0.0f, -0.0f, 1e-20f, -1e-20f }) {
                    const QVector3D direction = alongX ? QVector3D(1, across, rise) : QVector3D(across, 1, rise);
                    const QVector<QVector4D> out = runOne(*m_rain, QVector4D(origin, 0), QVector4D(direction, 3.0f));
                    QCOMPARE(out.size(), 1);
                    QVERIFY(!qIsNaN(out[0].x()) && !qIsNaN(out[0].y()) && !qIsNaN(out[0].z()));
                    results += out[0];
                }
                for (const QVector4D &result : results)
                    QCOMPARE(result, results.first());
                // Four black results would agree as well, so at least one ray in the whole test
                // has to meet a glyph.
                anyGlyph = anyGlyph || results.first().toVector3D() != QVector3D();
            }
        }
    }
    QVERIFY(anyGlyph);
}

void tst_FragmentShader::glyphsAcrossVerticalCells_data()
{
    QTest::addColumn<float>("u");
    QTest::addColumn<float>("q");

    // The points of the glyph grid, where strokes begin and end.
    for (float u : { 0.25f, 0.75f }) {
        for (float q : { 1 / 6.0f, 0.5f, 5 / 6.0f })
            QTest::addRow("u %.2f, q %.2f", u, q) << u << q;
    }
}

// Compares the same glyph seen along three rays that end at the same point. The level ray tells
// what is there; the slanted ones must find it again although they may come in through another
// vertical cell. A walk that skipped a cell would lose glyphs from one side only.
void tst_FragmentShader::glyphsAcrossVerticalCells()
{
    QFETCH(float, u);
    QFETCH(float, q);

    // Strips as wide as their column and as tall as their vertical cell: a ray
    // through any height of a column's middle meets a glyph. Pixel k aims at
    // glyph slot k of column (2, 5), at (u, q) in the glyph, from the street
    // beside it: almost level, or climbing 2.9 over the 1.2 to the axis from
    // below or above, so that the ray often enters the column in the vertical
    // cell below or above the glyph's. (An exactly level ray would examine
    // its vertical cell twice.)
    QString source = ShaderProbe::probeSource(QStringLiteral(R"(
        void main()
        {
            float z = STRIP_CHAR_HEIGHT * (floor(gl_FragCoord.x) + probe_a.y);
            vec3 origin = vec3(1.8, 6.6 + probe_a.z, z);
            float rise = probe_b.x * probe_a.w;
            gl_FragColor = vec4(rain(origin - vec3(0.0, 0.0, rise), normalize(vec3(1.2, 0.0, rise)), 0.0), 0.0);
        }
    )"));
    // Pairs of old and new text. With at least 40 glyphs, which is also the maximum, each strip is
    // 40 * 0.15 = 6 tall, exactly one vertical cell, and a width of 1.2 fills the column.
    const QStringList edits { QStringLiteral("const float STRIP_CHAR_WIDTH = 0.10;"),
                              QStringLiteral("const float STRIP_CHAR_WIDTH = 1.2;"),
                              QStringLiteral("const float STRIP_CHARS_MIN = 7.0;"),
                              QStringLiteral("const float STRIP_CHARS_MIN = 40.0;") };
    for (int k = 0; k < edits.size(); k += 2) {
        // Each old line has to occur exactly once. If a constant were reworded in the shader, the
        // replacement would do nothing and the test would run on ordinary strips.
        QCOMPARE(source.count(edits[k]), 1);
        source.replace(edits[k], edits[k + 1]);
    }
    // The edited text is already a complete source, so it goes to the map directly: probeFor would
    // wrap it a second time. The six rows still share one program.
    std::unique_ptr<ShaderProbe> &probe = m_probes[source];
    if (!probe)
        probe.reset(new ShaderProbe(source));

    // 80 slots of 0.15 are 12 units, the height of two vertical cells.
    const int glyphSlots = 80;
    const float halfWidth = 0.6f;
    const float climb = 2.9f;
    // z is the sideways offset from the column's axis: u = 0.25 gives 0.6 * (0.5 - 1) = -0.3, and
    // u = 0.75 gives 0.3. w is the climb, which the second vector scales to 0.001, 1 or -1 of its
    // size.
    const QVector4D input(0, q, halfWidth * (2 * u - 1), climb);
    const float almostLevel = 1e-3f;
    const QVector<QVector4D> level = probe->run(glyphSlots, input, QVector4D(almostLevel, 0, 0, 0));
    const QVector<QVector4D> rising = probe->run(glyphSlots, input, QVector4D(1, 0, 0, 0));
    const QVector<QVector4D> falling = probe->run(glyphSlots, input, QVector4D(-1, 0, 0, 0));
    QCOMPARE(level.size(), glyphSlots);
    QCOMPARE(rising.size(), glyphSlots);
    QCOMPARE(falling.size(), glyphSlots);

    // A solid stroke ends the walk at once with the glyph's colour dimmed by
    // distance: green 1 for a head, 0.8 for the tail.
    const auto dimming = [](double distance) { return 1.0 + std::pow(0.06 * distance, 2.0); };
    // Multiplying by the dimming undoes it, so colours seen from different distances can be
    // compared. The level ray is 1.2 long, factor 1.005; the slanted one is 3.14 long, factor
    // 1.035.
    const double levelDimming = dimming(std::hypot(1.2, double(almostLevel * climb)));
    const double slantDimming = dimming(std::hypot(1.2, double(climb)));
    int compared = 0;
    for (int k = 0; k < glyphSlots; ++k) {
        const double green = level[k].y() * levelDimming;
        // Passes over slots where this point of the glyph is not solid. There the ray goes on to
        // whatever lies behind, which differs between the three directions.
        if (qAbs(green - 1.0) > 1e-4 && qAbs(green - 0.8) > 1e-4)
            continue;
        ++compared;
        QVERIFY2(qAbs(rising[k].y() * slantDimming - green) < 1e-4,
                 qPrintable(QStringLiteral("slot %1 from below: %2").arg(k).arg(rising[k].y())));
        QVERIFY2(qAbs(falling[k].y() * slantDimming - green) < 1e-4,
                 qPrintable(QStringLiteral("slot %1 from above: %2").arg(k).arg(falling[k].y())));
    }
    // Without a minimum the test could pass with every slot passed over. At least 20 of the 80
    // must have been compared.
    QVERIFY2(compared >= glyphSlots / 4, qPrintable(QString::number(compared)));
}

void tst_FragmentShader::noColourBrighterThanAHead_data()
{
    QTest::addColumn<float>("time");

    QTest::newRow("0 s") << 0.0f;
    QTest::newRow("52.5 s") << 52.5f;
    QTest::newRow("200 s") << 200.0f;
}

void tst_FragmentShader::noColourBrighterThanAHead()
{
    QFETCH(float, time);

    // Every pixel blends head and tail colours, each dimmed by distance, over
    // black: no channel exceeds the head colour's, even where a glyph's
    // coverage with its glow exceeds 1 and the walk ends early.
    std::unique_ptr<ShaderProbe> &shipped = m_probes[QString()];
    // The whole shader with no probe main added, built for the first row and used again by the
    // others.
    if (!shipped)
        shipped.reset(new ShaderProbe(ShaderProbe::shippedSource()));
    const QSize size(192, 108);
    QVERIFY(shipped->render(size, time));
    int lit = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QVector4D colour = shipped->renderer().pixel(x, y);
            QVERIFY2(colour.x() <= 0.67f + 1e-6f && colour.y() <= 1.0f + 1e-6f && colour.z() <= 0.82f + 1e-6f,
                     qPrintable(QStringLiteral("%1, %2: %3 %4 %5").arg(x).arg(y).arg(colour.x()).arg(colour.y()).arg(colour.z())));
            QCOMPARE(colour.w(), 1.0f);
            // Black pixels meet the limits too, so some bright rain must be in the picture for
            // them to mean anything.
            lit += colour.y() > 0.5f ? 1 : 0;
        }
    }
    QVERIFY(lit > 0);
}

// A strip overflows when it is wider than its column or when glyph height times glyph count
// exceeds the vertical cell. An exact fit is allowed: 0.16 * 40 = 6.4 fits in 6.4, and rounding in
// the product must not tip it over, while 0.15 * 40 = 6 does not fit in 5.99.
void tst_FragmentShader::overflowTestWithoutFolding_data()
{
    QTest::addColumn<QVector4D>("widthCellHeightCount");
    QTest::addColumn<float>("zcellSize");
    QTest::addColumn<bool>("overflows");

    QTest::newRow("shipped") << QVector4D(0.10f, 1.2f, 0.15f, 40) << 6.0f << false;
    QTest::newRow("0.16 x 40 in 6.4") << QVector4D(0.10f, 1.2f, 0.16f, 40) << 6.4f << false;
    QTest::newRow("0.16 x 40 in 6") << QVector4D(0.10f, 1.2f, 0.16f, 40) << 6.0f << true;
    QTest::newRow("0.15 x 40 in 5.99") << QVector4D(0.10f, 1.2f, 0.15f, 40) << 5.99f << true;
    QTest::newRow("as wide as the column") << QVector4D(1.2f, 1.2f, 0.15f, 40) << 6.0f << false;
    QTest::newRow("wider than the column") << QVector4D(1.21f, 1.2f, 0.15f, 40) << 6.0f << true;
}

void tst_FragmentShader::overflowTestWithoutFolding()
{
    QFETCH(QVector4D, widthCellHeightCount);
    QFETCH(float, zcellSize);
    QFETCH(bool, overflows);

    // Inputs the compiler cannot fold: the product is made at run time.
    ShaderProbe &probe = probeFor(QStringLiteral(R"(
        void main()
        {
            bool overflows = strip_overflows(probe_a.x, probe_a.y, probe_a.z, probe_a.w, probe_b.x);
            gl_FragColor = vec4(overflows ? 1.0 : 0.0);
        }
    )"));
    const QVector<QVector4D> out = runOne(probe, widthCellHeightCount, QVector4D(zcellSize, 0, 0, 0));
    QCOMPARE(out.size(), 1);
    QCOMPARE(out[0].x() == 1.0f, overflows);
}

void tst_FragmentShader::editedConstantsPaintRed_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("red");

    // Builds the declaration as the shader spells it, down to the digits: 40.0 and 40 are
    // different text, and only an exact match is replaced.
    const auto line = [](const char *name, const char *value) {
        return QStringLiteral("const float %1 = %2;").arg(QLatin1String(name), QLatin1String(value));
    };
    QTest::newRow("shipped") << QStringList() << false;
    QTest::newRow("taller glyphs") << QStringList { line("STRIP_CHAR_HEIGHT", "0.15"), line("STRIP_CHAR_HEIGHT", "0.16") }
                                   << true;
    QTest::newRow("more glyphs") << QStringList { line("STRIP_CHARS_MAX", "40.0"), line("STRIP_CHARS_MAX", "41.0") }
                                 << true;
    QTest::newRow("lower cells") << QStringList { line("ZCELL_SIZE", "6.0"), line("ZCELL_SIZE", "5.9") } << true;
    QTest::newRow("taller glyphs in taller cells")
        << QStringList { line("STRIP_CHAR_HEIGHT", "0.15"), line("STRIP_CHAR_HEIGHT", "0.16"),
                         line("ZCELL_SIZE", "6.0"), line("ZCELL_SIZE", "6.4") }
        << false;
    QTest::newRow("strips wider than columns")
        << QStringList { line("STRIP_CHAR_WIDTH", "0.10"), line("STRIP_CHAR_WIDTH", "1.3") } << true;
}

void tst_FragmentShader::editedConstantsPaintRed()
{
    QFETCH(QStringList, edits);
    QFETCH(bool, red);

    QString source = ShaderProbe::shippedSource();
    for (int k = 0; k < edits.size(); k += 2) {
        QCOMPARE(source.count(edits[k]), 1);
        source.replace(edits[k], edits[k + 1]);
    }
    // Not kept in the map, as each row has its own constants and uses its program once.
    ShaderProbe probe(source);
    const QSize size(8, 6);
    QVERIFY(probe.render(size, 2.0f));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Red needs no more than a comparison of channels to rule out: the rain's colours and
            // black never have more red than green, while the warning colour has red alone.
            const QVector4D colour = probe.renderer().pixel(x, y);
            if (red)
                QCOMPARE(colour, QVector4D(1, 0, 0, 1));
            else
                QVERIFY2(colour.x() <= colour.y() && colour.w() == 1.0f, qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
        }
    }
}

KELVANE_TEST_MAIN(tst_FragmentShader)
#include "tst_fragmentshader.moc"
