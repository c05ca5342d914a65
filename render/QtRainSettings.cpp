#include "render/QtRainSettings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

const QString QtRainSettings::displayRateText = QStringLiteral("display");

QColor QtRainSettings::color(const QVector3D &color)
{
    const auto channel = [](float value) { return qBound(0, qRound(value * 255.0f), 255); };
    return QColor(channel(color.x()), channel(color.y()), channel(color.z()));
}

QVector3D QtRainSettings::colorFrom(const QColor &color, const QVector3D &defaultColor)
{
    // Opaque: whatever alpha the colour had is not the picture's.
    const QColor rgb = color.toRgb();
    const QColor opaque(rgb.red(), rgb.green(), rgb.blue());
    if (opaque == QtRainSettings::color(defaultColor))
        return defaultColor;
    return QVector3D(opaque.red() / 255.0f, opaque.green() / 255.0f, opaque.blue() / 255.0f);
}

QString QtRainSettings::colorText(const QVector3D &color)
{
    return QtRainSettings::color(color).name(QColor::HexRgb);
}

std::optional<QVector3D> QtRainSettings::colorFromText(const QString &text, const QVector3D &defaultColor)
{
    static const QRegularExpression form(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return colorFrom(QColor(text), defaultColor);
}

QString QtRainSettings::speedText(double speed)
{
    return QLocale::c().toString(speed, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> QtRainSettings::speedFromText(const QString &text)
{
    // Digits and one full stop only: no sign, exponent, blank, "nan" or "inf".
    static const QRegularExpression form(QStringLiteral("\\A(\\d+\\.?\\d*|\\.\\d+)\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double speed = QLocale::c().toDouble(text, &ok);
    if (!ok || speed < minimumSpeed || speed > maximumSpeed)
        return std::nullopt;
    return speed;
}

QString QtRainSettings::frameRateText(int frameRate)
{
    return frameRate == displayRate ? displayRateText : QString::number(frameRate);
}

std::optional<int> QtRainSettings::frameRateFromText(const QString &text)
{
    if (text == displayRateText)
        return displayRate;
    static const QRegularExpression form(QStringLiteral("\\A\\d{1,3}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const int frameRate = text.toInt();
    if (frameRate < minimumFrameRate || frameRate > maximumFrameRate)
        return std::nullopt;
    return frameRate;
}

bool QtRainSettings::operator==(const QtRainSettings &other) const
{
    return headColor == other.headColor && tailColor == other.tailColor && speed == other.speed
            && frameRate == other.frameRate && background == other.background;
}
