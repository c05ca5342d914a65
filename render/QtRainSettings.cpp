/*
 * Converts the rain's settings to text and back, and colours between floats and 8-bit channels.
 * Writing gathers one text for each stored key into a map. Reading starts from a
 * default-constructed object and sends each key's text through a parser that answers with a value
 * or an empty optional, so a bad text leaves the default in place and only its key is reported.
 * Writers and parsers come in pairs and must change together, or saved values would be refused
 * when read back.
 */
#include "render/QtRainSettings.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

const QString QtRainSettings::displayRateText = QStringLiteral("display");
const QString QtRainSettings::headColorKey = QStringLiteral("HeadColor");
const QString QtRainSettings::tailColorKey = QStringLiteral("TailColor");
const QString QtRainSettings::speedKey = QStringLiteral("Speed");
const QString QtRainSettings::frameRateKey = QStringLiteral("FrameRate");
const QString QtRainSettings::backgroundKey = QStringLiteral("Background");
const QString QtRainSettings::screensKey = QStringLiteral("Screens");
const QString QtRainSettings::showFrameRateKey = QStringLiteral("ShowFrameRate");

namespace {

// Takes the text of key, where there is one, into field; parse gives
// nothing for a text it does not take.
template<typename T, typename Parse>
void take(const QMap<QString, QString> &texts, const QString &key, Parse parse, T *field, QStringList *refused)
{
    // An absent key is not a refusal. A key present with an empty text still reaches its parser:
    // the background takes it, the others refuse it.
    const auto text = texts.constFind(key);
    if (text == texts.cend())
        return;
    const std::optional<T> parsed = parse(*text);
    if (parsed)
        *field = *parsed;
    else
        refused->append(key);
}

} // namespace

QColor QtRainSettings::color(const QVector3D &color)
{
    // Rounds first and clamps after, so values outside 0..1 end at 0 or 255. The default head
    // colour gives 170.85, 255 and 209.1, hence #abffd1.
    const auto channel = [](float value) { return qBound(0, qRound(value * 255.0f), 255); };
    return QColor(channel(color.x()), channel(color.y()), channel(color.z()));
}

QVector3D QtRainSettings::colorFrom(const QColor &color, const QVector3D &defaultColor)
{
    // Opaque: whatever alpha the colour had is not the picture's.
    const QColor rgb = color.toRgb();
    // QColor compares alpha and 16-bit channels, so both sides of the comparison are built from
    // 8-bit integers.
    const QColor opaque(rgb.red(), rgb.green(), rgb.blue());
    // For the head colour, #abffd1 gives back 0.67 here, where the division below would give
    // 171/255, about 0.6706.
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
    // QColor alone would also take names such as "red" and short forms such as "#fff". Unlike $,
    // \z refuses a trailing newline.
    static const QRegularExpression form(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return colorFrom(QColor(text), defaultColor);
}

QString QtRainSettings::speedText(double speed)
{
    // The shortest form that reads back as the same double, so a stored speed compares equal after
    // reading: 1.0 becomes "1".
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
    // Both ends are included: "0.25" and "4" are taken, "4.01" is not.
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
    // The word is the only way to ask for this rate: displayRate is 0, and "0" fails the range
    // check below.
    if (text == displayRateText)
        return displayRate;
    // Three digits at most keep toInt() from overflowing. "040" reads as 40; "9" and "61" pass
    // here but fail the range.
    static const QRegularExpression form(QStringLiteral("\\A\\d{1,3}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const int frameRate = text.toInt();
    if (frameRate < minimumFrameRate || frameRate > maximumFrameRate)
        return std::nullopt;
    return frameRate;
}

QString QtRainSettings::screensText(Screens screens)
{
    switch (screens) {
    case Screens::Across:
        return QStringLiteral("across");
    case Screens::Apart:
        return QStringLiteral("apart");
    case Screens::Same:
        break;
    }
    return QStringLiteral("same");
}

std::optional<QtRainSettings::Screens> QtRainSettings::screensFromText(const QString &text)
{
    // Compares with what screensText() writes, so each spelling stands in one place. A new
    // enumerator must join this list to be readable; case counts, so "Across" is refused.
    for (const Screens screens : { Screens::Same, Screens::Across, Screens::Apart }) {
        if (text == screensText(screens))
            return screens;
    }
    return std::nullopt;
}

QStringList QtRainSettings::keys()
{
    return { headColorKey, tailColorKey, speedKey, frameRateKey, backgroundKey, screensKey };
}

QString QtRainSettings::flagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

QMap<QString, QString> QtRainSettings::texts() const
{
    // QMap sorts by key, so iterating gives Background first, not the order of keys().
    return {
        { headColorKey, colorText(headColor) },
        { tailColorKey, colorText(tailColor) },
        { speedKey, speedText(speed) },
        { frameRateKey, frameRateText(frameRate) },
        { backgroundKey, background },
        { screensKey, screensText(screens) },
    };
}

// Refused keys are appended in the order of the calls below. The list is not cleared first, and
// must not be null when a text is refused.
QtRainSettings QtRainSettings::fromTexts(const QMap<QString, QString> &texts, QStringList *refused)
{
    QtRainSettings settings;
    // take() hands a parser the text alone, so each colour's own default is bound in beforehand.
    const auto color = [](const QVector3D &defaultColor) {
        return [defaultColor](const QString &text) { return colorFromText(text, defaultColor); };
    };
    take(texts, headColorKey, color(defaultHeadColor()), &settings.headColor, refused);
    take(texts, tailColorKey, color(defaultTailColor()), &settings.tailColor, refused);
    take(texts, speedKey, &speedFromText, &settings.speed, refused);
    take(texts, frameRateKey, &frameRateFromText, &settings.frameRate, refused);
    // Any path is taken: whether it holds a picture is found where it is read.
    take(texts, backgroundKey, [](const QString &text) { return std::optional<QString>(text); },
         &settings.background, refused);
    take(texts, screensKey, &screensFromText, &settings.screens, refused);
    return settings;
}

QString QtRainSettings::expectedText(const QString &key)
{
    if (key == headColorKey || key == tailColorKey)
        return QStringLiteral("a colour #rrggbb");
    if (key == speedKey)
        return QStringLiteral("a speed from %1 to %2").arg(speedText(minimumSpeed), speedText(maximumSpeed));
    if (key == frameRateKey)
        return QStringLiteral("a frame rate from %1 to %2 or \"%3\"")
            .arg(minimumFrameRate)
            .arg(maximumFrameRate)
            .arg(displayRateText);
    if (key == screensKey)
        return QStringLiteral("\"same\", \"across\" or \"apart\"");
    // Reached by backgroundKey, and by any key not named above.
    return QStringLiteral("a file name");
}

bool QtRainSettings::operator==(const QtRainSettings &other) const
{
    // Floats are compared exactly, which works after a round trip because colorFrom() restores the
    // defaults bit for bit. A new field must be added here too, or changes to it go unnoticed.
    return headColor == other.headColor && tailColor == other.tailColor && speed == other.speed
            && frameRate == other.frameRate && background == other.background && screens == other.screens;
}
