/*
 * Passes hand-written argument lists to the functions of QtCommandLine and compares the chosen
 * mode, the host window's handle, the preview settings and the question asked. The lists come from
 * data tables, and the first entry is the program's name, as in a real argument list. The tables
 * for the mode and the preview settings leave that name out, and it is put in front before the
 * call; the table for the questions spells it out. No test keeps state for another, so their order
 * does not matter.
 */
#include "app/QtCommandLine.h"

#include <QtTest>

using Mode = QtCommandLine::Mode;
using Question = QtCommandLine::Question;

class tst_QtCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void mode_data();
    void mode();
    void previewSettings_data();
    void previewSettings();
    void question_data();
    void question();
};

void tst_QtCommandLine::mode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<quint64>("host");

    // Puts the program's path in front, so a row shows just what follows it. The host counts in
    // preview rows alone; the others pass 0, which is not compared.
    const auto row = [](const char *name, const QStringList &tail, Mode mode, quint64 host) {
        QTest::newRow(name) << (QStringList{ QStringLiteral("/opt/Kelvane.scr") } + tail) << mode << host;
    };
    // Full screen takes exactly one argument whose second character is s or S. What comes before
    // or after that character does not count, so "/saver" and "xs" pass, while "s" has no second
    // character and falls back to the settings.
    row("/S", { "/S" }, Mode::FullScreen, 0);
    row("/s", { "/s" }, Mode::FullScreen, 0);
    row("-s", { "-s" }, Mode::FullScreen, 0);
    row("/saver", { "/saver" }, Mode::FullScreen, 0);
    row("first character ignored", { "xs" }, Mode::FullScreen, 0);
    row("s alone", { "s" }, Mode::Settings, 0);
    row("/s extra", { "/s", "extra" }, Mode::Settings, 0);
    // The preview needs a second argument for the handle, and further ones do no harm. "/p" alone
    // and "/p:1234" are one argument each, so they open the settings.
    row("/p 1234", { "/p", "1234" }, Mode::Preview, 1234);
    row("/P 1234", { "/P", "1234" }, Mode::Preview, 1234);
    row("/p 1234 extra", { "/p", "1234", "extra" }, Mode::Preview, 1234);
    row("/p", { "/p" }, Mode::Settings, 0);
    row("/p:1234", { "/p:1234" }, Mode::Settings, 0);
    row("/c", { "/c" }, Mode::Settings, 0);
    row("/c:1234", { "/c:1234" }, Mode::Settings, 0);
    row("/c 1234", { "/c", "1234" }, Mode::Settings, 0);
    row("none", {}, Mode::Settings, 0);
    row("empty argument", { "" }, Mode::Settings, 0);
    // A handle that cannot be read keeps the preview mode and gives 0.
    row("/p abc", { "/p", "abc" }, Mode::Preview, 0);
    // Real hosts pass handles with bit 31 set; they widen without sign extension.
    row("/p bit 31 set", { "/p", "2147483649" }, Mode::Preview, 2147483649u);
    // The largest number that fits into 32 bits. The next row is one above it and counts as
    // unreadable.
    row("/p 4294967295", { "/p", "4294967295" }, Mode::Preview, 4294967295u);
    row("/p 4294967296", { "/p", "4294967296" }, Mode::Preview, 0);
    row("/p -1", { "/p", "-1" }, Mode::Preview, 0);
    // Handles are decimal: this gives 0, not 16.
    row("/p 0x10", { "/p", "0x10" }, Mode::Preview, 0);
    // A plus sign, blanks around the number and leading zeros are accepted.
    row("/p +1234", { "/p", "+1234" }, Mode::Preview, 1234);
    row("/p padded", { "/p", " 1234 " }, Mode::Preview, 1234);
    row("/p leading zeros", { "/p", "0001234" }, Mode::Preview, 1234);
    row("/p -0", { "/p", "-0" }, Mode::Preview, 0);
    row("/p 1.5", { "/p", "1.5" }, Mode::Preview, 0);
    // The whole text must be a number. The digits at its start are not taken, so the result is 0
    // and not 12.
    row("/p 12abc", { "/p", "12abc" }, Mode::Preview, 0);
    row("/p empty", { "/p", "" }, Mode::Preview, 0);
    // This is 2 to the power of 64, plus 1. Arithmetic that wraps around would give 1, so the
    // expected 0 shows that overflow is noticed.
    row("/p 20 digits", { "/p", "18446744073709551617" }, Mode::Preview, 0);
    row("/p fullwidth digits", { "/p", QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92") }, Mode::Preview, 0);
    row("two empty", { "", "" }, Mode::Settings, 0);
    row("fullwidth S", { QString::fromUtf8("/\xef\xbc\xb3") }, Mode::Settings, 0);
    // U+017F becomes an ordinary S when turned into upper case, so a comparison made that way
    // would start full screen here.
    row("long s", { QString::fromUtf8("/\xc5\xbf") }, Mode::Settings, 0);
    row("very long /s", { QStringLiteral("/s") + QString(100000, QLatin1Char('x')) }, Mode::FullScreen, 0);
    row("very long handle", { "/p", QString(100000, QLatin1Char('7')) }, Mode::Preview, 0);
}

void tst_QtCommandLine::mode()
{
    QFETCH(QStringList, arguments);
    QFETCH(Mode, mode);
    QFETCH(quint64, host);

    QCOMPARE(QtCommandLine::mode(arguments), mode);
    // The cast gives both sides the type of the host column, whatever the width of a window handle
    // on the platform.
    if (mode == Mode::Preview)
        QCOMPARE(quint64(QtCommandLine::hostWindow(arguments)), host);
}

void tst_QtCommandLine::previewSettings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("settings");

    QTest::newRow("the host's /p: none") << QStringList{ "/p", "4711" } << QVariantMap();
    // An entry is split at its first equals sign, so "Background=/a=b.png" gives the key
    // Background and the value "/a=b.png".
    QTest::newRow("the adapter's")
        << QStringList{ "/p", "4711", "TailColor=#ff0000", "Speed=2", "Background=/a=b.png", "ShowFrameRate=true" }
        << QVariantMap{ { "TailColor", "#ff0000" }, { "Speed", "2" }, { "Background", "/a=b.png" },
                        { "ShowFrameRate", "true" } };
    // An empty value is still an entry in the map, unlike a key that was not given.
    QTest::newRow("empty value") << QStringList{ "/p", "4711", "Background=" } << QVariantMap{ { "Background", "" } };
    QTest::newRow("no key, no equals sign") << QStringList{ "/p", "4711", "=x", "junk" } << QVariantMap();
    // Entries count after /p alone; the same text after /s is ignored.
    QTest::newRow("not the preview") << QStringList{ "/s", "Speed=2" } << QVariantMap();
}

