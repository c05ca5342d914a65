/*
 * Turns the adapter's arguments and the daemon's window variable into one Result: a window, the
 * root, a request for help or a one-line error. parse walks the arguments once, overwriting a full
 * set of default picture settings as options come, and chooses the window only after the walk, so
 * a bad option is reported before a missing window. pictureSetting leaves the judging of values to
 * QtRainSettings, so the command line accepts what the settings themselves accept. The lists of
 * ignored options serve both parse and usage, which keeps the help text in step with what is
 * skipped.
 */
#include "hack/QtHackCommandLine.h"

#include "render/QtRainSettings.h"

#include <QMap>
#include <QtMath>

namespace {

using Result = QtHackCommandLine::Result;
using Target = QtHackCommandLine::Target;

// Options every hack is given by daemons and launchers, which mean nothing
// here: the picture has no colour map or visual to choose.
const QStringList ignoredFlags = { "install", "noinstall", "mono", "pair" };
// parse has to step over the value of these as well, or it would meet it next as an unexpected
// argument.
const QStringList ignoredOptionsWithValue = { "visual" };
// The picture's options, each with a value, and the setting each gives.
// --delay is XScreenSaver's own form, microseconds between frames; the
// others take the settings' own forms.
// Made on first use: the keys are statics of another file.
const QMap<QString, QString> &pictureOptions()
{
    static const QMap<QString, QString> options = {
        { "head-color", QtRainSettings::headColorKey }, { "tail-color", QtRainSettings::tailColorKey },
        { "speed", QtRainSettings::speedKey },          { "delay", QtRainSettings::frameRateKey },
        { "background", QtRainSettings::backgroundKey }, { "screens", QtRainSettings::screensKey },
    };
    return options;
}

Result error(const QString &message)
{
    return { Target::Error, 0, message, {} };
}

// The setting's text that an option's value gives; empty and a line in
// problem for a value the option does not take.
QString pictureSetting(const QString &name, const QString &value, QString *problem)
{
    // The name must be one that pictureOptions holds, which parse checks first; any other would
    // give an empty key here.
    const QString key = pictureOptions().value(name);
    QString text = value;
    if (name == QLatin1String("delay")) {
        bool ok = false;
        const qint64 microseconds = value.toLongLong(&ok);
        if (!ok || microseconds < 0) {
            *problem = QStringLiteral("--delay needs microseconds between frames, 0 or more, not '%1'").arg(value);
            return QString();
        }
        // The delay is turned into a frame rate before the common check below: 25000 microseconds
        // become 40 frames a second, and the text for 40 is what gets judged and kept.
        text = QtRainSettings::frameRateText(QtHackCommandLine::frameRateForDelay(microseconds));
    }
    QStringList refused;
    // A settings object is built from this one text alone, just to learn whether the value is
    // refused. On success the text is read back from that object, so the picture carries the
    // settings' own form of the value and not the one typed.
    const QtRainSettings taken = QtRainSettings::fromTexts({ { key, text } }, &refused);
    if (!refused.isEmpty()) {
        *problem = QStringLiteral("--%1 needs %2, not '%3'").arg(name, QtRainSettings::expectedText(key), value);
        return QString();
    }
    return taken.texts().value(key);
}

Result windowFrom(const QString &text, const QString &origin)
{
    quint32 window = 0;
    if (!QtHackCommandLine::parseWindowId(text, &window))
        return error(QStringLiteral("invalid window id '%1' in %2").arg(text, origin));
    return { Target::Window, window, QString(), {} };
}

// "-name", "--name" and "--name=value" all name the same option.
QString optionName(const QString &argument, QString *inlineValue)
{
    // Cuts at the first equals sign only, so "--background=a=b.png" gives the name "background"
    // and the value "a=b.png". Without an equals sign inlineValue is left untouched.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const int equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        *inlineValue = name.mid(equals + 1);
        name.truncate(equals);
    }
    return name;
}

} // namespace

