/*
 * Starts the renderer's binary as a separate process with many command lines and judges it by its
 * exit code, its two output streams and the PNG it writes. The rendering tests build paths with
 * outputPath(), call run(), then load the file and examine its pixels. No stored reference
 * pictures are used: a frame is held either against bounds worked out from the colours or against
 * a second run that must give the same picture. All files go into one temporary directory, so a
 * name used twice is overwritten by the later run. initTestCase() comes first, and Qt Test skips
 * the other tests if it fails.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// The headless renderer as users run it, and the pictures it makes.
class tst_KelvaneRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usageSpeaksOfItsSystem();
    // Qt Test calls a slot ending in _data first and then the slot of the same name once per row,
    // so each pair must keep matching names and column names.
    void badArgumentsShowUsage_data();
    void badArgumentsShowUsage();
    void frames_data();
    void frames();
    void printedPixelMatchesTheImage();
    void speedOptionIsAChangeOfTime();
    void colourOptions();
    void defaultColoursWrittenOutDrawTheDefault();
    void backgroundOption();
    void desktopPartsJoinIntoTheWhole_data();
    void desktopPartsJoinIntoTheWhole();
    void desktopOfTheScreenAloneIsTheWholePicture();

private:
    // What is left of a finished process. run() fills it by position, so changing the order of the
    // two QByteArray fields would swap the streams without an error from the compiler.
    struct Run {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QStringList &arguments);
    QString outputPath(const QString &name) const;

    // Lives as long as the test object and is deleted with it, files included. Tests share it, so
    // a check that a file is absent also depends on the tests and rows that ran before.
    QTemporaryDir m_dir;
};

void tst_KelvaneRender::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The macro has to expand to a string literal, since QStringLiteral takes nothing else.
    // Testing the binary here makes a wrong path fail once, instead of as an obscure failure in
    // each test that follows.
    QVERIFY(QFileInfo(QStringLiteral(KELVANE_RENDER_BINARY)).isExecutable());
}

tst_KelvaneRender::Run tst_KelvaneRender::run(const QStringList &arguments)
{
    TestProcess process(QStringLiteral(KELVANE_RENDER_BINARY));
    // Both streams are kept because the tests tell them apart: help is expected on standard
    // output, complaints on standard error.
    process.setOutput(TestProcess::Kept, TestProcess::Kept);
    const int exitCode = process.run(arguments, 2 * TimeLimit::start());
    // The streams are read only after run() has returned, and go out by value because process is
    // destroyed at the end of this function.
    return Run { exitCode, process.standardOutput(), process.standardError() };
}

QString tst_KelvaneRender::outputPath(const QString &name) const
{
    return m_dir.filePath(name);
}

// On the console, also on Windows, where the toolkit would show it in a
// message box that waits for a click; and in the words of the system it
// runs on.
void tst_KelvaneRender::usageSpeaksOfItsSystem()
{
    // Help that was asked for is a success: exit code 0 and the text on standard output.
    // badArgumentsShowUsage() expects the opposite pair, code 1 and the text on standard error.
    const Run result = run({ QStringLiteral("--help") });
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.contains("--pixel"));
#ifdef Q_OS_WIN
    QVERIFY(result.out.contains("OpenGL 2.0"));
    // The words of the other system must be absent too, so a text that merely lists both systems
    // fails. On failure the whole help text is printed.
    QVERIFY2(!result.out.contains("GLX") && !result.out.contains("Xvfb") && !result.out.contains("xvfb"),
             result.out.constData());
#else
    QVERIFY(result.out.contains("X display"));
    QVERIFY(result.out.contains("Xvfb"));
#endif
}

// A complete command line is the options, then width, height, time and file. Rows after the first
// keep to that shape and spoil one thing, so that the refusal can be put down to that one thing.
void tst_KelvaneRender::badArgumentsShowUsage_data()
{
    QTest::addColumn<QStringList>("arguments");

    // A bare name here; the test turns it into a path in the temporary directory and later checks
    // that the file was not made. The name is written out again in that check, so both must change
    // together.
    const QString png = QStringLiteral("never.png");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("zero width") << QStringList { QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("1"), png };
    QTest::newRow("time not a number") << QStringList { QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("soon"), png };
    // Neither a file nor --pixel is given, so the run would have no result to hand over.
    QTest::newRow("nothing to write") << QStringList { QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1") };
    // Pixels count from 0, so in a picture 10 wide the last column is 9, and x = 10 is the first
    // value outside.
    QTest::newRow("pixel outside") << QStringList { QStringLiteral("--pixel"), QStringLiteral("10,0"), QStringLiteral("10"),
                                                    QStringLiteral("10"), QStringLiteral("1") };
    // 5 must be refused, while speedOptionIsAChangeOfTime() needs 2 to be accepted. The exact
    // limit between them is not pinned here.
    QTest::newRow("speed too fast") << QStringList { QStringLiteral("--speed"), QStringLiteral("5"), QStringLiteral("10"),
                                                     QStringLiteral("10"), QStringLiteral("1"), png };
    // Written with an equals sign, so the joined form of an option is checked for bad values as
    // well as the form with two arguments.
    QTest::newRow("speed not a number") << QStringList { QStringLiteral("--speed=fast"), QStringLiteral("10"),
                                                         QStringLiteral("10"), QStringLiteral("1"), png };
    // Four hexadecimal digits, where six are wanted.
    QTest::newRow("colour not a colour") << QStringList { QStringLiteral("--tail-color"), QStringLiteral("#ff00"),
                                                          QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("1"), png };
    QTest::newRow("pixel malformed") << QStringList { QStringLiteral("--pixel"), QStringLiteral("3"), QStringLiteral("10"),
                                                      QStringLiteral("10"), QStringLiteral("1") };
    const QString ten = QStringLiteral("10");
    // A position means nothing without the desktop it is a position on, so it is refused even
    // though 0,0 is well formed.
    QTest::newRow("screen without desktop") << QStringList { QStringLiteral("--screen-at"), QStringLiteral("0,0"), ten,
                                                             ten, QStringLiteral("1"), png };
    // The size is written with an x between its numbers; the comma belongs to positions.
    QTest::newRow("desktop malformed") << QStringList { QStringLiteral("--desktop"), QStringLiteral("20,10"), ten, ten,
                                                        QStringLiteral("1"), png };
    // Read as width 0 and height 10, not as a hexadecimal number. The form is right, so it is the
    // empty size that must be refused.
    QTest::newRow("desktop empty") << QStringList { QStringLiteral("--desktop"), QStringLiteral("0x10"), ten, ten,
                                                    QStringLiteral("1"), png };
    // The desktop is 20 wide and the screen 10, so x may go up to 10. At 11 the screen would end
    // at 21, one pixel past the edge.
    QTest::newRow("screen beyond the desktop")
        << QStringList { QStringLiteral("--desktop"), QStringLiteral("20x10"), QStringLiteral("--screen-at"),
                         QStringLiteral("11,0"), ten, ten, QStringLiteral("1"), png };
    // A well-formed negative number: the position parses, and it is the range that has to refuse
    // it.
    QTest::newRow("screen above the desktop")
        << QStringList { QStringLiteral("--desktop"), QStringLiteral("20x10"), QStringLiteral("--screen-at"),
                         QStringLiteral("0,-1"), ten, ten, QStringLiteral("1"), png };
    QTest::newRow("screen-at malformed")
        << QStringList { QStringLiteral("--desktop"), QStringLiteral("20x10"), QStringLiteral("--screen-at"),
                         QStringLiteral("3"), ten, ten, QStringLiteral("1"), png };
    // #rrggbb only, as documented and as the store takes it.
    for (const char *colour : { "red", "#ff000080", "#f00", "#FF0000 " })
        QTest::newRow(qPrintable(QStringLiteral("colour '%1'").arg(QLatin1String(colour))))
            << QStringList { QStringLiteral("--head-color"), QString::fromLatin1(colour), QStringLiteral("10"),
                             QStringLiteral("10"), QStringLiteral("1"), png };
}

void tst_KelvaneRender::badArgumentsShowUsage()
{
    QFETCH(QStringList, arguments);

    // Only the file argument ends in .png. The loop changes the fetched copy of the list, so the
    // rows stay as they were declared.
    for (QString &argument : arguments) {
        if (argument.endsWith(QLatin1String(".png")))
            argument = outputPath(argument);
    }
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains("Usage:"));
    QVERIFY(result.out.isEmpty());
    // Arguments must be judged before anything is written. As the directory is shared by the rows,
    // a file left by one row would make the later ones fail here too.
    QVERIFY(!QFile::exists(outputPath(QStringLiteral("never.png"))));
}

void tst_KelvaneRender::frames_data()
{
    // Kept as text so that the same characters reach the command line and the file name, with no
    // number formatting in between.
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("lookingDownAStreet");

    QTest::newRow("0 s") << QStringLiteral("0") << true;
    QTest::newRow("52.5 s, looking down") << QStringLiteral("52.5") << true;
    QTest::newRow("200 s, looking aside") << QStringLiteral("200") << false;
}

void tst_KelvaneRender::frames()
{
    QFETCH(QString, time);
    QFETCH(bool, lookingDownAStreet);

    const QString path = outputPath(QStringLiteral("frame-%1.png").arg(time));
    const Run result = run({ QStringLiteral("320"), QStringLiteral("180"), time, path });
    QCOMPARE(result.exitCode, 0);
    QImage image(path);
    // Also catches a file that is missing or unreadable: the QImage is then null and its size is 0
    // x 0.
    QCOMPARE(image.size(), QSize(320, 180));
    image = image.convertToFormat(QImage::Format_ARGB32);

    int pale = 0;
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const QString where = QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(pixel, 8, 16);
            QVERIFY2(qAlpha(pixel) == 255, qPrintable(where));
            // Heads (0.67, 1, 0.82) and tails (0.25, 0.8, 0.4), dimmed and
            // blended over black: always green first, its hue between the two.
            const double r = qRed(pixel);
            const double g = qGreen(pixel);
            const double b = qBlue(pixel);
            // The lower bounds are the tail's ratios, 0.25 / 0.8 = 0.3125 for red and 0.4 / 0.8 =
            // 0.5 for blue; the upper ones are the head's. The 1.5 allows for rounding to 8 bits.
            // With g = 200, red may lie from 61 to 135.5 and blue from 98.5 to 165.5. With g = 0
            // both must be 0 or 1.
            QVERIFY2(r <= 0.67 * g + 1.5 && r >= 0.3125 * g - 1.5, qPrintable(where));
            QVERIFY2(b <= 0.82 * g + 1.5 && b >= 0.5 * g - 1.5, qPrintable(where));
            // Only bright pixels are sorted into heads and tails, as rounding blurs the ratio in
            // dark ones. At g = 128 a pixel is pale from r = 77 up and green from r = 44 down;
            // blends in between count as neither.
            if (g >= 128) {
                pale += r >= 0.6 * g ? 1 : 0;
                green += r <= 0.35 * g ? 1 : 0;
            }
        }
    }
    QVERIFY2(pale > 0, "no pale head glyph");
    QVERIFY2(green > pale, "tails should outnumber heads");

    // The street ahead holds no rain as far as a ray reaches.
    if (lookingDownAStreet) {
        for (int y = 0; y < image.height(); ++y) {
            // Six columns around the middle of a picture 320 wide: the centre line runs between
            // 159 and 160, with three columns on either side.
            for (int x = 157; x <= 162; ++x)
                QVERIFY2(image.pixel(x, y) == qRgb(0, 0, 0), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
}

void tst_KelvaneRender::printedPixelMatchesTheImage()
{
    const QString first = outputPath(QStringLiteral("first.png"));
    QCOMPARE(run({ QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("7.5"), first }).exitCode, 0);
    const QImage image = QImage(first).convertToFormat(QImage::Format_ARGB32);
    QPoint brightest;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The search starts from the default point 0, 0, which is a pixel of the picture. The
            // strict comparison keeps the first of equally bright pixels.
            if (qGreen(image.pixel(x, y)) > qGreen(image.pixel(brightest)))
                brightest = QPoint(x, y);
        }
    }
    // On a black pixel the comparison below would prove little, so a clearly lit one is required.
    QVERIFY(qGreen(image.pixel(brightest)) > 100);

    const QString second = outputPath(QStringLiteral("second.png"));
    // One run both prints the pixel and writes the file, so the two can be compared. The position
    // is in QImage's coordinates, with row 0 at the top.
    const Run result = run({ QStringLiteral("--pixel"), QStringLiteral("%1,%2").arg(brightest.x()).arg(brightest.y()),
                             QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("7.5"), second });
    QCOMPARE(result.exitCode, 0);
    // The same time gives the same picture.
    QCOMPARE(QImage(second).convertToFormat(QImage::Format_ARGB32), image);

    const QList<QByteArray> fields = result.out.trimmed().split(' ');
    // Red, green, blue and alpha, one space apart. A doubled space would give an empty field and
    // so a wrong count.
    QCOMPARE(fields.size(), 4);
    QVector<float> colour;
    for (const QByteArray &field : fields) {
        bool ok = false;
        colour += field.toFloat(&ok);
        QVERIFY(ok);
    }
    const QRgb pixel = image.pixel(brightest);
    // The printed values run from 0 to 1. Scaling by 255 and rounding must give the stored byte,
    // for example 0.5 gives 127.5 and so 128.
    QCOMPARE(qRound(colour[0] * 255), qRed(pixel));
    QCOMPARE(qRound(colour[1] * 255), qGreen(pixel));
    QCOMPARE(qRound(colour[2] * 255), qBlue(pixel));
    QCOMPARE(colour[3], 1.0f);
}

void tst_KelvaneRender::speedOptionIsAChangeOfTime()
{
    const QString fast = outputPath(QStringLiteral("speed-2-at-7.5.png"));
    const QString later = outputPath(QStringLiteral("speed-1-at-15.png"));
    // Speed 2 at 7.5 s is 2 x 7.5 = 15 s at the normal speed. These numbers are exact in binary,
    // so the pictures can be compared bit for bit.
    QCOMPARE(run({ QStringLiteral("--speed"), QStringLiteral("2"), QStringLiteral("160"), QStringLiteral("90"),
                   QStringLiteral("7.5"), fast }).exitCode, 0);
    QCOMPARE(run({ QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("15"), later }).exitCode, 0);
    QCOMPARE(QImage(fast), QImage(later));
}

void tst_KelvaneRender::colourOptions()
{
    const QString path = outputPath(QStringLiteral("red.png"));
    QCOMPARE(run({ QStringLiteral("--head-color"), QStringLiteral("#ff0000"), QStringLiteral("--tail-color=#ff0000"),
                   QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("52.5"), path }).exitCode, 0);
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // With heads and tails both pure red, any blend or dimming of them over black has no
            // green or blue, so a single stray value means a colour was not replaced.
            QCOMPARE(qGreen(pixel), 0);
            QCOMPARE(qBlue(pixel), 0);
            red += qRed(pixel) > 64 ? 1 : 0;
        }
    }
    // More than a fiftieth of the picture, 14400 / 50 = 288 pixels, must be clearly red; a black
    // frame would pass the loop above.
    QVERIFY2(red > image.width() * image.height() / 50, qPrintable(QString::number(red)));
}

// The defaults are no 8-bit colours; given as the nearest ones, as the
// dialog's buttons and the store give them, they draw the default frame.
void tst_KelvaneRender::defaultColoursWrittenOutDrawTheDefault()
{
    const QString named = outputPath(QStringLiteral("defaults-written-out.png"));
    const QString plain = outputPath(QStringLiteral("defaults.png"));
    // 0.67 x 255 = 170.85 gives ab, 0.82 x 255 = 209.1 gives d1, and 0.25 x 255 = 63.75 gives 40.
    // Read back, ab is 0.6706 and not 0.67, yet the frames are compared exactly, without a
    // tolerance.
    QCOMPARE(run({ QStringLiteral("--head-color"), QStringLiteral("#abffd1"),
                   QStringLiteral("--tail-color"), QStringLiteral("#40cc66"),
                   QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("37.5"), named }).exitCode, 0);
    QCOMPARE(run({ QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("37.5"), plain }).exitCode, 0);
    QCOMPARE(QImage(named), QImage(plain));
}

void tst_KelvaneRender::backgroundOption()
{
    // 64 x 36 has the same 16:9 shape as the 160 x 90 frame, and one colour throughout, so neither
    // cutting nor scaling can change what lies behind the rain.
    QImage red(64, 36, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString picture = outputPath(QStringLiteral("background.png"));
    QVERIFY(red.save(picture));
    const QString plain = outputPath(QStringLiteral("plain.png"));
    const QString over = outputPath(QStringLiteral("over-red.png"));
    QCOMPARE(run({ QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("52.5"), plain }).exitCode, 0);
    QCOMPARE(run({ QStringLiteral("--background"), picture, QStringLiteral("160"), QStringLiteral("90"),
                   QStringLiteral("52.5"), over }).exitCode, 0);
    const QImage without = QImage(plain).convertToFormat(QImage::Format_RGB32);
    const QImage with = QImage(over).convertToFormat(QImage::Format_RGB32);
    int uncovered = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            // Where the plain frame has any light, rain is mixed with the background and no fixed
            // value can be expected. Both frames are of the same time, so their rain is in the
            // same places.
            if (without.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            ++uncovered;
            // 0.35 of full red, 89.25 in 8 bits, however it is rounded.
            const QRgb pixel = with.pixel(x, y);
            QVERIFY2(qAbs(qRed(pixel) - 89) <= 1 && qGreen(pixel) == 0 && qBlue(pixel) == 0,
                     qPrintable(QString::number(pixel, 16)));
        }
    }
    // Makes sure the loop compared something: with no black pixels in the plain frame it would
    // pass without a check.
    QVERIFY(uncovered > 100);
}

// The screens of a desktop (rectangles of a desktop of desktopSize) show one
// picture together: each part, rendered on its own, is that rectangle of the
// desktop's whole picture, and so the parts join without a seam.
void tst_KelvaneRender::desktopPartsJoinIntoTheWhole_data()
{
    QTest::addColumn<QSize>("desktopSize");
    // Each screen is a rectangle in pixels of the desktop. The test requires the first and the
    // last to show different pictures, so a new row needs a time at which they do.
    QTest::addColumn<QVector<QRect>>("screens");
    QTest::addColumn<QString>("time");

    // The time is a plain literal here; Qt Test stores a const char * as a QString, which is what
    // the column needs.
    QTest::newRow("two side by side") << QSize(160, 45)
                                      << QVector<QRect>{ QRect(0, 0, 80, 45), QRect(80, 0, 80, 45) } << "52.5";
    // A wider one, a smaller one lower down, and the desktop's corner that
    // no screen covers.
    QTest::newRow("different sizes, one lower") << QSize(160, 60)
                                                << QVector<QRect>{ QRect(0, 0, 96, 54), QRect(96, 24, 64, 36) }
                                                << "37.5";
    QTest::newRow("one above the other") << QSize(80, 90)
                                         << QVector<QRect>{ QRect(0, 0, 80, 45), QRect(0, 45, 80, 45) } << "12.25";
}

void tst_KelvaneRender::desktopPartsJoinIntoTheWhole()
{
    QFETCH(QSize, desktopSize);
    QFETCH(QVector<QRect>, screens);
    QFETCH(QString, time);

    const QString wholePath = outputPath(QStringLiteral("desktop.png"));
    // The whole desktop is rendered as an ordinary picture, without the desktop options, and
    // serves as the reference for the parts.
    QCOMPARE(run({ QString::number(desktopSize.width()), QString::number(desktopSize.height()), time, wholePath })
                 .exitCode,
             0);
    const QImage whole = QImage(wholePath).convertToFormat(QImage::Format_RGB32);
    // Not a uniform picture that any part would match.
    QVERIFY(whole.copy(screens.first()) != whole.copy(screens.last()));
    // qAsConst keeps the loop from detaching the shared vector.
    for (const QRect &screen : qAsConst(screens)) {
        const QString partPath = outputPath(QStringLiteral("part.png"));
        // Width and height are those of the screen, as in a run without a desktop; the two options
        // say only how large the whole is and where this part lies in it.
        QCOMPARE(run({ QStringLiteral("--desktop"),
                       QStringLiteral("%1x%2").arg(desktopSize.width()).arg(desktopSize.height()),
                       QStringLiteral("--screen-at"), QStringLiteral("%1,%2").arg(screen.x()).arg(screen.y()),
                       QString::number(screen.width()), QString::number(screen.height()), time, partPath })
                     .exitCode,
                 0);
        // Both sides are brought to the same format because QImage's comparison looks at the
        // format too. The picture is in memory before the next round overwrites part.png.
        const QImage part = QImage(partPath).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(part.size(), screen.size());
        QCOMPARE(part, whole.copy(screen));
    }
}

// A desktop of one screen is that screen: the picture every screen showed
// before the screens could share one.
void tst_KelvaneRender::desktopOfTheScreenAloneIsTheWholePicture()
{
    const QString alone = outputPath(QStringLiteral("alone.png"));
    const QString plain = outputPath(QStringLiteral("plain.png"));
    // No --screen-at is given. The screen is as large as the desktop, so 0,0 is the only place
    // where it fits.
    QCOMPARE(run({ QStringLiteral("--desktop"), QStringLiteral("160x90"), QStringLiteral("160"), QStringLiteral("90"),
                   QStringLiteral("52.5"), alone }).exitCode, 0);
    QCOMPARE(run({ QStringLiteral("160"), QStringLiteral("90"), QStringLiteral("52.5"), plain }).exitCode, 0);
    QCOMPARE(QImage(alone), QImage(plain));
}

// Only a QCoreApplication is made: the test itself opens no window, and QImage works without a GUI
// application.
QTEST_GUILESS_MAIN(tst_KelvaneRender)
#include "tst_kelvanerender.moc"
