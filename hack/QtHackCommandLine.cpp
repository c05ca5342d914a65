#include "hack/QtHackCommandLine.h"

namespace {

using Result = QtHackCommandLine::Result;
using Target = QtHackCommandLine::Target;

// Options every hack is given by daemons and launchers, which mean nothing
// here: the picture has no frame counter, colour map or visual to choose.
const QStringList ignoredFlags = { "fps", "no-fps", "install", "noinstall", "mono", "pair" };
const QStringList ignoredOptionsWithValue = { "visual", "delay" };

Result error(const QString &message)
{
    return { Target::Error, 0, message };
}

Result windowFrom(const QString &text, const QString &origin)
{
    quint32 window = 0;
    if (!QtHackCommandLine::parseWindowId(text, &window))
        return error(QStringLiteral("invalid window id '%1' in %2").arg(text, origin));
    return { Target::Window, window, QString() };
}

// "-name", "--name" and "--name=value" all name the same option.
QString optionName(const QString &argument, QString *inlineValue)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const int equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        *inlineValue = name.mid(equals + 1);
        name.truncate(equals);
    }
    return name;
}

} // namespace

bool QtHackCommandLine::parseWindowId(const QString &text, quint32 *window)
{
    const bool hexadecimal = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hexadecimal ? text.mid(2) : text;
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

    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2)
            return error(QStringLiteral("unexpected argument '%1'").arg(argument));
        QString value;
        const bool hasInlineValue = argument.contains(QLatin1Char('='));
        const QString name = optionName(argument, &value);
        if ((name == QLatin1String("help") || name == QLatin1String("h")) && !hasInlineValue) {
            return { Target::Help, 0, QString() };
        } else if (name == QLatin1String("root") && !hasInlineValue) {
            root = true;
        } else if (name == QLatin1String("window-id")) {
            if (!hasInlineValue) {
                if (i + 1 >= arguments.size())
                    return error(QStringLiteral("%1 needs a window id").arg(argument));
                value = arguments.at(++i);
            }
            windowText = value;
            windowGiven = true;
        } else if (ignoredFlags.contains(name) && !hasInlineValue) {
            continue;
        } else if (ignoredOptionsWithValue.contains(name)) {
            if (!hasInlineValue && ++i >= arguments.size())
                return error(QStringLiteral("%1 needs a value").arg(argument));
        } else {
            return error(QStringLiteral("unknown option '%1'").arg(argument));
        }
    }

    if (windowGiven)
        return windowFrom(windowText, QStringLiteral("--window-id"));
    // Daemons name their window in the environment and pass -root.
    if (!environmentWindow.isNull())
        return windowFrom(environmentWindow, QStringLiteral("XSCREENSAVER_WINDOW"));
    if (root)
        return { Target::Root, 0, QString() };
    return error(QStringLiteral("no window to draw into: give --window-id ID or --root, "
                                "or set XSCREENSAVER_WINDOW"));
}

QString QtHackCommandLine::usage(const QString &settingsLocation, const QString &logLocation)
{
    QStringList ignored;
    for (const QString &flag : ignoredFlags)
        ignored << QLatin1Char('-') + flag;
    for (const QString &option : ignoredOptionsWithValue)
        ignored << QStringLiteral("-%1 VALUE").arg(option);
    return QStringLiteral(
               "Usage: kelvane-hack [--root] [--window-id ID]\n"
               "\n"
               "Draws Kelvane's digital rain into the window of an X11 screensaver daemon\n"
               "and ends when that window is destroyed or on SIGTERM.\n"
               "\n"
               "  --root          draw into the window that XSCREENSAVER_WINDOW names, or\n"
               "                  on the desktop below every other window when it is not set\n"
               "  --window-id ID  draw into the window ID, decimal or 0x hexadecimal\n"
               "  --help          print this text and exit\n"
               "\n"
               "Options may start with - or --. Accepted and ignored, as daemons pass them:\n"
               "  %1\n"
               "\n"
               "No setting applies here. The one setting of kelvane, manual close, is for\n"
               "its own full-screen saver only; the daemon decides when this one ends.\n"
               "kelvane keeps it in %2\n"
               "Log of a shader that could not be built: %3\n")
        .arg(ignored.join(QStringLiteral(", ")), settingsLocation, logLocation);
}
