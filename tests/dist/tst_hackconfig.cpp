/*
 * Checks the XML description of the screensaver's options against the adapter's own command line
 * parser. initTestCase reads the file once into two maps keyed by control id. The table-driven
 * test looks a control up there, builds the option words its attributes describe and compares what
 * QtHackCommandLine::parse makes of them with the expected "Key=value" settings. The test of the
 * screens choice reads the file afresh, since the maps do not keep which option stands in which
 * select. The parser is called in this process, so the adapter itself is not started.
 */
#include "hack/QtHackCommandLine.h"
#include "render/QtRainSettings.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

// kelvane-hack.xml, the description of the adapter's options that the
// screensaver daemon's settings window shows: valid, and every control's
// option as the adapter takes it, with the program's own defaults and ranges.
class tst_HackConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void validates();
    void controlsAreTheAdaptersOptions_data();
    void controlsAreTheAdaptersOptions();
    void screensChoiceOffersEachWayOnce();

private:
    // The attributes of the control with this id.
    QXmlStreamAttributes control(const QString &id) const;

    // Filled by initTestCase and only read afterwards. Should an id occur twice, the later element
    // replaces the earlier one.
    QMap<QString, QXmlStreamAttributes> m_controls;
    // The element name for the same ids, such as "number" or "option"; it decides how the test
    // turns attributes into option words.
    QMap<QString, QString> m_kinds;
};

namespace {

// The macro must be a string literal, as it is joined to the path at compile time.
const QString description = QStringLiteral(KELVANE_SOURCE_DIR "/dist/linux/kelvane-hack.xml");

// Scales components from 0 to 1 up to 0 to 255 and writes them as lower-case "#rrggbb": (1, 0.5,
// 0) gives 255, 128, 0 and so "#ff8000".
QString colorText(const QVector3D &color)
{
    return QColor(qRound(color.x() * 255.0f), qRound(color.y() * 255.0f), qRound(color.z() * 255.0f)).name();
}

// The settings the adapter makes of its options, "Key=value", or its error.
QStringList pictureFor(const QStringList &options)
{
    const QtHackCommandLine::Result result =
        QtHackCommandLine::parse(QStringList{ "kelvane-hack", "--root" } + options, QString());
    // Any other target gives the error as the only entry, so that a failed comparison shows the
    // parser's message.
    return result.target == QtHackCommandLine::Target::Root ? result.picture : QStringList{ result.error };
}

// An option with "%" as its value, as the settings window writes it.
QStringList withValue(const QString &arg, const QString &value)
{
    // Split before the value goes in, so that a value with a space stays one word: "--speed %"
    // with "2" gives "--speed" and "2".
    QStringList words = arg.split(QLatin1Char(' '));
    words.replaceInStrings(QStringLiteral("%"), value);
    return words;
}

} // namespace

void tst_HackConfig::initTestCase()
{
    QFile file(description);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Malformed XML also ends this loop, which is why the error is checked after it.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString id = xml.attributes().value(QStringLiteral("id")).toString();
        if (!id.isEmpty()) {
            m_controls.insert(id, xml.attributes());
            m_kinds.insert(id, xml.name().toString());
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
}

QXmlStreamAttributes tst_HackConfig::control(const QString &id) const
{
    // An unknown id gives empty attributes, so callers check m_controls first.
    return m_controls.value(id);
}

void tst_HackConfig::validates()
{
    TestProcess xmllint(QStringLiteral("xmllint"));
    xmllint.setOutput(TestProcess::Forwarded, TestProcess::Kept);
    // The DTD is named here, so the file is checked against the copy in the tests; --noout keeps
    // the document itself from being printed.
    const int exitCode = xmllint.run({ QStringLiteral("--noout"), QStringLiteral("--dtdvalid"),
                                       QStringLiteral(KELVANE_SOURCE_DIR "/tests/dist/xscreensaver-hack.dtd"),
                                       description },
                                     TimeLimit::helperProgram());
    QVERIFY2(exitCode == 0, xmllint.standardError().constData());
}

void tst_HackConfig::controlsAreTheAdaptersOptions_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("kind");
    // The attribute whose value goes into the options; the "file" kind ignores it and uses a fixed
    // path.
    QTest::addColumn<QString>("attribute");
    // Settings that must be among those the adapter passes; others may stand beside them.
    QTest::addColumn<QStringList>("picture");

    const QString speedMin = QString::number(QtRainSettings::minimumSpeed);
    const QString speedMax = QString::number(QtRainSettings::maximumSpeed);
    QTest::newRow("head colour") << "headcolor" << "string" << "default"
                                 << QStringList{ "HeadColor=" + colorText(QtRainSettings::defaultHeadColor()) };
    QTest::newRow("tail colour") << "tailcolor" << "string" << "default"
                                 << QStringList{ "TailColor=" + colorText(QtRainSettings::defaultTailColor()) };
    QTest::newRow("speed") << "speed" << "number" << "default" << QStringList{ "Speed=1" };
    QTest::newRow("slowest") << "speed" << "number" << "low" << QStringList{ "Speed=" + speedMin };
    QTest::newRow("fastest") << "speed" << "number" << "high" << QStringList{ "Speed=" + speedMax };
    QTest::newRow("frame rate")
        << "delay" << "number" << "default"
        << QStringList{ QStringLiteral("FrameRate=%1").arg(QtRainSettings::defaultFrameRate) };
    // The control holds the pause between frames, so its scale runs against the frame rate: the
    // low end means the display's own rate, the high end the lowest rate.
    QTest::newRow("frame rate: the display's") << "delay" << "number" << "low" << QStringList{ "FrameRate=display" };
    QTest::newRow("lowest frame rate")
        << "delay" << "number" << "high"
        << QStringList{ QStringLiteral("FrameRate=%1").arg(QtRainSettings::minimumFrameRate) };
    QTest::newRow("frame rate shown") << "showfps" << "boolean" << "arg-set" << QStringList{ "ShowFrameRate=true" };
    QTest::newRow("background") << "background" << "file" << "" << QStringList{ "Background=/tmp/b.png" };
    // The choice's default passes no option: the adapter's own default.
    QTest::newRow("screens: same") << "same" << "option" << "arg-set" << QStringList{ "Screens=same" };
    QTest::newRow("screens: across") << "across" << "option" << "arg-set" << QStringList{ "Screens=across" };
    QTest::newRow("screens: apart") << "apart" << "option" << "arg-set" << QStringList{ "Screens=apart" };
}

