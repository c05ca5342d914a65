#include "render/QtRainSettings.h"

bool QtRainSettings::operator==(const QtRainSettings &other) const
{
    return headColor == other.headColor && tailColor == other.tailColor && speed == other.speed
            && frameRate == other.frameRate && background == other.background;
}
