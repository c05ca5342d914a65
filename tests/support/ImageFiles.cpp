/*
 * Builds image files that cannot serve as a picture and puts them on disk. addUnusableImageRows()
 * generates the contents in memory, and makeUnusableImage() later chooses by the row's name what
 * to create at a path.
 */
#include "tests/support/ImageFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

void appendBigEndian(QByteArray *bytes, quint32 value)
{
    // Most significant byte first, as PNG stores its integers: 13 becomes 00 00 00 0d.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->append(char((value >> shift) & 0xff));
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A photo-like JPEG (noise compresses as a photo does) with its last 70 %
// cut off, as an interrupted copy leaves it.
QByteArray truncatedJpeg()
{
    QImage picture(320, 180, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same picture, in each run.
    quint32 seed = 12345;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, qRgb(int(seed >> 24), int(seed >> 16) & 0xff, int(seed >> 8) & 0xff));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG", 90);
    return buffer.data().left(buffer.data().size() * 3 / 10);
}

} // namespace

QByteArray progressiveJpegFromStream(int width, int height)
{
    QProcess cjpeg;
    cjpeg.start(QStringLiteral("cjpeg"), { QStringLiteral("-progressive"), QStringLiteral("-grayscale") });
    if (!cjpeg.waitForStarted())
        return QByteArray();
    // A binary PGM header: size, then 255 as the largest grey value, so each pixel that follows is
    // one byte.
    cjpeg.write(QStringLiteral("P5\n%1 %2\n255\n").arg(width).arg(height).toLatin1());
    QByteArray row(width, '\0');
    // The grey ramp repeats every 256 columns: column 255 is 255, column 256 is 0 again.
    for (int x = 0; x < width; ++x)
        row[x] = char(x & 0xff);
    for (int y = 0; y < height; ++y) {
        cjpeg.write(row);
        // A few rows in the pipe at a time.
        while (cjpeg.bytesToWrite() > 4 * width)
            cjpeg.waitForBytesWritten(-1);
    }
    // cjpeg reads from a pipe, and closing it marks the end of its input.
    cjpeg.closeWriteChannel();
    if (!cjpeg.waitForFinished(-1) || cjpeg.exitCode() != 0)
        return QByteArray();
    return cjpeg.readAllStandardOutput();
}

QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // Type and data are gathered first because the checksum covers both, but not the length.
    QByteArray chunk("IHDR");
    appendBigEndian(&chunk, width);
    appendBigEndian(&chunk, height);
    // The explicit length is needed because the bytes include zeros, which would otherwise end the
    // string.
    chunk.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, not interlaced
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone: 4 for the width, 4 for the height and 5 for the rest.
    appendBigEndian(&png, 13);
    png.append(chunk);
    appendBigEndian(&png, crc32(chunk));
    // Data that holds nothing, and the end: every chunk whole and true to
    // its checksum.
    appendBigEndian(&png, 0);
    png.append("IDAT");
    appendBigEndian(&png, crc32("IDAT"));
    appendBigEndian(&png, 0);
    png.append("IEND");
    appendBigEndian(&png, crc32("IEND"));
    return png;
}

void addUnusableImageRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("missing") << QStringLiteral("missing.png") << QByteArray();
    QTest::newRow("folder") << QStringLiteral("folder.png") << QByteArray();
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe") << QStringLiteral("pipe.jpg") << QByteArray();
#endif
    QTest::newRow("corrupt") << QStringLiteral("corrupt.png") << QByteArray("\x89PNG\r\n\x1a\nnot a picture at all", 28);
    QTest::newRow("not an image") << QStringLiteral("notes.jpg") << QByteArray("plain text\n");
    QTest::newRow("cut short") << QStringLiteral("cut.jpg") << truncatedJpeg();
    // 900 million pixels, about 3.6 GB at four bytes each, claimed by a file of a few dozen bytes.
    QTest::newRow("too large to decode") << QStringLiteral("huge.png") << pngHeaderOnly(30000, 30000);
#ifdef Q_OS_UNIX
    // Small on disk; its decoder would hold every coefficient, 192 MB.
    const QByteArray progressive = progressiveJpegFromStream(12000, 8000);
    QVERIFY2(!progressive.isEmpty(), "cjpeg made no progressive JPEG");
    QTest::newRow("progressive, too large to decode") << QStringLiteral("progressive.jpg") << progressive;
#endif
}

bool makeUnusableImage(const QString &path, const QString &name, const QByteArray &content)
{
    // Folder and pipe must be recognised before the test for empty content, since their rows carry
    // none either and would pass as the missing file.
    if (name.startsWith(QLatin1String("folder")))
        return QDir().mkpath(path);
#ifdef Q_OS_UNIX
    if (name.startsWith(QLatin1String("pipe")))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
    if (content.isEmpty())
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
