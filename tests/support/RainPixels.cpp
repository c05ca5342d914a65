#include "tests/support/RainPixels.h"

bool isRainPixel(QRgb pixel)
{
    return qGreen(pixel) > 64 && qGreen(pixel) > qRed(pixel) && qGreen(pixel) > qBlue(pixel);
}

bool showsRain(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isRainPixel(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

bool showsColour(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == colour)
                return true;
        }
    }
    return false;
}
