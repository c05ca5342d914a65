/*
 * Holds the out-of-line definition of the surface interface's virtual destructor.
 */
#include "render/QtRainSurface.h"

QtRainSurface::~QtRainSurface() = default;
