/*
 * Checks the arithmetic that picks the part of a picture for a view, the size to decode it at and
 * the memory that takes, then the readers that tell whether a JPEG or PNG is whole, and at last
 * the reading of real files. The arithmetic and the two readers are given tables of inputs with
 * expected results, the readers working on bytes in memory. QtBackgroundImage::read() is given
 * files that each test writes into its own temporary directory. The helpers build small JPEGs and
 * insert a tag into them; the tests share no state.
 */
#include "render/QtBackgroundImage.h"
#include "render/QtJpegHeader.h"
#include "render/QtPngChunks.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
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
    void jpegHeaderSaysHowTheScansComeAndWhetherItEnds_data();
    void jpegHeaderSaysHowTheScansComeAndWhetherItEnds();
    void pngChunksSayWhetherItIsWhole_data();
    void pngChunksSayWhetherItIsWhole();
    void decoderBytesCountWhatTheDecoderHolds_data();
    void decoderBytesCountWhatTheDecoderHolds();
    void readsAPhotoUprightAsItsTagSays();
    void transparentPartsAreBlack();
};

namespace {

// A JPEG of picture as QImageWriter writes it, progressive or not.
QByteArray jpegOf(const QImage &picture, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    // Has to be set before write(), which encodes the picture at once. A progressive file spreads
    // the picture over several scans, which is what the header test needs to tell apart.
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return buffer.data();
}

// A tag that says the picture is turned: EXIF's orientation, big-endian,
// in an APP1 segment put right after the start of the JPEG.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // Lengths are passed throughout because the data has zero bytes in it, and without a length
    // the text would end at the first of them.
    QByteArray exif("Exif\0\0", 6);
    // The offset 8 counts from the MM, not from the start of the segment, so the directory follows
    // this header directly.
    exif.append("MM\0\x2a\0\0\0\x08", 8); // TIFF header, first directory at 8
    exif.append("\0\x01", 2); // one entry
    exif.append("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, one of them
    // The value field is four bytes wide and a SHORT sits at its front, high byte first, with two
    // bytes of padding: 6 becomes 00 06 00 00.
    exif.append(char(orientation >> 8)).append(char(orientation & 0xff)).append("\0\0", 2);
    exif.append("\0\0\0\0", 4); // no next directory
    QByteArray segment("\xff\xe1", 2);
    // A segment's length counts its own two bytes but not the marker. Here exif has 6 + 8 + 2 + 8
    // + 4 + 4 = 32 bytes, so 34 is written, as 00 22.
    const int length = exif.size() + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Qt::Horizontal puts the colours side by side, otherwise first is above second. For an odd size
// the second half gets the extra pixel: 5 splits into 2 and 3.
QImage halves(const QSize &size, QRgb first, QRgb second, Qt::Orientation along)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(first);
    QPainter painter(&picture);
    if (along == Qt::Horizontal)
        painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), QColor(second));
    else
        painter.fillRect(0, size.height() / 2, size.width(), size.height() - size.height() / 2, QColor(second));
    return picture;
}

// Each channel may be up to 39 off, room for what JPEG does to flat colours, while the red and
// blue used here differ by 255 and cannot be mistaken for each other.
bool isNear(QRgb pixel, QRgb expected)
{
    return qAbs(qRed(pixel) - qRed(expected)) < 40 && qAbs(qGreen(pixel) - qGreen(expected)) < 40
            && qAbs(qBlue(pixel) - qBlue(expected)) < 40;
}

} // namespace

