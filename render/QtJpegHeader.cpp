#include "render/QtJpegHeader.h"

#include <QIODevice>

namespace {

// Reads a device a block at a time: the entropy-coded data between the
// markers is most of a JPEG, and is only looked through for the next marker.
class ByteReader
{
public:
    explicit ByteReader(QIODevice *device)
        : m_device(device)
    {
    }

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_at == m_block.size()) {
            m_block = m_device->read(64 * 1024);
            m_at = 0;
            if (m_block.isEmpty())
                return -1;
        }
        return quint8(m_block.at(m_at++));
    }

    // A big-endian 16-bit number, or -1 at the end of the file.
    int word()
    {
        const int high = next();
        const int low = next();
        return high < 0 || low < 0 ? -1 : (high << 8) | low;
    }

    bool skip(int count)
    {
        for (int k = 0; k < count; ++k) {
            if (next() < 0)
                return false;
        }
        return true;
    }

private:
    QIODevice *m_device;
    QByteArray m_block;
    int m_at = 0;
};

bool isFrameMarker(int marker)
{
    // SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool isProgressiveOrHierarchical(int marker)
{
    return marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce || marker == 0xc5 || marker == 0xc7
            || marker == 0xcd || marker == 0xcf;
}

// Markers that stand alone, with no length after them.
bool standsAlone(int marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

} // namespace

QtJpegHeader QtJpegHeader::read(QIODevice *device)
{
    QtJpegHeader header;
    ByteReader bytes(device);
    if (bytes.next() != 0xff || bytes.next() != 0xd8)
        return header;
    header.m_jpeg = true;
    bool seenScan = false;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            // The next marker: 0xff, any fill bytes, then its code.
            int byte = bytes.next();
            if (byte != 0xff)
                return header;
            while (byte == 0xff)
                byte = bytes.next();
            if (byte < 0)
                return header;
            marker = byte;
        }
        if (marker == 0xd9) {
            header.m_complete = true;
            return header;
        }
        if (standsAlone(marker)) {
            marker = -1;
            continue;
        }
        const int length = bytes.word();
        if (length < 2)
            return header;
        if (isFrameMarker(marker)) {
            header.m_progressive = isProgressiveOrHierarchical(marker);
            bytes.next(); // sample precision
            const int height = bytes.word();
            const int width = bytes.word();
            const int count = bytes.next();
            if (width < 0 || count < 0 || length != 8 + 3 * count)
                return header;
            header.m_size = QSize(width, height);
            header.m_components.clear();
            for (int k = 0; k < count; ++k) {
                bytes.next(); // identifier
                const int sampling = bytes.next();
                bytes.next(); // quantisation table
                header.m_components.append({ qMax(1, sampling >> 4), qMax(1, sampling & 0x0f) });
            }
        } else if (marker == 0xda) {
            const int inScan = bytes.next();
            if (!seenScan)
                header.m_multipleScans = header.m_progressive || inScan < header.m_components.size();
            seenScan = true;
            if (!bytes.skip(length - 3))
                return header;
            // Entropy-coded data: 0xff comes only as 0xff00 or a restart
            // marker until the next marker proper.
            marker = -1;
            while (marker < 0) {
                int byte = bytes.next();
                if (byte < 0)
                    return header;
                if (byte != 0xff)
                    continue;
                while (byte == 0xff)
                    byte = bytes.next();
                if (byte < 0)
                    return header;
                if (byte != 0x00 && !(byte >= 0xd0 && byte <= 0xd7))
                    marker = byte;
            }
            continue;
        } else if (!bytes.skip(length - 2)) {
            return header;
        }
        marker = -1;
    }
}

bool QtJpegHeader::isJpeg() const
{
    return m_jpeg;
}

QSize QtJpegHeader::size() const
{
    return m_size;
}

bool QtJpegHeader::hasMultipleScans() const
{
    return m_multipleScans;
}

qint64 QtJpegHeader::coefficientBytes() const
{
    if (!m_multipleScans || m_size.isEmpty())
        return 0;
    int widest = 1;
    int tallest = 1;
    for (const Component &component : m_components) {
        widest = qMax(widest, component.horizontal);
        tallest = qMax(tallest, component.vertical);
    }
    // Each component in blocks of 8 x 8 over the whole frame, padded to
    // whole units of the widest sampling.
    const qint64 unitsAcross = (m_size.width() + 8 * widest - 1) / (8 * widest);
    const qint64 unitsDown = (m_size.height() + 8 * tallest - 1) / (8 * tallest);
    qint64 bytes = 0;
    for (const Component &component : m_components)
        bytes += unitsAcross * component.horizontal * unitsDown * component.vertical * 64 * 2;
    return bytes;
}

bool QtJpegHeader::isComplete() const
{
    return m_complete;
}