void tst_HackConfig::controlsAreTheAdaptersOptions()
{
    QFETCH(QString, id);
    QFETCH(QString, kind);
    QFETCH(QString, attribute);
    QFETCH(QStringList, picture);

    QVERIFY2(m_controls.contains(id), qPrintable(id));
    QCOMPARE(m_kinds.value(id), kind);
    const QXmlStreamAttributes attributes = control(id);
    QVERIFY(!attributes.value(QStringLiteral("_label")).isEmpty());
    QStringList options;
    // These kinds carry whole option words in the attribute, while the others put a value in place
    // of the "%" in "arg".
    if (kind == QLatin1String("boolean") || kind == QLatin1String("option"))
        options = attributes.value(attribute).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    else if (kind == QLatin1String("file"))
        options = withValue(attributes.value(QStringLiteral("arg")).toString(), QStringLiteral("/tmp/b.png"));
    else
        options = withValue(attributes.value(QStringLiteral("arg")).toString(), attributes.value(attribute).toString());
    // Among every setting the adapter passes.
    const QStringList passed = pictureFor(options);
    for (const QString &setting : picture)
        QVERIFY2(passed.contains(setting), qPrintable(passed.join(QLatin1Char(' '))));
}

// The daemon's settings window shows one choice for the screens: every way
// the adapter takes, each once, and as its default (the option without an
// argument) the adapter's own.
void tst_HackConfig::screensChoiceOffersEachWayOnce()
{
    QFile file(description);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    bool inChoice = false;
    QStringList given;
    QStringList defaults;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Only options inside the select named "screens" count; another select switches the flag
        // off again.
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("select"))
            inChoice = xml.attributes().value(QStringLiteral("id")) == QLatin1String("screens");
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("select"))
            inChoice = false;
        if (!inChoice || token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("option"))
            continue;
        // An option without "arg-set" gives an empty list, which marks it as the default further
        // down.
        const QStringList options =
            xml.attributes().value(QStringLiteral("arg-set")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList screens = pictureFor(options).filter(QRegularExpression(QStringLiteral("^Screens=")));
        // A refused option gives an error text instead of a setting, so nothing is left after the
        // filter and the test stops here.
        QCOMPARE(screens.size(), 1);
        given += screens;
        if (options.isEmpty())
            defaults += screens;
    }
    // Compares the order as well, so the choices must stand in the file as listed here.
    QCOMPARE(given, (QStringList{ "Screens=same", "Screens=across", "Screens=apart" }));
    // Exactly one option may come without an argument, and what it gives must match a
    // default-constructed QtRainSettings.
    QCOMPARE(defaults, QStringList{ "Screens=" + QtRainSettings::screensText(QtRainSettings().screens) });
}

// No application object is made. The moc output is included below because the class is declared in
// this source file and not in a header.
QTEST_APPLESS_MAIN(tst_HackConfig)
#include "tst_hackconfig.moc"