void tst_QtBackgroundImage::fillRectKeepsTheViewsAspect_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("part");

    QTest::newRow("same aspect") << QSize(1920, 1080) << QSize(640, 360) << QRect(0, 0, 1920, 1080);
    // The view is 2:1, so a height of 1000 allows a width of 2000. The 2000 left over is shared
    // between the sides, which puts the left edge at 1000.
    QTest::newRow("wider: sides cut") << QSize(4000, 1000) << QSize(200, 100) << QRect(1000, 0, 2000, 1000);
    QTest::newRow("taller: top and bottom cut") << QSize(1000, 3000) << QSize(100, 100) << QRect(0, 1000, 1000, 1000);
    // The part is in pixels of the picture, whatever the size of the view: 32 x 360 / 640 = 18
    // rows, starting at (32 - 18) / 2 = 7.
    QTest::newRow("smaller than the view") << QSize(32, 32) << QSize(640, 360) << QRect(0, 7, 32, 18);
    // The view's shape would ask for 360 / 640 = 0.56 of a row; the part must not shrink to
    // nothing, so one row is left.
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(640, 360) << QRect(0, 0, 1, 1);
    // A default QSize is invalid (-1 x -1), and the answer is then a null rectangle.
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

    // 20000 x 11250 is 16:9 like the view, as fillRect() would deliver it, so the decoded size can
    // be the view's own.
    QTest::newRow("huge") << QSize(20000, 11250) << QSize(640, 360) << QSize(640, 360);
    QTest::newRow("a little larger") << QSize(1920, 1080) << QSize(1280, 720) << QSize(1280, 720);
    // A picture is never decoded larger than it is: that would cost memory and add no detail.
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
    // Serves twice: as the format name for saving and, in lower case, as the file's suffix.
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
    // At the view's 16:9 a height of 900 goes with a width of 1600, so the part begins at (2400 -
    // 1600) / 2 = 400 and ends before 2000. These are the limits of the red area.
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
    // The message must stay empty on success, so that text in it can be taken as a failure.
    QVERIFY(failure.isEmpty());
    QCOMPARE(read.size(), QSize(160, 90));
    // Only the red middle, edges included (JPEG blurs a little).
    for (const QPoint &point : { QPoint(1, 45), QPoint(80, 45), QPoint(158, 45) }) {
        // One pixel of the result stands for 1600 / 160 = 10 of the picture. Points 1 and 158
        // therefore lie just inside the red; a cut that is off by some pixels of the view would
        // bring in blue there.
        const QRgb pixel = read.pixel(point);
        QVERIFY2(qRed(pixel) > 200 && qBlue(pixel) < 60,
                 qPrintable(QStringLiteral("%1,%2: %3").arg(point.x()).arg(point.y()).arg(pixel, 8, 16)));
    }
}

void tst_QtBackgroundImage::jpegHeaderSaysHowTheScansComeAndWhetherItEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("coefficientBytes");
    QTest::addColumn<bool>("complete");

    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(qRgb(200, 40, 90));
    const QByteArray baseline = jpegOf(picture, false);
    const QByteArray progressive = jpegOf(picture, true);
    // Qt writes colour at 2 x 2 for luminance: 13 x 7 units of 16 x 16,
    // four luminance blocks and one of each chroma a unit, 128 bytes a block.
    const qint64 coefficients = 13 * 7 * (4 + 1 + 1) * 128;

    // With a single scan no coefficients need to be kept for the whole picture, hence 0. The test
    // also derives hasMultipleScans() from this number.
    QTest::newRow("baseline: one scan") << baseline << true << QSize(200, 100) << qint64(0) << true;
    // 200 / 16 and 100 / 16 round up to 13 and 7 units, 91 in all. With 6 blocks each, of 64
    // coefficients at 2 bytes, that is 91 x 6 x 128 = 69888 bytes.
    QTest::newRow("progressive: every coefficient held") << progressive << true << QSize(200, 100) << coefficients << true;
    // The 40 bytes lost include the end marker, but the header at the front is intact, so the size
    // is still known.
    QTest::newRow("cut short") << baseline.left(baseline.size() - 40) << true << QSize(200, 100) << qint64(0) << false;
    QTest::newRow("progressive, cut short") << progressive.left(progressive.size() / 2) << true << QSize(200, 100)
                                            << coefficients << false;
    // The end marker makes a JPEG complete, even if it is not the last thing in the file.
    QTest::newRow("bytes after the end") << baseline + QByteArray("trailing") << true << QSize(200, 100) << qint64(0)
                                         << true;
    // Tag 6 means a quarter turn, yet the size stays 200 x 100: the header reports the picture as
    // stored. The added segment also has to be skipped to reach the frame's header.
    QTest::newRow("turned by a tag") << withOrientation(baseline, 6) << true << QSize(200, 100) << qint64(0) << true;
    QTest::newRow("not a JPEG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false << QSize() << qint64(0) << false;
    QTest::newRow("empty") << QByteArray() << false << QSize() << qint64(0) << false;
}

void tst_QtBackgroundImage::jpegHeaderSaysHowTheScansComeAndWhetherItEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, jpeg);
    QFETCH(QSize, size);
    QFETCH(qint64, coefficientBytes);
    QFETCH(bool, complete);

    // The buffer works on file itself and not on a copy, so file must not change or go away while
    // the buffer is in use.
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    const QtJpegHeader header = QtJpegHeader::read(&buffer);
    QCOMPARE(header.isJpeg(), jpeg);
    QCOMPARE(header.size(), size);
    QCOMPARE(header.coefficientBytes(), coefficientBytes);
    // A table row cannot ask for several scans without coefficients, or the reverse: the two are
    // tied together here.
    QCOMPARE(header.hasMultipleScans(), coefficientBytes > 0);
    QCOMPARE(header.isComplete(), complete);
}

