#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// Reads the picture drawn behind the rain, decoded no larger than the view
// it fills, so that a huge file costs no more memory than a screen-sized one.
// Reading may take long (a large file, a slow disk): it is safe on any
// thread.
class QtBackgroundImage
{
    Q_GADGET

public:
    // The most the decoder may hold while it reads a picture, its output
    // included; a picture that would need more is refused.
    static const qint64 maximumDecoderBytes;

    // The part of an image of imageSize that fills a view of viewSize
    // without distortion: the middle of the image, cut to the view's aspect.
    static QRect fillRect(const QSize &imageSize, const QSize &viewSize);
    // The size that part is decoded at: its own size, or the view's where
    // it is larger, for the view stretches it anyway.
    static QSize decodedSize(const QSize &partSize, const QSize &viewSize);

    // What a decoder holds at once to read a picture of imageSize, whose
    // pixels it decodes as pixelFormat, scaled to scaledSize: a JPEG
    // decoder scales while decoding, by eighths, and holds
    // coefficientBytes besides for a picture in several scans; the others
    // decode the whole picture first.
    static qint64 decoderBytes(const QByteArray &format, const QSize &imageSize, QImage::Format pixelFormat,
                               const QSize &scaledSize, qint64 coefficientBytes);

    // The image at path as a view of viewSize shows it, top row first,
    // upright as its orientation tag says, transparent parts black. A null
    // image when it cannot be read; failure then says why, in a line.
    static QImage read(const QString &path, const QSize &viewSize, QString *failure);
};
