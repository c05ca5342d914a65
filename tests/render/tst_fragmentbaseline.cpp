#include "tests/support/ShaderProbe.h"
#include "tests/support/TestMain.h"

#include <QFile>

#include <cstring>
#include <memory>

// The shipped fragment shader draws exactly the picture of the plain
// transcription kept beside the benchmark: the same float output, bit for
// bit, and so the same 8-bit pixels, at several sizes and at times across
// the camera's walk and far beyond it; and the same colour for rays the
// camera never casts, steep ones included.
class tst_FragmentBaseline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void samePicture_data();
    void samePicture();
    void sameColourAlongAnyRay_data();
    void sameColourAlongAnyRay();

private:
    struct Difference {
        int floats = 0;
        int bytes = 0;
        QString first;
    };
    static Difference compare(const QtOffscreenRainWidget &shipped, const QtOffscreenRainWidget &baseline);
    static int litPixels(const QtOffscreenRainWidget &renderer);

    QString m_baselineSource;
    std::unique_ptr<ShaderProbe> m_shipped;
    std::unique_ptr<ShaderProbe> m_baseline;
    std::unique_ptr<ShaderProbe> m_shippedRays;
    std::unique_ptr<ShaderProbe> m_baselineRays;
};

namespace {

// Rays from all over the city in every horizontal direction, from level to
// four units up or down per unit across: pixel (x, y) casts its own.
const char *const rayProbeMain = R"(
void main()
{
    vec2 p = floor(gl_FragCoord.xy);
    float heading = p.x * 0.0731 + p.y * 1.37;
    float slope = (fract(p.y * 0.618034 + p.x * 0.0123) - 0.5) * 8.0;
    vec3 origin = vec3(p.x * 0.37 - 20.0, p.y * 0.53 - 10.0, (p.x - p.y) * 0.1);
    gl_FragColor = vec4(rain(origin, normalize(vec3(cos(heading), sin(heading), slope)), iTime), 1.0);
}
)";

QString withProbeMain(QString source)
{
    // Exactly one main to rename, or the probe would not run the source's code.
    if (source.count(QStringLiteral("void main()")) != 1)
        return QString();
    source.replace(QStringLiteral("void main()"), QStringLiteral("void shader_main()"));
    return source + QString::fromLatin1(rayProbeMain);
}

} // namespace

void tst_FragmentBaseline::initTestCase()
{
    QFile baseline(QStringLiteral(KELVANE_BASELINE_SHADER));
    QVERIFY(baseline.open(QIODevice::ReadOnly));
    m_baselineSource = QString::fromUtf8(baseline.readAll());
    const QString shippedSource = ShaderProbe::shippedSource();
    QVERIFY(!m_baselineSource.isEmpty() && !shippedSource.isEmpty());
    // Otherwise the comparison would prove nothing.
    QVERIFY(m_baselineSource != shippedSource);

    m_shipped.reset(new ShaderProbe(shippedSource));
    m_baseline.reset(new ShaderProbe(m_baselineSource));
    m_shippedRays.reset(new ShaderProbe(withProbeMain(shippedSource)));
    m_baselineRays.reset(new ShaderProbe(withProbeMain(m_baselineSource)));
}

void tst_FragmentBaseline::cleanupTestCase()
{
    // GL objects go while the application still exists.
    m_baselineRays.reset();
    m_shippedRays.reset();
    m_baseline.reset();
    m_shipped.reset();
}

tst_FragmentBaseline::Difference tst_FragmentBaseline::compare(const QtOffscreenRainWidget &shipped,
                                                               const QtOffscreenRainWidget &baseline)
{
    Difference difference;
    const QSize size = shipped.frameSize();
    const QImage shippedImage = shipped.image();
    const QImage baselineImage = baseline.image();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QVector4D a = shipped.pixel(x, y);
            const QVector4D b = baseline.pixel(x, y);
            if (std::memcmp(&a, &b, sizeof a) != 0) {
                if (difference.floats++ == 0) {
                    difference.first = QStringLiteral("%1, %2: %3 %4 %5 against %6 %7 %8")
                                           .arg(x).arg(y)
                                           .arg(double(a.x()), 0, 'g', 9).arg(double(a.y()), 0, 'g', 9)
                                           .arg(double(a.z()), 0, 'g', 9).arg(double(b.x()), 0, 'g', 9)
                                           .arg(double(b.y()), 0, 'g', 9).arg(double(b.z()), 0, 'g', 9);
                }
            }
            if (shippedImage.pixel(x, y) != baselineImage.pixel(x, y))
                ++difference.bytes;
        }
    }
    return difference;
}

int tst_FragmentBaseline::litPixels(const QtOffscreenRainWidget &renderer)
{
    int lit = 0;
    for (int y = 0; y < renderer.frameSize().height(); ++y) {
        for (int x = 0; x < renderer.frameSize().width(); ++x)
            lit += renderer.pixel(x, y).y() > 0.25f ? 1 : 0;
    }
    return lit;
}

void tst_FragmentBaseline::samePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("time");

    const QSize sizes[] = { QSize(64, 36), QSize(97, 53), QSize(160, 90), QSize(320, 180) };
    // Every segment of the first big side, the other sides, turns, the dip
    // of segment 4, and times far past the first walk.
    const float times[] = { 0.0f, 7.3f, 13.9f, 22.5f, 37.5f, 52.5f, 64.1f, 81.0f, 97.6f, 113.2f,
                            133.3f, 200.0f, 259.9f, 301.2f, 377.0f, 455.5f, 1234.5f, 15359.9f };
    int k = 0;
    for (float time : times) {
        const QSize &size = sizes[k++ % 4];
        QTest::addRow("%dx%d at %.1f s", size.width(), size.height(), double(time)) << size << time;
    }
}

void tst_FragmentBaseline::samePicture()
{
    QFETCH(QSize, size);
    QFETCH(float, time);

    QVERIFY(m_shipped->render(size, time));
    QVERIFY(m_baseline->render(size, time));
    const Difference difference = compare(m_shipped->renderer(), m_baseline->renderer());
    QVERIFY2(difference.floats == 0,
             qPrintable(QStringLiteral("%1 pixels differ (%2 in 8 bits), first at %3")
                            .arg(difference.floats).arg(difference.bytes).arg(difference.first)));
    QCOMPARE(difference.bytes, 0);
    // Rain in the picture, so that glyphs were compared.
    QVERIFY(litPixels(m_shipped->renderer()) > size.width() * size.height() / 50);
}

void tst_FragmentBaseline::sameColourAlongAnyRay_data()
{
    QTest::addColumn<float>("time");

    QTest::newRow("0 s") << 0.0f;
    QTest::newRow("7.3 s") << 7.3f;
    QTest::newRow("200 s") << 200.0f;
    QTest::newRow("5000 s") << 5000.0f;
}

void tst_FragmentBaseline::sameColourAlongAnyRay()
{
    QFETCH(float, time);

    const QSize rays(256, 64);
    QVERIFY(m_shippedRays->render(rays, time));
    QVERIFY(m_baselineRays->render(rays, time));
    const Difference difference = compare(m_shippedRays->renderer(), m_baselineRays->renderer());
    QVERIFY2(difference.floats == 0,
             qPrintable(QStringLiteral("%1 rays differ, first at %2").arg(difference.floats).arg(difference.first)));
    QVERIFY(litPixels(m_shippedRays->renderer()) > rays.width() * rays.height() / 50);
}

KELVANE_TEST_MAIN(tst_FragmentBaseline)
#include "tst_fragmentbaseline.moc"
