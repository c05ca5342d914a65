#include "app/QtCommandLine.h"

namespace {

// Only the second character counts, after lower-casing: /s, -s, /S, /saver.
bool secondCharacterIs(const QString &argument, QChar letter)
{
    return argument.size() > 1 && argument.toLower().at(1) == letter;
}

} // namespace

QtCommandLine::Mode QtCommandLine::mode(const QStringList &arguments)
{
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
    for (int i = 3; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const int equals = argument.indexOf(QLatin1Char('='));
        if (equals > 0)
            settings.insert(argument.left(equals), argument.mid(equals + 1));
    }
    return settings;
}
