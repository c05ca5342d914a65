#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

// The rain view with every widget unit two pixels wide: the shader must see
// the framebuffer's pixels, so that the picture fills the view.
class tst_QtSorvexHighDpi : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void resolutionInFramebufferPixels();
};

void tst_QtSorvexHighDpi::resolutionInFramebufferPixels()
{
    RecordingSorvex view;
    view.resize(160, 90);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.devicePixelRatioF(), 2.0);
    QTRY_VERIFY_WITH_TIMEOUT(!view.frames.isEmpty(), TimeLimit::start());

    QCOMPARE(view.frames.last().resolution, QVector2D(320, 180));
    QCOMPARE(view.frames.last().viewport, QRect(0, 0, 320, 180));

    // In the first seconds the eye looks down the middle of a street: a dark
    // band in the middle of the picture, rain on both sides of it.
    const QImage image = view.grabFramebuffer();
    QCOMPARE(image.size(), QSize(320, 180));
    int litLeft = 0;
    int litRight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 157; x <= 162; ++x)
            QVERIFY2(qGreen(image.pixel(x, y)) == 0, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        for (int x = 0; x < 140; ++x) {
            litLeft += qGreen(image.pixel(x, y)) > 64 ? 1 : 0;
            litRight += qGreen(image.pixel(319 - x, y)) > 64 ? 1 : 0;
        }
    }
    QVERIFY(litLeft > 100);
    QVERIFY(litRight > 100);
}

void tst_QtSorvexHighDpi::initMain()
{
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("KELVANE_RENDER_SCALE", "1");
}

KELVANE_TEST_MAIN(tst_QtSorvexHighDpi)

#include "tst_qtsorvexhighdpi.moc"