void tst_QtBackgroundImage::pngChunksSayWhetherItIsWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("complete");

    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    const QByteArray png = buffer.data();
    // A copy of its own: the change made to it detaches it, and png stays whole for the other
    // rows.
    QByteArray altered = png;
    // A byte of the pixel data, past the signature and the header.
    altered[50] = char(altered.at(50) ^ 0x40);
    // IHDR alone, then IEND: a picture with no data.
    const QByteArray noData = png.left(8 + 25) + png.right(12);

    QTest::newRow("whole") << png << true;
    QTest::newRow("cut short") << png.left(png.size() * 3 / 10) << false;
    // IEND takes 12 bytes: length, type and checksum of 4 each, with no data. The cut falls
    // exactly between two chunks, so all that remain are sound and only the missing end gives the
    // file away.
    QTest::newRow("without its end") << png.left(png.size() - 12) << false;
    // The file keeps its length and one bit is flipped, so following the chunks from one to the
    // next is not enough to notice it.
    QTest::newRow("a byte altered") << altered << false;
    // The 8 bytes of signature and 25 of IHDR are followed directly by IEND. Each chunk is in
    // order by itself; what is lacking is any picture data between them.
    QTest::newRow("no data") << noData << false;
    QTest::newRow("not a PNG") << QByteArray("GIF89a") << false;
}

void tst_QtBackgroundImage::pngChunksSayWhetherItIsWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, complete);

    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(QtPngChunks::isComplete(&buffer), complete);
}

void tst_QtBackgroundImage::decoderBytesCountWhatTheDecoderHolds_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("image");
    // The format travels as an int, which Qt Test can store without further declarations, and is
    // cast back to QImage::Format in the test.
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<qint64>("coefficients");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("refused");

    const int rgb = QImage::Format_RGB32;
    // 6000 x 4000 to 1920 x 1280: libjpeg decodes at 3/8 (2250 x 1500),
    // with 16 rows of blocks of the full width on the way.
    const qint64 jpegRows = 6000 * 16 * 4;
    // libjpeg scales by eighths, and 3/8 is the smallest step that still covers the target: 2/8
    // would give a width of 1500, less than 1920.
    const qint64 atThreeEighths = 2250 * 1500 * 4;
    const qint64 scaled = 1920 * 1280 * 4;
    // 384000 for the rows, 13500000 for the decoded picture and 9830400 for the scaled one make
    // 23714400 bytes, which is allowed.
    QTest::newRow("JPEG, one scan") << QByteArray("jpeg") << QSize(6000, 4000) << rgb << QSize(1920, 1280) << qint64(0)
                                    << jpegRows + atThreeEighths + scaled << false;
    // Progressive in colour at 2 x 2: 1.5 samples a pixel, 2 bytes each.
    const qint64 coefficients = qint64(6000) * 4000 * 3;
    // The 72000000 bytes of coefficients come on top and bring the sum to 95714400, still allowed.
    // Scaling while decoding does not reduce them, as they are held for the full picture.
    QTest::newRow("JPEG, progressive, 24 megapixels") << QByteArray("jpeg") << QSize(6000, 4000) << rgb
                                                      << QSize(1920, 1280) << coefficients
                                                      << coefficients + jpegRows + atThreeEighths + scaled << false;
    // Sixteen times the pixels, so 1152000000 bytes for coefficients alone. At this size 1/8 is
    // enough, 3000 x 2000, but that saving does not help and the picture is refused.
    QTest::newRow("JPEG, progressive, 384 megapixels")
            << QByteArray("jpeg") << QSize(24000, 16000) << rgb << QSize(1920, 1280) << coefficients * 16
            << coefficients * 16 + 24000 * 16 * 4 + qint64(3000) * 2000 * 4 + scaled << true;
    // A PNG is decoded whole, 8 bytes a pixel at 16 bits a channel.
    QTest::newRow("PNG, 16 bits a channel") << QByteArray("png") << QSize(6000, 4000) << int(QImage::Format_RGBA64)
                                            << QSize(1920, 1280) << qint64(0)
                                            << qint64(6000) * 4000 * 8 + qint64(1920) * 1280 * 8 << true;
    // 80000000 bytes for the whole picture and 5832000 for the scaled one make 85832000. At 16
    // bits a channel the row above comes to 211660800 and is refused.
    QTest::newRow("PNG, 8 bits a channel, 20 megapixels")
            << QByteArray("png") << QSize(5000, 4000) << int(QImage::Format_ARGB32) << QSize(1350, 1080) << qint64(0)
            << qint64(5000) * 4000 * 4 + 1350 * 1080 * 4 << false;
    // With no known pixel format the larger 8 bytes a pixel are assumed, for the decoded and for
    // the scaled picture, which gives the 16.
    QTest::newRow("format not said: 8 bytes a pixel") << QByteArray("gif") << QSize(1000, 1000)
                                                        << int(QImage::Format_Invalid) << QSize(1000, 1000) << qint64(0)
                                                        << qint64(16) * 1000 * 1000 << false;
}

