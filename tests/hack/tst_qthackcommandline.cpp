/*
 * Pins down how the hack's command line is read: which target the arguments and an environment
 * text select, what is refused, and which Key=value settings go on to the program that draws. The
 * data slots hold tables of cases, and the matching test slots run each row through the parser,
 * passing the environment in as text so that the caller's own variables play no part. Two checks
 * join the parser to its neighbours: options named in the usage text are parsed again, and the
 * parsed settings are read back through QtRainSettings.
 */
#include "hack/QtHackCommandLine.h"
#include "render/QtRainSettings.h"

#include <QtTest>

using Target = QtHackCommandLine::Target;

// QtTest pairs a test slot with the slot of the same name plus _data, which fills the table, and
// runs the test once per row. Rename both of a pair together, or the test loses its rows.
class tst_QtHackCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void usageListsWhatTheParserTakes();
    void pictureOptions_data();
    void pictureOptions();
    void frameRateForDelay_data();
    void frameRateForDelay();
};

void tst_QtHackCommandLine::parse_data()
{
    // The columns must match, in order and type, what the row helper streams below and what
    // parse() fetches. The window is a quint32 because an id may use all 32 bits.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<Target>("target");
    QTest::addColumn<quint32>("window");

    // A null text means the variable is not set. Then -root selects the root window, while a
    // variable holding an id turns the same -root into that window.
    const QString unset;
    const auto row = [](const char *name, const QStringList &tail, const QString &environment,
                        Target target, quint32 window) {
        // The program's name comes first, as in the argument list of a process, so the rows list
        // only what follows it.
        QTest::newRow(name) << (QStringList{ QStringLiteral("kelvane-hack") } + tail) << environment
                            << target << window;
    };
    row("--window-id hex", { "--window-id", "0x2a00007" }, unset, Target::Window, 0x2a00007);
    row("-window-id hex upper", { "-window-id", "0X2A00007" }, unset, Target::Window, 0x2a00007);
    // The same id as in the two rows before, since 2 * 16777216 + 10 * 1048576 + 7 = 44040199.
    row("--window-id decimal", { "--window-id", "44040199" }, unset, Target::Window, 44040199);
    row("--window-id=", { "--window-id=0x10" }, unset, Target::Window, 0x10);
    row("environment", {}, "0x400001", Target::Window, 0x400001);
    // 4194305 is 0x400001, so the environment may give its id in decimal too, and it wins over
    // -root.
    row("-root with environment", { "-root" }, "4194305", Target::Window, 4194305);
    row("option beats environment", { "--window-id", "7" }, "0x400001", Target::Window, 7);
    row("--root", { "--root" }, unset, Target::Root, 0);
    row("-root with ignored options", { "-root", "-install", "-visual", "default" },
        unset, Target::Root, 0);
    // The top of the 32-bit range. The row "id too large" is one more, and has to be refused
    // rather than cut down to its low 32 bits, which are 0.
    row("largest id", { "--window-id", "0xffffffff" }, unset, Target::Window, 0xffffffffu);

    // Without an option and a variable there is no fallback to the root window: drawing there has
    // to be asked for.
    row("nothing", {}, unset, Target::Error, 0);
    row("id missing", { "--window-id" }, unset, Target::Error, 0);
    row("id zero", { "--window-id", "0" }, unset, Target::Error, 0);
    row("id text", { "--window-id", "abc" }, unset, Target::Error, 0);
    row("id bare 0x", { "--window-id", "0x" }, unset, Target::Error, 0);
    row("id too large", { "--window-id", "0x100000000" }, unset, Target::Error, 0);
    row("id negative", { "--window-id", "-5" }, unset, Target::Error, 0);
    // A plain string-to-number conversion skips leading blanks and takes a plus sign, so this row
    // and the next need a check of the characters as well.
    row("id signed", { "--window-id", "+5" }, unset, Target::Error, 0);
    row("id padded", { "--window-id", " 5" }, unset, Target::Error, 0);
    // Hex needs its 0x. If bare digits could be hex as well, an id such as 10 might mean 10 or 16.
    row("id hex letters without 0x", { "--window-id", "2a" }, unset, Target::Error, 0);
    row("environment empty", { "-root" }, "", Target::Error, 0);
    row("environment junk", {}, "window", Target::Error, 0);
    // From here a valid -root is followed by something bad: a target already found does not excuse
    // the rest of the line.
    row("unknown option", { "-root", "-colour", "red" }, unset, Target::Error, 0);
    row("stray argument", { "-root", "now" }, unset, Target::Error, 0);
    // The value of an ignored option is dropped, but it still has to be there.
    row("visual without value", { "-root", "-visual" }, unset, Target::Error, 0);
    row("speed without value", { "-root", "--speed" }, unset, Target::Error, 0);
    // Speeds outside 0.25 to 4 are errors and are not moved to the nearest limit. Both limits are
    // accepted in pictureOptions_data().
    row("speed too slow", { "-root", "--speed", "0.1" }, unset, Target::Error, 0);
    row("speed too fast", { "-root", "--speed=5" }, unset, Target::Error, 0);
    row("speed not a number", { "-root", "--speed", "fast" }, unset, Target::Error, 0);
    row("colour not a colour", { "-root", "--tail-color", "#ff00" }, unset, Target::Error, 0);
    row("colour empty", { "-root", "--head-color=" }, unset, Target::Error, 0);
    // #rrggbb only, as the store takes it: no alpha, no names, no short form.
    row("colour with alpha", { "-root", "--head-color", "#ff000080" }, unset, Target::Error, 0);
    row("colour by name", { "-root", "--tail-color", "red" }, unset, Target::Error, 0);
    row("colour short", { "-root", "--tail-color", "#f00" }, unset, Target::Error, 0);
    row("colour padded", { "-root", "--tail-color", " #ff0000" }, unset, Target::Error, 0);
    // 1e0 is 1 and so within the range. It is the way of writing it that is refused, as with the
    // plus sign in the next row.
    row("speed with an exponent", { "-root", "--speed", "1e0" }, unset, Target::Error, 0);
    row("speed signed", { "-root", "--speed", "+2" }, unset, Target::Error, 0);
    row("delay negative", { "-root", "--delay", "-1" }, unset, Target::Error, 0);
    row("delay not a number", { "-root", "-delay", "soon" }, unset, Target::Error, 0);
    row("screens unknown", { "-root", "--screens", "both" }, unset, Target::Error, 0);
    // --fps and --no-fps are switches, and a value after "=" is an error even where it looks like
    // "on".
    row("fps with a value", { "-root", "--fps=1" }, unset, Target::Error, 0);

    row("--help", { "--help" }, unset, Target::Help, 0);
    row("-h after other options", { "-root", "-fps", "-h" }, unset, Target::Help, 0);
    // Help wins over the bad id behind it and over an unusable environment, so a user who asks for
    // it gets it.
    row("-help before a bad id", { "-help", "--window-id", "abc" }, "junk", Target::Help, 0);
    row("--help with a value", { "--help=all" }, unset, Target::Error, 0);
}

