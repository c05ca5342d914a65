#include "render/QtBackgroundImage.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

// Which part of a picture fills a view, the size it is decoded at, and the
// pictures read from real files.
class tst_QtBackgroundImage : public QObject
{
    Q_OBJECT

private slots:
    void fillRectKeepsTheViewsAspect_data();
    void fillRectKeepsTheViewsAspect();
    void decodedNoLargerThanTheView_data();
    void decodedNoLargerThanTheView();
    void readsTheMiddleAtTheViewsSize_data();
    void readsTheMiddleAtTheViewsSize();
};

void tst_QtBackgroundImage::fillRectKeepsTheViewsAspect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("part");

    QTest::newRow("same aspect") << QSize(1920, 1080) << QSize(640, 360) << QRect(0, 0, 1920, 1080);
    QTest::newRow("wider: sides cut") << QSize(4000, 1000) << QSize(200, 100) << QRect(1000, 0, 2000, 1000);
    QTest::newRow("taller: top and bottom cut") << QSize(1000, 3000) << QSize(100, 100) << QRect(0, 1000, 1000, 1000);
    QTest::newRow("smaller than the view") << QSize(32, 32) << QSize(640, 360) << QRect(0, 7, 32, 18);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(640, 360) << QRect(0, 0, 1, 1);
    QTest::newRow("no view") << QSize(100, 100) << QSize() << QRect();
}

void tst_QtBackgroundImage::fillRectKeepsTheViewsAspect()
{
    QFETCH(QSize, image);
    QFETCH(QSize, view);
    QFETCH(QRect, part);
    QCOMPARE(QtBackgroundImage::fillRect(image, view), part);
}

void tst_QtBackgroundImage::decodedNoLargerThanTheView_data()
{
    QTest::addColumn<QSize>("part");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("huge") << QSize(20000, 11250) << QSize(640, 360) << QSize(640, 360);
    QTest::newRow("a little larger") << QSize(1920, 1080) << QSize(1280, 720) << QSize(1280, 720);
    QTest::newRow("smaller: as it is") << QSize(320, 180) << QSize(640, 360) << QSize(320, 180);
    QTest::newRow("the view's size") << QSize(640, 360) << QSize(640, 360) << QSize(640, 360);
}

void tst_QtBackgroundImage::decodedNoLargerThanTheView()
{
    QFETCH(QSize, part);
    QFETCH(QSize, view);
    QFETCH(QSize, decoded);
    QCOMPARE(QtBackgroundImage::decodedSize(part, view), decoded);
}

void tst_QtBackgroundImage::readsTheMiddleAtTheViewsSize_data()
{
    QTest::addColumn<QByteArray>("format");

    // JPEG's reader cuts and scales while decoding; PNG's decodes whole.
    QTest::newRow("JPEG") << QByteArray("JPG");
    QTest::newRow("PNG") << QByteArray("PNG");
}

void tst_QtBackgroundImage::readsTheMiddleAtTheViewsSize()
{
    QFETCH(QByteArray, format);

    // Blue side bands around a red middle of the view's aspect.
    QImage picture(2400, 900, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 900; ++y)
        for (int x = 400; x < 2000; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
    QVERIFY(picture.save(path, format.constData()));

    QString failure;
    const QImage read = QtBackgroundImage::read(path, QSize(160, 90), &failure);
    QVERIFY2(!read.isNull(), qPrintable(failure));
    QVERIFY(failure.isEmpty());
    QCOMPARE(read.size(), QSize(160, 90));
    // Only the red middle, edges included (JPEG blurs a little).
    for (const QPoint &point : { QPoint(1, 45), QPoint(80, 45), QPoint(158, 45) }) {
        const QRgb pixel = read.pixel(point);
        QVERIFY2(qRed(pixel) > 200 && qBlue(pixel) < 60,
                 qPrintable(QStringLiteral("%1,%2: %3").arg(point.x()).arg(point.y()).arg(pixel, 8, 16)));
    }
}

KELVANE_TEST_MAIN(tst_QtBackgroundImage)

#include "tst_qtbackgroundimage.moc"