void tst_QtCommandLine::previewSettings()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, settings);
    QCOMPARE(QtCommandLine::previewSettings(QStringList{ QStringLiteral("kelvane") } + arguments), settings);
}

void tst_QtCommandLine::question_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Question>("question");

    // A question must be the sole argument and match exactly, in lower case and with dashes.
    // Anything else gives None, even "--help" with one more argument.
    QTest::newRow("--help") << QStringList{ "kelvane", "--help" } << Question::Usage;
    QTest::newRow("-h") << QStringList{ "kelvane", "-h" } << Question::Usage;
    QTest::newRow("--version") << QStringList{ "kelvane", "--version" } << Question::Version;
    // Everything else keeps the screensaver rule.
    QTest::newRow("-settings") << QStringList{ "kelvane", "-settings" } << Question::None;
    QTest::newRow("/h") << QStringList{ "kelvane", "/h" } << Question::None;
    QTest::newRow("-H") << QStringList{ "kelvane", "-H" } << Question::None;
    QTest::newRow("--HELP") << QStringList{ "kelvane", "--HELP" } << Question::None;
    QTest::newRow("--help and more") << QStringList{ "kelvane", "--help", "x" } << Question::None;
    QTest::newRow("/s --help") << QStringList{ "kelvane", "/s", "--help" } << Question::None;
    QTest::newRow("none") << QStringList{ "kelvane" } << Question::None;
}

void tst_QtCommandLine::question()
{
    QFETCH(QStringList, arguments);
    QFETCH(Question, question);
    QCOMPARE(QtCommandLine::question(arguments), question);
}

// These functions work on the lists alone, so no application object is made.
QTEST_APPLESS_MAIN(tst_QtCommandLine)
#include "tst_qtcommandline.moc"