void tst_QtHackCommandLine::parse()
{
    // QFETCH looks a column up by name and type while the test runs, so a mismatch with
    // parse_data() shows up only then, not when compiling.
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(Target, target);
    QFETCH(quint32, window);

    const QtHackCommandLine::Result result = QtHackCommandLine::parse(arguments, environment);
    QCOMPARE(result.target, target);
    // The id is compared for Target::Window alone. The 0 in the other rows is a filler and makes
    // no promise about result.window.
    if (target == Target::Window)
        QCOMPARE(result.window, window);
    // An error is one line a user can act on; a success carries none.
    QCOMPARE(result.error.isEmpty(), target != Target::Error);
    QVERIFY(!result.error.contains(QLatin1Char('\n')));
}

// Holds the usage text and the parser together. The ignored options are read out of the text
// itself, so a new one is tested without a change here. A new described option has to be added by
// hand, both to the long command line and to the list of option texts below.
void tst_QtHackCommandLine::usageListsWhatTheParserTakes()
{
    const QString settings = QStringLiteral("/home/someone/.config/kelvane.conf");
    // With its label of 42 characters this path of 38 fills a line of exactly 80, the limit
    // checked below. A longer example path would fail that check.
    const QString log = QStringLiteral("/home/someone/.local/state/kelvane.log");
    const QString usage = QtHackCommandLine::usage(settings, log);
    const QStringList lines = usage.split(QLatin1Char('\n'));
    QVERIFY(lines.first().startsWith(QLatin1String("Usage: kelvane-hack ")));
    // The preview that draws reads no setting; the usage must not promise one.
    QVERIFY(!usage.contains(QLatin1String("Settings:")));
    QVERIFY(lines.contains(QStringLiteral("The settings kelvane keeps in %1").arg(settings)));
    QVERIFY(lines.contains(QLatin1String("do not apply here: the daemon passes its own. Manual close is for kelvane's")));
    QVERIFY(lines.contains(QStringLiteral("Log of a picture that could not be drawn: %1").arg(log)));
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(line));

    // The environment is null here, so the options alone decide the target.
    const auto parsesAs = [](const QStringList &options) {
        return QtHackCommandLine::parse(QStringList{ QStringLiteral("kelvane-hack") } + options, QString()).target;
    };
    // The options described, as the text gives them.
    QCOMPARE(parsesAs({ "--root" }), Target::Root);
    QCOMPARE(parsesAs({ "--window-id", "0x2a" }), Target::Window);
    QCOMPARE(parsesAs({ "--help" }), Target::Help);
    QCOMPARE(parsesAs({ "--root", "--head-color", "#ff0000", "--tail-color", "#00ff00", "--speed", "2", "--delay",
                        "10000", "--fps", "--no-fps", "--background", "/tmp/a.png", "--screens", "across" }),
             Target::Root);
    // Each text must open exactly one line, after two blanks and before a blank or the line's end,
    // so an option described twice fails like one left out. The escaping keeps the bars in
    // same|across|apart from being read as alternatives.
    for (const char *option : { "--root", "--window-id ID", "--help", "--head-color COLOR", "--tail-color COLOR",
                                "--speed FACTOR", "--delay MICROSECONDS", "--fps, --no-fps", "--background FILE",
                                "--screens same|across|apart" })
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^  %1( |$)").arg(QRegularExpression::escape(QLatin1String(option))))).size() == 1,
                 qPrintable(option));
    // Each way the screens may share the flight is said in words, and taken.
    for (const char *screens : { "same", "across", "apart" }) {
        QVERIFY2(usage.contains(QStringLiteral("(%1)").arg(QLatin1String(screens))), screens);
        QCOMPARE(parsesAs({ "--root", "--screens", screens }), Target::Root);
    }
    // Every option listed as ignored, with VALUE standing for its value, is
    // taken and changes nothing.
    const int ignoredLine = lines.indexOf(QRegularExpression(QStringLiteral(".*Accepted and ignored.*"))) + 1;
    // indexOf() gives -1 when the heading is missing, which the + 1 turns into 0. Any other value
    // is the line after the heading, where the list stands.
    QVERIFY(ignoredLine > 0);
    // The whole list has to stay on one line, parted by a comma and a blank. An entry of the form
    // "-name VALUE" is split at its blank into two arguments.
    const QStringList ignored = lines.at(ignoredLine).trimmed().split(QStringLiteral(", "));
    for (const QString &option : ignored)
        QVERIFY2(parsesAs(QStringList{ QStringLiteral("--root") } + option.split(QLatin1Char(' '))) == Target::Root,
                 qPrintable(option));
}

