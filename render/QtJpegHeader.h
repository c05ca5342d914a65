#pragma once

#include <QObject>
#include <QSize>
#include <QVector>

class QIODevice;

// What a JPEG file's markers say before any pixel is decoded: its size, how
// its scans are laid out (which decides how much the decoder must hold) and
// whether the file reaches its end marker or was cut short.
class QtJpegHeader
{
    Q_GADGET

public:
    // Reads the markers of the file on device from its current position.
    // Not a JPEG: isJpeg() is false.
    static QtJpegHeader read(QIODevice *device);

    bool isJpeg() const;
    QSize size() const;
    // The picture comes in several scans (progressive, or one component a
    // scan): the decoder then holds every coefficient of the whole image
    // until the last scan has come.
    bool hasMultipleScans() const;
    // The bytes those coefficients take (two bytes each, 64 a block of
    // every component at its sampling); 0 for a picture in one scan.
    qint64 coefficientBytes() const;
    // The file ends with the marker that ends a picture.
    bool isComplete() const;

private:
    struct Component
    {
        int horizontal;
        int vertical;
    };

    bool m_jpeg = false;
    QSize m_size;
    bool m_progressive = false;
    bool m_multipleScans = false;
    bool m_complete = false;
    QVector<Component> m_components;
};
