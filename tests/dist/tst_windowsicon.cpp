/*
 * Walks the bytes of the .ico file by hand: the header first, then one directory entry per image,
 * and through each entry to the image data it points at. Afterwards it counts green and dark
 * pixels in the separate 256x256 PNG under dist/icons.
 */
#include <QImage>
#include <QtTest>

// The icon group that Windows shows for Kelvane.scr: six 32-bit images, the
// largest stored as PNG, all of the rain.
class tst_WindowsIcon : public QObject
{
    Q_OBJECT

private slots:
    void sixImagesOfThirtyTwoBits();
};

namespace {

// Low byte first, as the ICO format stores its numbers: bytes 20 00 (hex) give 32. The quint8
// casts keep a char of 0x80 or more from being sign-extended into the high byte.
quint16 word(const QByteArray &data, int offset)
{
    return quint16(quint8(data.at(offset)) | quint8(data.at(offset + 1)) << 8);
}

quint32 doubleWord(const QByteArray &data, int offset)
{
    return quint32(word(data, offset)) | quint32(word(data, offset + 2)) << 16;
}

} // namespace

void tst_WindowsIcon::sixImagesOfThirtyTwoBits()
{
    QFile file(QStringLiteral(KELVANE_SOURCE_DIR "/dist/windows/kelvane.ico"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();

    QVERIFY(data.size() > 6);
    QCOMPARE(word(data, 0), quint16(0));
    QCOMPARE(word(data, 2), quint16(1)); // an icon, not a cursor
    QCOMPARE(word(data, 4), quint16(6));

    const int sizes[] = { 256, 128, 64, 48, 32, 16 };
    for (int i = 0; i < 6; ++i) {
        // Entries of 16 bytes follow the 6-byte header, so the third (i = 2) starts at 38. They
        // have to come in the order of sizes.
        const int entry = 6 + 16 * i;
        const int size = sizes[i];
        // A stored 0 means 256.
        QCOMPARE(quint8(data.at(entry)) == 0 ? 256 : int(quint8(data.at(entry))), size);
        QCOMPARE(quint8(data.at(entry + 1)) == 0 ? 256 : int(quint8(data.at(entry + 1))), size);
        QCOMPARE(word(data, entry + 6), quint16(32));
        const quint32 length = doubleWord(data, entry + 8);
        const quint32 offset = doubleWord(data, entry + 12);
        QVERIFY(offset + length <= quint32(data.size()));
        const QByteArray image = data.mid(int(offset), int(length));

        QImage decoded;
        if (size == 256) {
            QVERIFY(image.startsWith("\x89PNG\r\n\x1a\n"));
            QVERIFY(decoded.loadFromData(image, "PNG"));
            QCOMPARE(decoded.size(), QSize(256, 256));
        } else {
            // A bitmap header of 40 bytes with 32 bits per pixel.
            QCOMPARE(doubleWord(image, 0), quint32(40));
            QCOMPARE(int(doubleWord(image, 4)), size);
            QCOMPARE(word(image, 14), quint16(32));
        }
    }

    // The picture is the rain: green glyphs on black.
    const QImage largest(QStringLiteral(KELVANE_SOURCE_DIR "/dist/icons/256x256/kelvane.png"));
    int green = 0;
    int dark = 0;
    for (int y = 0; y < largest.height(); ++y) {
        for (int x = 0; x < largest.width(); ++x) {
            const QRgb pixel = largest.pixel(x, y);
            // Adds 0 or 1: a pixel of (0, 200, 80) counts as green. A PNG that fails to load has
            // no pixels, so both counts stay 0 and fail below.
            green += qGreen(pixel) > 96 && qGreen(pixel) > qRed(pixel) + 32 && qGreen(pixel) > qBlue(pixel);
            dark += qGray(pixel) < 24;
        }
    }
    QVERIFY(green > 256 * 256 / 20);
    QVERIFY(dark > 256 * 256 / 4);
}

QTEST_APPLESS_MAIN(tst_WindowsIcon)
#include "tst_windowsicon.moc"
