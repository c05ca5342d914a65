#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

// Reads the picture drawn behind the rain, decoded no larger than the view
// it fills, so that a huge file costs no more memory than a screen-sized one.
class QtBackgroundImage
{
    Q_GADGET

public:
    // The part of an image of imageSize that fills a view of viewSize
    // without distortion: the middle of the image, cut to the view's aspect.
    static QRect fillRect(const QSize &imageSize, const QSize &viewSize);
    // The size that part is decoded at: its own size, or the view's where
    // it is larger, for the view stretches it anyway.
    static QSize decodedSize(const QSize &partSize, const QSize &viewSize);

    // The image at path as a view of viewSize shows it, top row first. A
    // null image when it cannot be read; failure then says why, in a line.
    static QImage read(const QString &path, const QSize &viewSize, QString *failure);
};
