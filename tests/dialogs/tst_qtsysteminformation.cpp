/*
 * Checks how raw machine figures become readable text, and that the figures of the running machine
 * are plausible. The formatting functions get their input, and where it matters the locale, as
 * arguments, so tables of rows can fix exact results on any machine. The last test calls the
 * probing functions instead, whose values differ between machines, and so checks only form, range
 * and agreement between values. One test changes the process-wide default locale and has to put it
 * back for the others.
 */
#include "dialogs/QtSystemInformation.h"

#include <QtTest>

class tst_QtSystemInformation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a test with its table by name: speedText() runs once for each row of
    // speedText_data(). Rename both together, or QFETCH finds no data.
    void speedText_data();
    void speedText();
    void processorText_data();
    void processorText();
    void memoryText_data();
    void memoryText();
    void figuresKeepFullStopInCommaLocale();
    void dateText_data();
    void dateText();
    void brandText_data();
    void brandText();
    void machineIdText_data();
    void machineIdText();
    void countText_data();
    void countText();
    void languageStandardText_data();
    void languageStandardText();
    void systemText_data();
    void systemText();
    void probesOnThisMachine();
};

void tst_QtSystemInformation::speedText_data()
{
    QTest::addColumn<int>("megahertz");
    QTest::addColumn<QString>("text");
    QTest::newRow("3600") << 3600 << "3.60 GHz";
    // 2594 / 1000 is 2.594, which gives 2.59; the next row's 2.096 gives 2.10. Together they
    // require rounding to the nearest hundredth and a kept trailing zero, since cutting would give
    // 2.09.
    QTest::newRow("2594 rounds down") << 2594 << "2.59 GHz";
    QTest::newRow("2096") << 2096 << "2.10 GHz";
    // Zero stands for an unknown clock and still gives a complete text, not an empty one.
    QTest::newRow("unknown") << 0 << "0.00 GHz";
    QTest::newRow("below 1 GHz") << 800 << "0.80 GHz";
}

void tst_QtSystemInformation::speedText()
{
    QFETCH(int, megahertz);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::speedText(megahertz), text);
}

void tst_QtSystemInformation::memoryText_data()
{
    // The two figures come in different units: the installed size in KiB, the usable size in
    // bytes. Swapping them compiles, as both are quint64.
    QTest::addColumn<quint64>("installedKibibytes");
    QTest::addColumn<quint64>("usableBytes");
    QTest::addColumn<QString>("text");
    // 16777216 KiB / 1048576 is 16.00 and 17083420672 bytes / 1073741824 is 15.910, so the "GB" in
    // the text counts in powers of 1024.
    QTest::newRow("16 GiB") << Q_UINT64_C(16777216) << Q_UINT64_C(17083420672) << "16.00 GB (Usable 15.91 GB)";
    QTest::newRow("unknown") << Q_UINT64_C(0) << Q_UINT64_C(0) << "0.00 GB (Usable 0.00 GB)";
    QTest::newRow("24 GiB") << Q_UINT64_C(25165824) << Q_UINT64_C(25275953152) << "24.00 GB (Usable 23.54 GB)";
    // 2147483648 is one more than a signed 32-bit integer holds, so the row also needs 64-bit
    // arithmetic. The text has 2048.00, not 2,048.00.
    QTest::newRow("2 TiB, no grouping") << Q_UINT64_C(2147483648) << Q_UINT64_C(2199023255552)
                                         << "2048.00 GB (Usable 2048.00 GB)";
}

void tst_QtSystemInformation::memoryText()
{
    QFETCH(quint64, installedKibibytes);
    QFETCH(quint64, usableBytes);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::memoryText(installedKibibytes, usableBytes), text);
}

