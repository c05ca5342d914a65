#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The command line of the adapter that screensaver daemons on X11 start as a
// "hack": which window to draw into, by option or by environment, or a
// request for its usage.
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
    };

    // arguments with the program path first; environmentWindow is the value
    // of XSCREENSAVER_WINDOW, null when the variable is not set.
    static Result parse(const QStringList &arguments, const QString &environmentWindow);
    // A window id in decimal or with a 0x prefix in hexadecimal; false for
    // anything else, for 0 and for ids beyond 32 bits.
    static bool parseWindowId(const QString &text, quint32 *window);
    // What --help prints: the options honoured and ignored, that the
    // setting of the program that draws does not apply, and where its log is
    // kept.
    static QString usage(const QString &settingsLocation, const QString &logLocation);
};
