/*
 * Judges images pixel by pixel: whether one holds rain or a given colour, and in how many pixels
 * two differ. The two searches stop at the first hit, the count goes through the whole image.
 */
#include "tests/support/RainPixels.h"

bool isRainPixel(QRgb pixel)
{
    // Green has to be strictly the largest channel, so white is no rain, and neither is (0, 64,
    // 0), which is not above 64.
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
            // The mask drops the alpha byte: 0xff102030 in the image matches the colour 0x102030.
            if ((image.pixel(x, y) & 0xffffff) == colour)
                return true;
        }
    }
    return false;
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The channel furthest apart decides: (10, 20, 30) against (11, 21, 31) is equal,
            // against (10, 20, 32) it counts once.
            const int most = qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))), qAbs(qBlue(p) - qBlue(q)));
            differing += most > 1 ? 1 : 0;
        }
    }
    return differing;
}
