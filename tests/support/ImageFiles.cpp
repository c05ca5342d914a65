#include "tests/support/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

void appendBigEndian(QByteArray *bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->append(char((value >> shift) & 0xff));
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

} // namespace

QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray chunk("IHDR");
    appendBigEndian(&chunk, width);
    appendBigEndian(&chunk, height);
    chunk.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, not interlaced
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendBigEndian(&png, 13);
    png.append(chunk);
    appendBigEndian(&png, crc32(chunk));
    return png;
}

void addUnusableImageRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("missing") << QStringLiteral("missing.png") << QByteArray();
    QTest::newRow("folder") << QStringLiteral("folder.png") << QByteArray();
    QTest::newRow("corrupt") << QStringLiteral("corrupt.png") << QByteArray("\x89PNG\r\n\x1a\nnot a picture at all", 28);
    QTest::newRow("not an image") << QStringLiteral("notes.jpg") << QByteArray("plain text\n");
    QTest::newRow("too large to decode") << QStringLiteral("huge.png") << pngHeaderOnly(30000, 30000);
}

bool makeUnusableImage(const QString &path, const QString &name, const QByteArray &content)
{
    if (name.startsWith(QLatin1String("folder")))
        return QDir().mkpath(path);
    if (content.isEmpty())
        return true;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
