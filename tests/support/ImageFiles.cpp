#include "tests/support/ImageFiles.h"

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
