// kelvane-render: one frame of the rain, rendered off screen into a PNG.

#include "tools/render/QtOffscreenRainWidget.h"
#include "render/QtRainSettings.h"
#include "render/QtScreenPlace.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QTextStream>

namespace {

// Each branch of the #ifdef ends the string with its own semicolon, so text meant for both
// platforms belongs above it. In the example the right-hand screen starts where the left one ends,
// at 640, and 640 + 400 gives the desktop's width of 1040.
const char *const description =
    "Renders one frame of Kelvane's digital rain, WIDTH x HEIGHT pixels at TIME\n"
    "seconds, with the shader sources built into the program, into OUTPUT (a PNG).\n"
    "With --desktop and --screen-at it renders what a screen of WIDTH x HEIGHT at\n"
    "X,Y of that desktop shows when the screens show one flight across them all\n"
    "(Screens=across); the parts of a desktop side by side make its whole picture.\n"
    "For example, the right-hand screen of a 640x360 and a 400x360 one:\n"
    "  kelvane-render --desktop 1040x360 --screen-at 640,0 400 360 52.5 right.png\n"
    "\n"
#ifdef Q_OS_WIN
    "Needs OpenGL 2.0 or later, as a desktop session has it with its graphics\n"
    "driver; nothing is shown on the screen. For example:\n"
    "  kelvane-render.exe 1280 720 52.5 frame.png";
#else
    "Needs an X display with OpenGL (GLX); nothing is shown on it. Without a\n"
    "desktop, run it under Xvfb, for example:\n"
    "  xvfb-run -s '-screen 0 640x480x24 +extension GLX' kelvane-render 1280 720 52.5 frame.png";
#endif

// Zero, negative numbers, text that is no number and numbers too large for an int are all refused.
// The value is written even then, so callers must look at the result first.
bool parsePositive(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value > 0;
}

// Takes exactly two numbers around a lower-case x: "1040x360" passes, while "1040" leaves both
// flags false and "0x360" fails as an empty size.
bool parseSize(const QString &text, QSize *size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okWidth = false;
    bool okHeight = false;
    if (parts.size() == 2)
        *size = QSize(parts.at(0).toInt(&okWidth), parts.at(1).toInt(&okHeight));
    return okWidth && okHeight && !size->isEmpty();
}

// Negative coordinates pass here, since what range is allowed differs between the callers; each
// checks that for itself.
bool parsePoint(const QString &text, QPoint *point)
{
    const QStringList parts = text.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    if (parts.size() == 2)
        *point = QPoint(parts.at(0).toInt(&okX), parts.at(1).toInt(&okY));
    return okX && okY;
}

// Returns the exit status so that a caller can report and leave in one statement. The text goes to
// standard error, which keeps standard output for the pixel values and the requested help.
int usageError(QCommandLineParser &parser, const QString &message)
{
    QTextStream(stderr) << "kelvane-render: " << message << "\n\n" << parser.helpText();
    return 1;
}

} // namespace

