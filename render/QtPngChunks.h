#pragma once

#include <QObject>

class QIODevice;

// Whether a PNG file is whole: every chunk within the file and matching its
// checksum, up to the chunk that ends the picture, with data before it. libpng reports a broken
// file on the standard error by itself, whatever its caller asks, so a
// broken file is not given to it.
class QtPngChunks
{
    Q_GADGET

public:
    // Reads the file on device from its current position.
    static bool isComplete(QIODevice *device);
};