void tst_QtSystemInformation::figuresKeepFullStopInCommaLocale()
{
    // A default-constructed QLocale is a copy of the current default, kept here to be restored
    // below.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Makes sure the default now really has a decimal comma; otherwise the comparisons below would
    // prove nothing.
    QCOMPARE(QLocale().decimalPoint(), QLatin1Char(','));
    const QString speed = QtSystemInformation::speedText(3600);
    const QString memory = QtSystemInformation::memoryText(Q_UINT64_C(16777216), Q_UINT64_C(17083420672));
    // Restored before the comparisons: a failing QCOMPARE returns at once and would leave the
    // German default to the tests that follow.
    QLocale::setDefault(previous);
    QCOMPARE(speed, QStringLiteral("3.60 GHz"));
    QCOMPARE(memory, QStringLiteral("16.00 GB (Usable 15.91 GB)"));
}

void tst_QtSystemInformation::dateText_data()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Takes dates in the form of the __DATE__ macro: a three-letter English month, the day and the
    // year.
    QTest::addColumn<QString>("compilerDate");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("Jul 30 2022") << "Jul 30 2022" << english << "Saturday, July 30, 2022";
    // __DATE__ pads a one-digit day with a blank, so two blanks stand here, and splitting at each
    // single blank would yield an empty part.
    QTest::newRow("one-digit day") << "Jan  5 2023" << english << "Thursday, January 5, 2023";
    QTest::newRow("last day of year") << "Dec 31 2022" << english << "Saturday, December 31, 2022";
    // The locale governs only the output: the month is read as English "Jul" and written as
    // "Juli".
    QTest::newRow("German") << "Jul 30 2022" << QLocale(QLocale::German, QLocale::Germany)
                            << "Samstag, 30. Juli 2022";
    QTest::newRow("unknown month") << "Jux 30 2022" << english << "";
    // Each part is well formed, but the calendar has no such day. Like the other unusable dates,
    // it gives an empty text.
    QTest::newRow("no such day") << "Feb 30 2022" << english << "";
    QTest::newRow("empty") << "" << english << "";
    QTest::newRow("two parts") << "Jul 30" << english << "";
}

void tst_QtSystemInformation::dateText()
{
    QFETCH(QString, compilerDate);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::dateText(compilerDate, locale), text);
}

void tst_QtSystemInformation::processorText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("named") << "ARM Cortex-A72" << "ARM Cortex-A72 2.00 GHz";
    // Without a name the blank that separates it from the speed must go too.
    QTest::newRow("no name") << "" << "2.00 GHz";
}

void tst_QtSystemInformation::processorText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::processorText(name, QStringLiteral("2.00 GHz")), text);
}

void tst_QtSystemInformation::brandText_data()
{
    QTest::addColumn<QByteArray>("brand");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("AMD EPYC 7B13 64-Core Processor") << "AMD EPYC 7B13 64-Core Processor";
    // Only the outer blanks go; those inside, as around the @, stay.
    QTest::newRow("leading blanks") << QByteArray("       Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz")
                                    << "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz";
    QTest::newRow("trailing blanks") << QByteArray("Fake CPU   ") << "Fake CPU";
    // The length is given because the constructor would otherwise stop at the zero byte and the
    // row would test nothing: 8 bytes, the zero and 7 more make 16.
    QTest::newRow("cut at zero byte") << QByteArray("Fake CPU\0garbage", 16) << "Fake CPU";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("only blanks") << QByteArray("    ") << "";
    // The bytes c3 a9 are one character in UTF-8, so 10 bytes become 9 characters. Read as Latin-1
    // they would become 10.
    QTest::newRow("UTF-8") << QByteArray("Proc\xc3\xa9ssor") << QString::fromUtf8("Proc\xc3\xa9ssor");
}

void tst_QtSystemInformation::brandText()
{
    QFETCH(QByteArray, brand);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::brandText(brand), text);
}

