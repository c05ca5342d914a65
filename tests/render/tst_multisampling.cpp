#include "tools/render/QtOffscreenRainWidget.h"
#include "tests/support/TestMain.h"

// The rain view draws into a plain framebuffer: its square covers every
// pixel and the shader runs once per pixel, so four samples a pixel would
// change nothing but the memory. Frames drawn both ways must stay the same
// to the last bit; a change to the picture that makes samples matter shows
// here.
class tst_Multisampling : public QObject
{
    Q_OBJECT

private slots:
    void samplesChangeNoPixel_data();
    void samplesChangeNoPixel();
};

void tst_Multisampling::samplesChangeNoPixel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("time");

    QTest::newRow("64x36 at the start") << QSize(64, 36) << 0.5f;
    QTest::newRow("320x180 in the dip of the view") << QSize(320, 180) << 52.5f;
    QTest::newRow("odd 301x157 on a turn") << QSize(301, 157) << 12.14f;
    QTest::newRow("tall 90x160 late in the walk") << QSize(90, 160) << 400.0f;
}

void tst_Multisampling::samplesChangeNoPixel()
{
    QFETCH(QSize, size);
    QFETCH(float, time);

    QtOffscreenRainWidget plain;
    QtOffscreenRainWidget multisampled;
    multisampled.setSamples(4);
    QVERIFY(plain.render(size, time));
    // False where the GL would not draw with four samples.
    QVERIFY(multisampled.render(size, time));

    int differing = 0;
    QString first;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (plain.pixel(x, y) == multisampled.pixel(x, y))
                continue;
            if (differing++ == 0)
                first = QStringLiteral("%1, %2").arg(x).arg(y);
        }
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ, first at %2").arg(differing).arg(first)));
    // A frame of rain, not of nothing.
    int lit = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            lit += plain.pixel(x, y).y() > 0.25f ? 1 : 0;
    }
    QVERIFY(lit > 0);
}

KELVANE_TEST_MAIN(tst_Multisampling)
#include "tst_multisampling.moc"
