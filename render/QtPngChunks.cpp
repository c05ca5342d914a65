/*
 * Walks a PNG stream chunk by chunk and recomputes each CRC-32 without decoding the picture.
 * isComplete reads length, type, data and stored checksum in that order, so each read relies on
 * the device standing just after the one before. A stream that ends early gives false.
 */
#include "render/QtPngChunks.h"

#include <QIODevice>

#include <array>

namespace {

const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> made{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    return table;
}

quint32 updateCrc(quint32 crc, const QByteArray &bytes)
{
    const std::array<quint32, 256> &table = crcTable();
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xffu] ^ (crc >> 8);
    return crc;
}

bool readBigEndian(QIODevice *device, quint32 *value)
{
    const QByteArray bytes = device->read(4);
    if (bytes.size() != 4)
        return false;
    *value = (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16) | (quint32(quint8(bytes[2])) << 8)
            | quint32(quint8(bytes[3]));
    return true;
}

} // namespace

bool QtPngChunks::isComplete(QIODevice *device)
{
    if (device->read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return false;
    // libpng also complains of a picture without data.
    bool seenData = false;
    for (;;) {
        quint32 length = 0;
        if (!readBigEndian(device, &length) || length > 0x7fffffffu)
            return false;
        const QByteArray type = device->read(4);
        if (type.size() != 4)
            return false;
        // The checksum covers type and data but not the length. It starts from all ones and is
        // inverted at the end, so an empty IEND gives 0xae426082.
        quint32 crc = updateCrc(0xffffffffu, type);
        for (quint32 left = length; left > 0;) {
            // A large claimed length is never asked for at once: 100000 bytes take a read of
            // 65536, then one of 34464. Shorter blocks only add rounds.
            const QByteArray block = device->read(qMin<quint32>(left, 64 * 1024));
            if (block.isEmpty())
                return false;
            crc = updateCrc(crc, block);
            left -= quint32(block.size());
        }
        quint32 stored = 0;
        if (!readBigEndian(device, &stored) || stored != (crc ^ 0xffffffffu))
            return false;
        if (type == "IEND")
            return seenData;
        seenData = seenData || type == "IDAT";
    }
}
