#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <optional>

// What the user may choose about the picture. Every field's default draws
// the picture the program drew before any of them could be chosen.
// The one place of their rules: the keys they are stored and passed under,
// their text forms and what each takes, for the settings store, the daemons'
// adapter and the off-screen renderer alike.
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

    // How the screens of one desktop share the flight: each shows all of it
    // (Same), each its own part of one view as through the windows of one
    // cockpit (Across), or each from its own stretch of the path (Apart).
    enum class Screens { Same, Across, Apart };
    Screens screens = Screens::Same;

    static QVector3D defaultHeadColor() { return QVector3D(0.67f, 1.0f, 0.82f); }
    static QVector3D defaultTailColor() { return QVector3D(0.25f, 0.80f, 0.40f); }

    static constexpr double minimumSpeed = 0.25;
    static constexpr double maximumSpeed = 4.0;
    static constexpr int minimumFrameRate = 10;
    static constexpr int maximumFrameRate = 60;
    static constexpr int displayRate = 0;
    static constexpr int defaultFrameRate = 40;

    // Colours as the user picks them, in 8 bits a channel. An 8-bit colour
    // that is the default's own rounding gives the default exactly, so that
    // a default that went through a store or a colour dialog still draws
    // the picture the program always drew.
    static QColor color(const QVector3D &color);
    static QVector3D colorFrom(const QColor &color, const QVector3D &defaultColor);

    // The settings as text, for the settings store and the command lines.
    // Reading is strict: anything but the exact form and range gives nothing.
    // A colour is "#rrggbb".
    static QString colorText(const QVector3D &color);
    static std::optional<QVector3D> colorFromText(const QString &text, const QVector3D &defaultColor);
    // A speed is a decimal number with a full stop, from minimumSpeed to
    // maximumSpeed.
    static QString speedText(double speed);
    static std::optional<double> speedFromText(const QString &text);
    // A frame rate is a whole number from minimumFrameRate to
    // maximumFrameRate, or displayRateText for displayRate.
    static QString frameRateText(int frameRate);
    static std::optional<int> frameRateFromText(const QString &text);
    static const QString displayRateText;
    // How the screens share the flight: "same", "across" or "apart".
    static QString screensText(Screens screens);
    static std::optional<Screens> screensFromText(const QString &text);

    // The keys of the settings store and of the preview's command line.
    static const QString headColorKey;
    static const QString tailColorKey;
    static const QString speedKey;
    static const QString frameRateKey;
    static const QString backgroundKey;
    static const QString screensKey;
    // Every key above, in this order.
    static QStringList keys();
    // Whether the frames a second are written in a corner: passed on the
    // preview's command line by the daemons' adapter alone (its --fps),
    // never stored; flagText(true) turns it on.
    static const QString showFrameRateKey;
    static QString flagText(bool flag);

    // The settings as text, by key.
    QMap<QString, QString> texts() const;
    // The settings that texts give by key, in the forms above. A key that
    // is not there keeps its default; so does one whose text is not taken,
    // and its key is added to refused. Other keys are passed over.
    static QtRainSettings fromTexts(const QMap<QString, QString> &texts, QStringList *refused);
    // What a value of key must be, for a message ("a colour #rrggbb").
    static QString expectedText(const QString &key);

    bool operator==(const QtRainSettings &other) const;
    bool operator!=(const QtRainSettings &other) const { return !(*this == other); }
};