int QtHackCommandLine::frameRateForDelay(qint64 microseconds)
{
    // Zero has to be caught before the division. A negative delay would end here too, though
    // pictureSetting has already refused it.
    if (microseconds <= 0)
        return QtRainSettings::displayRate;
    const double perSecond = 1e6 / double(microseconds);
    // 30000 microseconds give 33.3 and so 33 frames. The shortest delay, 1 microsecond, gives
    // 1000000, which still fits an int, so rounding before bounding cannot overflow.
    return qBound(QtRainSettings::minimumFrameRate, qRound(perSecond), QtRainSettings::maximumFrameRate);
}

bool QtHackCommandLine::parseWindowId(const QString &text, quint32 *window)
{
    const bool hexadecimal = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hexadecimal ? text.mid(2) : text;
    // A bare "0x" has no digits left and is refused like an empty text.
    if (digits.isEmpty())
        return false;
    // toULongLong alone would also take blanks and signs.
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        const bool decimalDigit = u >= '0' && u <= '9';
        const bool hexLetter = (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!(decimalDigit || (hexadecimal && hexLetter)))
            return false;
    }
    bool ok = false;
    // The base is passed outright, so a leading zero does not mean octal: "010" is ten. Numbers
    // beyond 64 bits clear ok, while 0x100000000 converts well and is caught by the 32-bit limit.
    // The caller's window is written only on success.
    const qulonglong value = digits.toULongLong(&ok, hexadecimal ? 16 : 10);
    if (!ok || value == 0 || value > 0xffffffffull)
        return false;
    *window = quint32(value);
    return true;
}

QtHackCommandLine::Result QtHackCommandLine::parse(const QStringList &arguments,
                                                   const QString &environmentWindow)
{
    bool root = false;
    QString windowText;
    bool windowGiven = false;
    // Every setting not given keeps its default, not what the program
    // that draws has stored.
    QMap<QString, QString> picture = QtRainSettings().texts();
    bool showFrameRate = false;

    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" is refused here as well, since it names no option.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
            return error(QStringLiteral("unexpected argument '%1'").arg(argument));
        QString value;
        // Asked of the argument and not of value, because "--speed=" does give a value, an empty
        // one, and must not take the next argument instead.
        const bool hasInlineValue = argument.contains(QLatin1Char('='));
        const QString name = optionName(argument, &value);
        if ((name == QLatin1String("help") || name == QLatin1String("h")) && !hasInlineValue) {
            // Help ends the walk at once: mistakes after it go unseen, while one before it has
            // already been returned as an error.
            return { Target::Help, 0, QString(), {} };
        } else if (name == QLatin1String("root") && !hasInlineValue) {
            // Flags take no value: "--root=1" fails this test and the later ones and ends as an
            // unknown option.
            root = true;
        } else if (name == QLatin1String("window-id")) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size())
                    return error(QStringLiteral("%1 needs a window id").arg(argument));
                value = arguments.at(++i);
            }
            // Only kept here and checked after the walk, so of several window ids the last counts
            // and an earlier malformed one does no harm.
            windowText = value;
            windowGiven = true;
        } else if (pictureOptions().contains(name)) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size())
                    return error(QStringLiteral("%1 needs a value").arg(argument));
                // The next argument is taken whatever it looks like: in "--speed -root" the text
                // "-root" is the speed's value, and is then judged as one.
                value = arguments.at(++i);
            }
            QString problem;
            const QString setting = pictureSetting(name, value, &problem);
            if (!problem.isEmpty())
                return error(problem);
            // The last of an option given twice counts, as daemons expect.
            picture.insert(pictureOptions().value(name), setting);
        } else if ((name == QLatin1String("fps") || name == QLatin1String("no-fps")) && !hasInlineValue) {
            showFrameRate = name == QLatin1String("fps");
        } else if (ignoredFlags.contains(name) && !hasInlineValue) {
            continue;
        } else if (ignoredOptionsWithValue.contains(name)) {
            // i moves on only when the value is not inline, as the right side of && is not
            // evaluated otherwise.
            if (!hasInlineValue && ++i >= arguments.size())
                return error(QStringLiteral("%1 needs a value").arg(argument));
        } else {
            return error(QStringLiteral("unknown option '%1'").arg(argument));
        }
    }

    // Written in the order of QtRainSettings::keys(), whatever the order of the options.
    QStringList settings;
    for (const QString &key : QtRainSettings::keys())
        settings << key + QLatin1Char('=') + picture.value(key);
    if (showFrameRate)
        settings << QtRainSettings::showFrameRateKey + QLatin1Char('=') + QtRainSettings::flagText(true);
    Result result;
    // An explicit id beats the environment, and the environment beats --root. The test for null,
    // not empty, means that a variable set to nothing is reported as an invalid id instead of
    // being passed over.
    if (windowGiven)
        result = windowFrom(windowText, QStringLiteral("--window-id"));
    // Daemons name their window in the environment and pass -root.
    else if (!environmentWindow.isNull())
        result = windowFrom(environmentWindow, QStringLiteral("XSCREENSAVER_WINDOW"));
    else if (root)
        result = { Target::Root, 0, QString(), {} };
    else
        return error(QStringLiteral("no window to draw into: give --window-id ID or --root, "
                                    "or set XSCREENSAVER_WINDOW"));
    // windowFrom may have failed just above; an error then goes back without a picture.
    if (result.target != Target::Error)
        result.picture = settings;
    return result;
}

