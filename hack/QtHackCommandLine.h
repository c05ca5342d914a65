#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The command line of the adapter that screensaver daemons on X11 start as a
// "hack": which window to draw into, by option or by environment, the
// picture's settings, or a request for its usage.
class QtHackCommandLine
{
    Q_GADGET

public:
    enum class Target { Window, Root, Help, Error };
    Q_ENUM(Target)

    struct Result {
        Target target;
        quint32 window;   // for Target::Window
        QString error;    // one line, for Target::Error
        // The picture's settings as "Key=value" in the settings store's
        // keys and forms, for the program that draws: every one, those not
        // given at their defaults, never what the program has stored.
        QStringList picture;
    };

    // arguments with the program path first; environmentWindow is the value
    // of XSCREENSAVER_WINDOW, null when the variable is not set.
    static Result parse(const QStringList &arguments, const QString &environmentWindow);
    // A window id in decimal or with a 0x prefix in hexadecimal; false for
    // anything else, for 0 and for ids beyond 32 bits.
    static bool parseWindowId(const QString &text, quint32 *window);
    // Frames a second for XScreenSaver's --delay between frames, in
    // microseconds: 0 is as fast as the display, others are held to 10..60.
    static int frameRateForDelay(qint64 microseconds);
    // What --help prints: the options honoured and ignored, that the
    // setting of the program that draws does not apply, and where its log is
    // kept.
    static QString usage(const QString &settingsLocation, const QString &logLocation);
};
