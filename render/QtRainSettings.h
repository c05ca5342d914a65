#pragma once

#include <QObject>
#include <QString>
#include <QVector3D>

// What the user may choose about the picture. Every field's default draws
// the picture the program drew before any of them could be chosen.
class QtRainSettings
{
    Q_GADGET

public:
    // The glyph at the head of each strip and the rest of the strip, as
    // linear 0..1 RGB. Floats, not 8-bit colours: the defaults are not
    // representable in 8 bits and must reach the shader unchanged.
    QVector3D headColor = defaultHeadColor();
    QVector3D tailColor = defaultTailColor();
    // Multiplies the shader's time: the walk, the fall and the glyph changes.
    double speed = 1.0;
    // Frames a second each view asks for at most; displayRate means one
    // frame a refresh.
    int frameRate = defaultFrameRate;
    // An image drawn dimmed behind the rain; empty for black.
    QString background;

    static QVector3D defaultHeadColor() { return QVector3D(0.67f, 1.0f, 0.82f); }
    static QVector3D defaultTailColor() { return QVector3D(0.25f, 0.80f, 0.40f); }

    static constexpr double minimumSpeed = 0.25;
    static constexpr double maximumSpeed = 4.0;
    static constexpr int minimumFrameRate = 10;
    static constexpr int maximumFrameRate = 60;
    static constexpr int displayRate = 0;
    static constexpr int defaultFrameRate = 40;

    bool operator==(const QtRainSettings &other) const;
    bool operator!=(const QtRainSettings &other) const { return !(*this == other); }
};