QString QtHackCommandLine::usage(const QString &settingsLocation, const QString &logLocation)
{
    QStringList ignored;
    for (const QString &flag : ignoredFlags)
        ignored << QLatin1Char('-') + flag;
    for (const QString &option : ignoredOptionsWithValue)
        ignored << QStringLiteral("-%1 VALUE").arg(option);
    // The arg calls below must keep the order of the numbers: the first fills %1 and %2, the next
    // two %3 and %4, the last %5 to %7. The last passes its three texts in one call, so a percent
    // sign with a digit inside a path is not taken for a placeholder.
    return QStringLiteral(
               "Usage: kelvane-hack [--root] [--window-id ID] [picture options]\n"
               "\n"
               "Draws Kelvane's digital rain into the window of an X11 screensaver daemon\n"
               "and ends when that window is destroyed or on SIGTERM.\n"
               "\n"
               "  --root               draw into the window that XSCREENSAVER_WINDOW names, or\n"
               "                       on the desktop below every other window without it\n"
               "  --window-id ID       draw into the window ID, decimal or 0x hexadecimal\n"
               "  --help               print this text and exit\n"
               "\n"
               "The picture (each as Kelvane draws it when not given, whatever kelvane has\n"
               "stored; colours, speed and file in the forms of kelvane's settings):\n"
               "  --head-color COLOR   the glyph heading each strip, as #rrggbb (pale green)\n"
               "  --tail-color COLOR   the rest of each strip, as #rrggbb (green)\n"
               "  --speed FACTOR       how fast everything moves, %1 to %2 (1)\n"
               "  --delay MICROSECONDS between frames: 0 is one frame a refresh of the display,\n"
               "                       others give %3 to %4 frames a second (25000: 40)\n"
               "  --fps, --no-fps      draw the frames a second in a corner, or not (not)\n"
               "  --background FILE    an image drawn dimmed behind the rain (none: black)\n"
               "  --screens same|across|apart\n"
               "                       how several monitors share the flight: each shows all\n"
               "                       of it (same); one flight seen through them all, each\n"
               "                       showing its own part of it (across); or each shows it\n"
               "                       from its own stretch of the path (apart); each adapter\n"
               "                       finds where its window lies from the X server\n"
               "\n"
               "--delay and --fps are XScreenSaver's own forms: kelvane keeps a frame rate,\n"
               "not a delay, and shows the frames a second only here.\n"
               "Options may start with - or --, and take their value after a blank or an =.\n"
               "Accepted and ignored, as daemons pass them:\n"
               "  %5\n"
               "\n"
               "The settings kelvane keeps in %6\n"
               "do not apply here: the daemon passes its own. Manual close is for kelvane's\n"
               "own full-screen saver only; the daemon decides when this one ends.\n"
               "Log of a picture that could not be drawn: %7\n")
        .arg(QtRainSettings::speedText(QtRainSettings::minimumSpeed), QtRainSettings::speedText(QtRainSettings::maximumSpeed))
        .arg(QtRainSettings::minimumFrameRate)
        .arg(QtRainSettings::maximumFrameRate)
        .arg(ignored.join(QStringLiteral(", ")), settingsLocation, logLocation);
}
