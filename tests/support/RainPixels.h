#pragma once

#include <QImage>

// What the tests take for rain on screen: a pixel that is clearly green.
bool isRainPixel(QRgb pixel);
// Whether any pixel of the image is rain.
bool showsRain(const QImage &image);
// Whether any pixel of the image has the colour (0xRRGGBB): a window's
// background that something should have covered.
bool showsColour(const QImage &image, QRgb colour);
// Pixels whose 8-bit channels differ by more than one between a and b, as
// the pixel tests count them; a size that differs counts every pixel.
int differingPixels(const QImage &a, const QImage &b);