void tst_QtSystemInformation::machineIdText_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("hex") << QByteArray("3d1219c7c4c5404aaa1f6d2a48adfda4") << "3d1219c7c4c5404aaa1f6d2a48adfda4";
    QTest::newRow("cut at zero byte") << QByteArray("abc\0def", 7) << "abc";
    QTest::newRow("zero first") << QByteArray("\0abc", 4) << "";
    // A null array stands for an id that could not be read, and gives an empty text like an id
    // that starts with a zero byte.
    QTest::newRow("unreadable") << QByteArray() << "";
}

void tst_QtSystemInformation::machineIdText()
{
    QFETCH(QByteArray, id);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::machineIdText(id), text);
}

void tst_QtSystemInformation::countText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("1000 en_US") << 1000 << english << "1,000";
    QTest::newRow("2 en_US") << 2 << english << "2";
    QTest::newRow("1000 de_DE") << 1000 << QLocale(QLocale::German, QLocale::Germany) << "1.000";
    // The C locale does not group digits. probesOnThisMachine() relies on this when it compares a
    // count with QString::number().
    QTest::newRow("1000 C") << 1000 << QLocale::c() << "1000";
}

void tst_QtSystemInformation::countText()
{
    QFETCH(int, count);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::countText(count, locale), text);
}

void tst_QtSystemInformation::languageStandardText_data()
{
    // long is the type of the __cplusplus macro, whose values the rows use.
    QTest::addColumn<long>("version");
    QTest::addColumn<QString>("text");
    // A case of its own: the year digits of 199711 are 97, yet the standard is called C++98. In
    // the other rows they match, as 11 does in 201103.
    QTest::newRow("C++98") << 199711L << "ISO C++98";
    QTest::newRow("C++11") << 201103L << "ISO C++11";
    QTest::newRow("C++17") << 201703L << "ISO C++17";
    QTest::newRow("C++20") << 202002L << "ISO C++20";
}

void tst_QtSystemInformation::languageStandardText()
{
    QFETCH(long, version);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::languageStandardText(version), text);
}

// Product names as Qt 5.15 gives them on each system, with the build number.
void tst_QtSystemInformation::systemText_data()
{
    QTest::addColumn<QString>("productName");
    // Needed because the product name says "Windows 10" for Windows 11 as well; only the build,
    // 22000 or higher, tells them apart.
    QTest::addColumn<int>("build");
    QTest::addColumn<QString>("text");
    const QString sevenSp1 = QStringLiteral("Windows 7 Version 6.1 (Build 7601: Service Pack 1)");
    QTest::newRow("7") << sevenSp1 << 7601 << sevenSp1;
    QTest::newRow("8.1") << "Windows 8.1 Version 6.3 (Build 9600)" << 9600 << "Windows 8.1 Version 6.3 (Build 9600)";
    QTest::newRow("10 22H2") << "Windows 10 Version 2009" << 19045 << "Windows 10 Version 2009";
    QTest::newRow("10 without release") << "Windows 10" << 10240 << "Windows 10";
    QTest::newRow("11 21H2") << "Windows 10 Version 2009" << 22000 << "Windows 11 Version 2009";
    QTest::newRow("11 23H2") << "Windows 10 Version 2009" << 22631 << "Windows 11 Version 2009";
    QTest::newRow("11 24H2") << "Windows 10 Version 2009" << 26100 << "Windows 11 Version 2009";
    QTest::newRow("11 without release") << "Windows 10" << 22631 << "Windows 11";
    QTest::newRow("Server 2016") << "Windows Server 2016 Version 1607" << 14393 << "Windows Server 2016 Version 1607";
    QTest::newRow("Server 2022") << "Windows Server 2019 Version 2009" << 20348 << "Windows Server 2019 Version 2009";
    // The same build as in the row "11 24H2". A server's name has to stay as it is, so the build
    // alone must not decide.
    QTest::newRow("Server 2025") << "Windows Server 2019 Version 2009" << 26100 << "Windows Server 2019 Version 2009";
    // -1 is passed where the system has no Windows build number.
    QTest::newRow("Linux") << "Debian GNU/Linux 12 (bookworm)" << -1 << "Debian GNU/Linux 12 (bookworm)";
    // Starts with "Windows 10" and has a build of Windows 11, but is another name: replacing the
    // bare prefix would make it "Windows 110".
    QTest::newRow("not Windows 10") << "Windows 100" << 22631 << "Windows 100";
}