namespace {

// Every setting, as the adapter passes them: the defaults, with given in
// their places and anything else given after them.
QStringList withDefaults(const QStringList &given)
{
    // The order counts, because the lists are compared position by position. A given setting takes
    // the place of its default, and a key without a default, such as ShowFrameRate, goes to the
    // end.
    QStringList picture = { "HeadColor=#abffd1", "TailColor=#40cc66", "Speed=1", "FrameRate=40", "Background=", "Screens=same" };
    for (const QString &setting : given) {
        // The "=" stays in the key so that a key which begins like a longer one cannot match it:
        // "Speed=2.5" looks for "Speed=" and replaces "Speed=1".
        const QString key = setting.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        // indexOf() with a regular expression has to match the whole entry, hence the ".*" for the
        // old value.
        const int at = picture.indexOf(QRegularExpression(QRegularExpression::escape(key) + QStringLiteral(".*")));
        if (at >= 0)
            picture[at] = setting;
        else
            picture << setting;
    }
    return picture;
}

} // namespace

void tst_QtHackCommandLine::pictureOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("picture");

    // Never what the program that draws has stored: it is told every one.
    QTest::newRow("none: every default") << QStringList() << withDefaults({});
    // Colours are handed on in lower case, however they were typed. The row also mixes the two
    // spellings, a separate value and one after "=".
    QTest::newRow("colours") << QStringList{ "--head-color", "#FFFFFF", "-tail-color=#Ff0000" }
                             << withDefaults({ "HeadColor=#ffffff", "TailColor=#ff0000" });
    QTest::newRow("speed") << QStringList{ "--speed", "0.25" } << withDefaults({ "Speed=0.25" });
    QTest::newRow("speed at its top") << QStringList{ "--speed=4" } << withDefaults({ "Speed=4" });
    // The number is written anew in its short form and not copied, so 2.500000 becomes 2.5.
    QTest::newRow("speed as a slider writes it") << QStringList{ "--speed", "2.500000" } << withDefaults({ "Speed=2.5" });
    // A delay becomes a rate: 1000000 / 25000 = 40 frames a second.
    QTest::newRow("delay of the default rate") << QStringList{ "--delay", "25000" } << withDefaults({ "FrameRate=40" });
    QTest::newRow("delay 0: the display's rate") << QStringList{ "-delay", "0" } << withDefaults({ "FrameRate=display" });
    QTest::newRow("background") << QStringList{ "--background", "/home/a b/rain.jpg" }
                                << withDefaults({ "Background=/home/a b/rain.jpg" });
    // An empty file name is a valid value meaning no picture, whereas parse_data() refuses an
    // empty colour.
    QTest::newRow("no background") << QStringList{ "--background=" } << withDefaults({ "Background=" });
    QTest::newRow("across the screens") << QStringList{ "--screens", "across" } << withDefaults({ "Screens=across" });
    QTest::newRow("screens apart") << QStringList{ "-screens=apart" } << withDefaults({ "Screens=apart" });
    QTest::newRow("the same on every screen") << QStringList{ "--screens", "across", "--screens=same" }
                                              << withDefaults({ "Screens=same" });
    QTest::newRow("fps") << QStringList{ "--fps" } << withDefaults({ "ShowFrameRate=true" });
    // Switched off again, the setting is left out altogether and not passed as
    // ShowFrameRate=false.
    QTest::newRow("no-fps after fps") << QStringList{ "--fps", "--no-fps" } << withDefaults({});
    QTest::newRow("the last one counts") << QStringList{ "--speed", "2", "--speed", "3" } << withDefaults({ "Speed=3" });
}

