#pragma once

#include "render/QtGeometry.h"

// The square from -1 to 1 in x and y: under the view's orthographic projection
// it covers every pixel, so the fragment shader runs once per pixel.
class QtGeometrySquare : public QtGeometry
{
    Q_OBJECT

public:
    explicit QtGeometrySquare(QtRainSurface *surface);

protected:
    void build() override;
};
