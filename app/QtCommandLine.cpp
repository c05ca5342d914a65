/*
 * Turns the argument list, program path first, into what main() acts on. question() comes first,
 * where the platform answers such questions; mode() then picks what to open, and for a preview
 * hostWindow() and previewSettings() read the rest. Nothing is kept between calls and no error is
 * reported: what fits no form gives a default, such as the settings dialog or window 0.
 */
#include "app/QtCommandLine.h"

namespace {

// Only the second character counts, after lower-casing: /s, -s, /S, /saver.
bool secondCharacterIs(const QString &argument, QChar letter)
{
    // The length test has to come first: at(1) needs a second character, which "s" or an empty
    // argument lacks.
    return argument.size() > 1 && argument.toLower().at(1) == letter;
}

} // namespace

QtCommandLine::Mode QtCommandLine::mode(const QStringList &arguments)
{
    // The counts include the program path. /s with anything after it, or /p with no window, gives
    // Settings.
    const int count = arguments.size();
    if (count == 2 && secondCharacterIs(arguments.at(1), QLatin1Char('s')))
        return Mode::FullScreen;
    if (count > 2 && secondCharacterIs(arguments.at(1), QLatin1Char('p')))
        return Mode::Preview;
    return Mode::Settings;
}

platform::NativeWindow QtCommandLine::hostWindow(const QStringList &arguments)
{
    if (arguments.size() < 3)
        return 0;
    // toUInt yields 0 for text that is not a number or does not fit 32 bits;
    // the widening is unsigned, so no sign extension can occur.
    return static_cast<platform::NativeWindow>(arguments.at(2).toUInt(nullptr, 10));
}

QVariantMap QtCommandLine::previewSettings(const QStringList &arguments)
{
    QVariantMap settings;
    if (mode(arguments) != Mode::Preview)
        return settings;
    // Settings start after the path, /p and the window. The first = splits, so "Key=a=b" gives Key
    // the value "a=b"; "=b" and "b" are skipped, and a repeated key keeps its last value.
    for (int i = 3; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const int equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0)
            settings.insert(argument.left(equals), argument.mid(equals + 1));
    }
    return settings;
}

QtCommandLine::Question QtCommandLine::question(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return Question::None;
    // Compared whole and in exact case, unlike mode(), to which --help means the settings dialog.
    const QString &argument = arguments.at(1);
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
        return Question::Usage;
    if (argument == QLatin1String("--version"))
        return Question::Version;
    return Question::None;
}

QString QtCommandLine::usage(const QString &program)
{
    return QStringLiteral("Usage: %1 [/s | /p WINDOW | /c]\n"
                          "A digital-rain screensaver.\n"
                          "\n"
                          "  /s           the saver, full-screen on every screen, until a key, a click or\n"
                          "               a sustained move of the mouse\n"
                          "  /p WINDOW    draws inside the X window WINDOW (a decimal id) until it goes\n"
                          "  /c, none     the settings dialog\n"
                          "  -h, --help   prints this text\n"
                          "  --version    prints the version\n"
                          "\n"
                          "Only the second character of the first argument counts, in either case:\n"
                          "-s and /saver are /s.\n"
                          "\n"
                          "Environment: KELVANE_RENDER_SCALE (0.33 to 1) pins the share of each axis\n"
                          "drawn; KELVANE_FRAME_LOG writes a line for every frame shown to stderr.\n"
                          "Exit status: 0; %2 when there is no display to draw on.\n")
        .arg(program)
        .arg(noDisplay);
}