void tst_QtHackCommandLine::pictureOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, picture);

    const QtHackCommandLine::Result result =
        QtHackCommandLine::parse(QStringList{ "kelvane-hack", "--root" } + options, QString());
    QCOMPARE(result.target, Target::Root);
    QCOMPARE(result.picture, picture);
    // What the program that draws reads back is what was given.
    QMap<QString, QString> texts;
    // Only the first "=" parts key from value, so a background path that contains one stays whole.
    for (const QString &setting : picture)
        texts.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QStringList refused;
    const QtRainSettings settings = QtRainSettings::fromTexts(texts, &refused);
    QCOMPARE(refused, QStringList());
    // Goes through the keys the settings know, not those given. A key absent from the picture
    // gives an empty text here, so the settings must not report a value for it that nobody passed.
    for (const QString &key : QtRainSettings::keys())
        QCOMPARE(settings.texts().value(key), texts.value(key));
}

void tst_QtHackCommandLine::frameRateForDelay_data()
{
    QTest::addColumn<qint64>("microseconds");
    QTest::addColumn<int>("frameRate");

    // A rate of 0 is the number behind the text "display", and a delay of 0 must get there without
    // a division.
    QTest::newRow("0: the display's") << qint64(0) << 0;
    QTest::newRow("XScreenSaver's usual 20000") << qint64(20000) << 50;
    QTest::newRow("25000") << qint64(25000) << 40;
    QTest::newRow("100000") << qint64(100000) << 10;
    // 1000000 / 1000000 is 1 frame a second, below the lowest rate, and is raised to 10. The next
    // row gives 1000000 and is lowered to 60.
    QTest::newRow("a second: held to 10") << qint64(1000000) << 10;
    QTest::newRow("1: held to 60") << qint64(1) << 60;
    // 1000000 / 16667 is 59.999, which cutting off instead of rounding would make 59.
    QTest::newRow("16667 rounds to 60") << qint64(16667) << 60;
}

void tst_QtHackCommandLine::frameRateForDelay()
{
    QFETCH(qint64, microseconds);
    QFETCH(int, frameRate);
    QCOMPARE(QtHackCommandLine::frameRateForDelay(microseconds), frameRate);
}

// No application object is created, so what these tests call must work without one.
QTEST_APPLESS_MAIN(tst_QtHackCommandLine)
#include "tst_qthackcommandline.moc"