// Checks the whole command line before the renderer is made, so a mistake in it costs no OpenGL
// context. The exit status tells a script what happened: 0 for a frame delivered or help shown, 1
// for a wrong command line, 2 when no frame could be rendered, 3 when the PNG could not be
// written.
int main(int argc, char **argv)
{
    // Not the program's application object: the stored settings and the
    // log are the saver's, not this tool's. A failure is told on the
    // standard error.
    QApplication application(argc, argv);

    QCommandLineParser parser;
    // The description is read as Latin-1, so characters outside that set would come out wrong in
    // the help.
    parser.setApplicationDescription(QString::fromLatin1(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("WIDTH"), QStringLiteral("Frame width in pixels."));
    parser.addPositionalArgument(QStringLiteral("HEIGHT"), QStringLiteral("Frame height in pixels."));
    parser.addPositionalArgument(QStringLiteral("TIME"), QStringLiteral("The shader's iTime, in seconds."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("PNG file to write; optional with --pixel."), QStringLiteral("[OUTPUT]"));
    const QCommandLineOption pixelOption(
        QStringLiteral("pixel"),
        QStringLiteral("Print the unclamped colour \"r g b a\" of the pixel at X,Y (from the top-left corner)."),
        QStringLiteral("X,Y"));
    parser.addOption(pixelOption);
    const QCommandLineOption headColorOption(
        QStringLiteral("head-color"), QStringLiteral("The colour of each strip's head glyph, as #rrggbb."),
        QStringLiteral("COLOR"));
    const QCommandLineOption tailColorOption(
        QStringLiteral("tail-color"), QStringLiteral("The colour of the rest of each strip, as #rrggbb."),
        QStringLiteral("COLOR"));
    const QCommandLineOption speedOption(
        QStringLiteral("speed"), QStringLiteral("How fast everything moves, 0.25 to 4: the frame at TIME x SPEED."),
        QStringLiteral("SPEED"));
    const QCommandLineOption backgroundOption(
        QStringLiteral("background"), QStringLiteral("An image drawn dimmed behind the rain."), QStringLiteral("FILE"));
    parser.addOptions({ headColorOption, tailColorOption, speedOption, backgroundOption });
    const QCommandLineOption desktopOption(
        QStringLiteral("desktop"), QStringLiteral("The size of the whole desktop, the union of its screens."),
        QStringLiteral("WxH"));
    const QCommandLineOption screenAtOption(
        QStringLiteral("screen-at"),
        QStringLiteral("Where the screen's top left corner lies on the desktop; 0,0 unless given."),
        QStringLiteral("X,Y"));
    parser.addOptions({ desktopOption, screenAtOption });
    // Not QCommandLineParser::process: on Windows it shows the help in a
    // message box, which a script cannot read and which waits for a click.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser, parser.errorText());
    // Comes before the positional arguments are counted, so that --help works on its own.
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() < 3 || arguments.size() > 4)
        return usageError(parser, QStringLiteral("expected WIDTH HEIGHT TIME [OUTPUT]"));
    int width = 0;
    int height = 0;
    if (!parsePositive(arguments.at(0), &width) || !parsePositive(arguments.at(1), &height))
        return usageError(parser, QStringLiteral("WIDTH and HEIGHT must be positive whole numbers"));
    bool timeOk = false;
    const float time = arguments.at(2).toFloat(&timeOk);
    if (!timeOk)
        return usageError(parser, QStringLiteral("TIME must be a number"));
    QPoint point;
    // The coordinates count from 0, so in a 400 x 360 frame 399,359 is the last pixel and 400,0 is
    // refused. This range check is what allows renderer.pixel() to be called below without another
    // one.
    const bool printPixel = parser.isSet(pixelOption);
    if (printPixel
        && (!parsePoint(parser.value(pixelOption), &point) || point.x() < 0 || point.y() < 0
            || point.x() >= width || point.y() >= height)) {
        return usageError(parser, QStringLiteral("--pixel needs X,Y inside the frame"));
    }
    // The settings' own forms, as stored; unset options keep the defaults
    // exactly, which no #rrggbb gives.
    const QMap<QString, const QCommandLineOption *> settingOptions = {
        { QtRainSettings::headColorKey, &headColorOption },
        { QtRainSettings::tailColorKey, &tailColorOption },
        { QtRainSettings::speedKey, &speedOption },
        { QtRainSettings::backgroundKey, &backgroundOption },
    };
    QMap<QString, QString> texts;
    // One table serves both directions: here from option to stored key, and below from a refused
    // key back to the option's name. A new setting needs its option and its entry here.
    for (auto option = settingOptions.cbegin(); option != settingOptions.cend(); ++option) {
        if (parser.isSet(*option.value()))
            texts.insert(option.key(), parser.value(*option.value()));
    }
    QStringList refused;
    const QtRainSettings settings = QtRainSettings::fromTexts(texts, &refused);
    if (!refused.isEmpty()) {
        // Only the first refused setting is reported. Its key must be one from the table above, as
        // the option found for it is dereferenced.
        const QString key = refused.first();
        // All three texts go into a single arg call, so a percent sign followed by a digit in the
        // user's value is not taken for a place marker.
        return usageError(parser, QStringLiteral("--%1 needs %2, not '%3'")
                                      .arg(settingOptions.value(key)->names().first(), QtRainSettings::expectedText(key),
                                           texts.value(key)));
    }
    // Stays as constructed unless one of the two options is given, which leaves the frame showing
    // the whole picture.
    QtScreenPlace place;
    if (parser.isSet(desktopOption) || parser.isSet(screenAtOption)) {
        QSize desktop;
        QPoint at;
        // --screen-at alone is refused too, because a position means nothing without the desktop's
        // size.
        if (!parser.isSet(desktopOption) || !parseSize(parser.value(desktopOption), &desktop))
            return usageError(parser, QStringLiteral("--desktop needs WxH, the desktop's size"));
        if (parser.isSet(screenAtOption) && !parsePoint(parser.value(screenAtOption), &at))
            return usageError(parser, QStringLiteral("--screen-at needs X,Y"));
        place.desktop = QRect(QPoint(0, 0), desktop);
        place.screen = QRect(at, QSize(width, height));
        // With a desktop of 1040x360, a 400x360 screen at 640,0 just fits; at 641,0 it would stick
        // out by one column and is refused, as is a negative position.
        if (!place.desktop.contains(place.screen))
            return usageError(parser, QStringLiteral("the screen must lie inside the desktop"));
    }
    // value() gives an empty string when the fourth argument is absent, so a missing OUTPUT and an
    // empty one are treated alike.
    const QString output = arguments.value(3);
    if (output.isEmpty() && !printPixel)
        return usageError(parser, QStringLiteral("nothing to do: give OUTPUT or --pixel"));

    QtOffscreenRainWidget renderer;
    renderer.setRainSettings(settings);
    renderer.setDesktopPart(place);
    // The scale is left at its default of 1.0 and no samples are asked for, so the frame is drawn
    // at full size into a plain framebuffer.
    if (!renderer.render(QSize(width, height), time)) {
        QTextStream(stderr) << "kelvane-render: cannot render: no OpenGL context, or the shader did not build\n";
        return 2;
    }
    if (printPixel) {
        const QVector4D colour = renderer.pixel(point.x(), point.y());
        QTextStream out(stdout);
        // Nine significant digits are enough to tell any two float values apart, so the printed
        // colour can be read back exactly.
        out.setRealNumberPrecision(9);
        out << colour.x() << ' ' << colour.y() << ' ' << colour.z() << ' ' << colour.w() << '\n';
    }
    // The pixel has already been printed at this point, so status 3 can follow valid output on
    // standard output.
    if (!output.isEmpty() && !renderer.image().save(output, "PNG")) {
        QTextStream(stderr) << "kelvane-render: cannot write " << output << '\n';
        return 3;
    }
    return 0;
}