void tst_QtBackgroundImage::decoderBytesCountWhatTheDecoderHolds()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, image);
    QFETCH(int, pixelFormat);
    QFETCH(QSize, scaled);
    QFETCH(qint64, coefficients);
    QFETCH(qint64, bytes);
    QFETCH(bool, refused);

    const qint64 counted =
            QtBackgroundImage::decoderBytes(format, image, QImage::Format(pixelFormat), scaled, coefficients);
    QCOMPARE(counted, bytes);
    // A picture that needs exactly the maximum is still accepted. The rows place that maximum from
    // 95714400 up to just below 211660800 bytes, so moving it outside this range fails here.
    QCOMPARE(counted > QtBackgroundImage::maximumDecoderBytes, refused);
}

void tst_QtBackgroundImage::readsAPhotoUprightAsItsTagSays()
{
    // Stored on its side, red left and blue right, as a phone held upright
    // stores it: tag 6 says to turn it a quarter clockwise, red on top.
    const QByteArray stored = withOrientation(jpegOf(halves(QSize(64, 36), qRgb(255, 0, 0), qRgb(0, 0, 255), Qt::Horizontal), false), 6);
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("upright.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(stored), qint64(stored.size()));
    // Writes out what QFile still buffers; without it read() could find a file cut short.
    file.close();

    QString failure;
    // The view has the upright shape, 36 x 64, while the file stores 64 x 36. The part must
    // therefore be chosen from the turned size, or most of the picture would be cut away.
    const QImage read = QtBackgroundImage::read(path, QSize(36, 64), &failure);
    QVERIFY2(!read.isNull(), qPrintable(failure));
    QCOMPARE(read.size(), QSize(36, 64));
    // Both points are in the middle column, 8 rows from the top and from the bottom, far from the
    // border at row 32 where JPEG mixes the colours.
    QVERIFY2(isNear(read.pixel(18, 8), qRgb(255, 0, 0)), qPrintable(QString::number(read.pixel(18, 8), 16)));
    QVERIFY2(isNear(read.pixel(18, 56), qRgb(0, 0, 255)), qPrintable(QString::number(read.pixel(18, 56), 16)));
    // The same picture in a wide view: the middle band of the upright
    // picture, where red meets blue.
    const QImage wide = QtBackgroundImage::read(path, QSize(64, 36), &failure);
    QVERIFY2(!wide.isNull(), qPrintable(failure));
    // The full width of 36 at 16:9 gives 36 x 36 / 64 = 20.25, so 20 rows, and it is not enlarged
    // to the view. They are rows 22 to 41 of the upright picture, with the border at 32 in their
    // middle, so rows 1 and 18 fall on different colours.
    QCOMPARE(wide.size(), QSize(36, 20));
    QVERIFY(isNear(wide.pixel(18, 1), qRgb(255, 0, 0)));
    QVERIFY(isNear(wide.pixel(18, 18), qRgb(0, 0, 255)));
}

void tst_QtBackgroundImage::transparentPartsAreBlack()
{
    // Transparent on the left, whatever colour the file keeps beneath.
    QImage picture(32, 18, QImage::Format_ARGB32);
    // The right half stays opaque white; the left gets yellow with alpha 0. Dropping the alpha
    // without drawing over black would let the yellow show.
    picture.fill(qRgba(255, 255, 255, 255));
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, qRgba(255, 255, 0, 0));
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("transparent.png"));
    QVERIFY(picture.save(path, "PNG"));

    QString failure;
    const QImage read = QtBackgroundImage::read(path, QSize(32, 18), &failure);
    QVERIFY2(!read.isNull(), qPrintable(failure));
    // The mask leaves out the alpha byte, so the test asks only for the colour and not for a
    // particular image format.
    QCOMPARE(read.pixel(4, 9) & 0xffffff, QRgb(0));
    // The opaque half must keep its white, or a picture that came out all black would pass.
    QCOMPARE(read.pixel(28, 9) & 0xffffff, QRgb(0xffffff));
}

KELVANE_TEST_MAIN(tst_QtBackgroundImage)

#include "tst_qtbackgroundimage.moc"