void tst_QtSystemInformation::systemText()
{
    QFETCH(QString, productName);
    QFETCH(int, build);
    QFETCH(QString, text);
    QCOMPARE(QtSystemInformation::systemText(productName, build), text);
}

void tst_QtSystemInformation::probesOnThisMachine()
{
    const QString name = QtSystemInformation::processorName();
    const QString speed = QtSystemInformation::processorSpeed();
    const QString memory = QtSystemInformation::memorySize();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString built = QtSystemInformation::buildDate(english);
    // Puts the values found into the test's log, since the checks below accept a wide range of
    // them.
    qInfo().noquote() << "processor:" << name << "|" << speed << "| memory:" << memory << "| built:" << built
                      << "| machine id:" << QtSystemInformation::machineId()
                      << "| processors:" << QtSystemInformation::logicalProcessors(english)
                      << "| language:" << QtSystemInformation::languageStandard();

#ifdef Q_PROCESSOR_X86
    // Every x86 processor of this century spells its brand.
    QVERIFY(!name.isEmpty());
#endif
    // Holds for an empty name as well, which processors other than x86 may give.
    QCOMPARE(name, name.trimmed());
    QVERIFY(!name.contains(QChar(0)));

    const QRegularExpression speedPattern(QStringLiteral("^(\\d+)\\.(\\d\\d) GHz$"));
    const QRegularExpressionMatch speedMatch = speedPattern.match(speed);
    QVERIFY2(speedMatch.hasMatch(), qPrintable(speed));
    const double gigahertz = speed.section(QLatin1Char(' '), 0, 0).toDouble();
#ifdef Q_PROCESSOR_X86
    // Every x86 kernel states a clock, at least the current one.
    QVERIFY2(gigahertz >= 0.1 && gigahertz <= 10.0, qPrintable(speed));
#else
    // Other kernels may not know the clock; then 0.00.
    QVERIFY2(gigahertz == 0.0 || (gigahertz >= 0.1 && gigahertz <= 10.0), qPrintable(speed));
#endif

    const QRegularExpression memoryPattern(QStringLiteral("^(\\d+\\.\\d\\d) GB \\(Usable (\\d+\\.\\d\\d) GB\\)$"));
    const QRegularExpressionMatch memoryMatch = memoryPattern.match(memory);
    QVERIFY2(memoryMatch.hasMatch(), qPrintable(memory));
    const double installed = memoryMatch.captured(1).toDouble();
    const double usable = memoryMatch.captured(2).toDouble();
    // Unlike the clock, the memory size must be known on each machine: 0.00 fails here.
    QVERIFY2(usable > 0.05, qPrintable(memory));
    QVERIFY2(installed >= usable, qPrintable(memory));
    QVERIFY2(installed < 65536.0, qPrintable(memory));

    // Reads the text back with the locale and the long format it is written in; an empty text from
    // a failed conversion gives an invalid date.
    const QDate date = english.toDate(built, QLocale::LongFormat);
    QVERIFY2(date.isValid(), qPrintable(built));
    QVERIFY(date >= QDate(2020, 1, 1));
    // One day of slack lets a build pass that was made in a time zone where the next day had
    // already begun.
    QVERIFY(date <= QDate::currentDate().addDays(1));

    QCOMPARE(QtSystemInformation::logicalProcessors(QLocale::c()), QString::number(QThread::idealThreadCount()));
    QVERIFY(QtSystemInformation::languageStandard().startsWith(QLatin1String("ISO C++")));
}

// The test creates no window, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_QtSystemInformation)
#include "tst_qtsysteminformation.moc"
