/*
 * Tests how the file name a program is started under decides where its settings and log go. A test
 * makes a copy of the probe with probeCopy, starts it with run, which turns two lines of output
 * into a Run, and compares that with what Registry finds under the key for the name. The copies
 * stay in one temporary folder shared by the tests, while the keys go after each test, so a test
 * may count on absent keys but not on an absent copy. Each run is a new process, so a setting seen
 * by a second run must have come from the registry.
 */
#include "tests/support/Registry.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

#include <sddl.h>

// Runs copies of the probe program under chosen names and checks what they
// read from and write to the registry, asked through Win32 itself. Every run
// has a Wine prefix of its own, so the keys start absent.
class tst_QtApplicationRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshMachineReadsFalseAndWritesNothing();
    void saveRoundTrip();
    void setWithoutSaveKeepsStoredValue();
    void renamedCopyMovesSettingsAndLog_data();
    void renamedCopyMovesSettingsAndLog();
    void storedValueReadsAsFlag_data();
    void storedValueReadsAsFlag();
    void shortNameStartUsesTheLongName();
    void readOnlyFolderLogsToLocalAppData();

private:
    // What one run of the probe reported. exitCode is -1 when the process did not start, did not
    // finish in time or crashed. Missing output gives an empty path and false, so a test that
    // expects false checks exitCode first.
    struct Run {
        int exitCode;
        QString logFilePath;
        bool manualClose;
    };
    QString probeCopy(const QString &executable);
    static Run run(const QString &program, const QStringList &arguments = {});
    static QString settingsKey(const QString &name);
    static Registry::Value stored(const QString &name);
    static bool setFolderAccess(const QString &folder, const wchar_t *descriptor);

    QTemporaryDir m_dir;
    // Key names that cleanup deletes. probeCopy adds the name of each copy, and a test that may
    // touch a further key adds that one itself.
    QStringList m_names;
};

namespace {

// A REG_SZ value's data: UTF-16 with its terminating null.
template <std::size_t size>
QByteArray wideText(const wchar_t (&text)[size])
{
    return QByteArray(reinterpret_cast<const char *>(text), int(sizeof text));
}

} // namespace

void tst_QtApplicationRegistry::init()
{
    // The folder is made once, with the test object. If this check fails, Qt Test skips the test
    // function that was about to run.
    QVERIFY(m_dir.isValid());
}

void tst_QtApplicationRegistry::cleanup()
{
    // Runs after each test function and each data row, also after a failed one. Several tests
    // share the key Kelvane, so a value left by one would break those that expect the key to be
    // absent. A test that only reads makes no key, so the call also meets absent ones.
    for (const QString &name : qAsConst(m_names))
        Registry::deleteKey(settingsKey(name));
    m_names.clear();
}

// Gives each executable name a folder of its own, such as bin-Y.exe, so that a log written beside
// one copy cannot be mistaken for another's. A copy made by an earlier test or data row is used
// again. If copying fails, the run that follows cannot start and reports -1.
QString tst_QtApplicationRegistry::probeCopy(const QString &executable)
{
    const QString directory = m_dir.path() + QStringLiteral("/bin-") + executable;
    QDir().mkpath(directory);
    const QString path = directory + QLatin1Char('/') + executable;
    if (!QFile::exists(path))
        QFile::copy(QFINDTESTDATA("appprobe.exe"), path);
    // The key name ends at the first dot: My.Saver.scr gives "My", and "My Saver.scr" gives "My
    // Saver".
    m_names << executable.section(QLatin1Char('.'), 0, 0);
    return path;
}

tst_QtApplicationRegistry::Run tst_QtApplicationRegistry::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False both for a timeout and for a program that could not be started. The QProcess
    // destructor then kills a process that is still running.
    if (!process.waitForFinished(TimeLimit::startUnderWine()))
        return { -1, {}, false };
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // After a crash exitCode() means nothing, hence the -1. value() returns an empty string for a
    // line that is not there, and trimmed() takes off the carriage return of a Windows line end.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             lines.value(0).trimmed(), lines.value(1).trimmed() == QLatin1String("true") };
}

QString tst_QtApplicationRegistry::settingsKey(const QString &name)
{
    return QStringLiteral("Software\\") + name;
}

Registry::Value tst_QtApplicationRegistry::stored(const QString &name)
{
    return Registry::value(settingsKey(name), QStringLiteral("ManualClose"));
}

void tst_QtApplicationRegistry::freshMachineReadsFalseAndWritesNothing()
{
    const Run result = run(probeCopy(QStringLiteral("Kelvane.scr")));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, false);
    // Reading the setting must not create the key as a side effect.
    QVERIFY(!Registry::keyExists(settingsKey(QStringLiteral("Kelvane"))));
}

void tst_QtApplicationRegistry::saveRoundTrip()
{
    const QString probe = probeCopy(QStringLiteral("Kelvane.scr"));
    QCOMPARE(run(probe, { "save", "1" }).exitCode, 0);
    const Registry::Value value = stored(QStringLiteral("Kelvane"));
    QVERIFY(value.exists);
    // The flag is kept as the text "true" or "false", not as a number.
    QCOMPARE(value.type, DWORD(REG_SZ));
    QCOMPARE(value.text, QStringLiteral("true"));
    QCOMPARE(run(probe).manualClose, true);

    QCOMPARE(run(probe, { "save", "0" }).exitCode, 0);
    QCOMPARE(stored(QStringLiteral("Kelvane")).text, QStringLiteral("false"));
    QCOMPARE(run(probe).manualClose, false);
}

void tst_QtApplicationRegistry::setWithoutSaveKeepsStoredValue()
{
    const QString probe = probeCopy(QStringLiteral("Kelvane.scr"));
    run(probe, { "save", "1" });
    // "set" changes the flag in the running probe without storing it. The exit code of the save
    // before it needs no check: without a stored "true" the next comparison fails.
    QCOMPARE(run(probe, { "set", "0" }).exitCode, 0);
    QCOMPARE(stored(QStringLiteral("Kelvane")).text, QStringLiteral("true"));
    QCOMPARE(run(probe).manualClose, true);
}

void tst_QtApplicationRegistry::renamedCopyMovesSettingsAndLog_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("name");
    QTest::newRow("My.Saver.scr") << "My.Saver.scr" << "My";
    QTest::newRow("Y.exe") << "Y.exe" << "Y";
}

void tst_QtApplicationRegistry::renamedCopyMovesSettingsAndLog()
{
    QFETCH(QString, executable);
    QFETCH(QString, name);
    const QString probe = probeCopy(executable);

    const Run result = run(probe, { "save", "1" });
    QCOMPARE(result.exitCode, 0);
    // For Y.exe this is the copy's own folder, bin-Y.exe, with Y.log in it. The log is named by
    // the same rule as the key.
    QCOMPARE(result.logFilePath, QFileInfo(probe).absolutePath() + QLatin1Char('/') + name + QStringLiteral(".log"));
    QCOMPARE(stored(name).text, QStringLiteral("true"));
    // Neither the usual name nor the full file name with its extension may serve as the key.
    QVERIFY(!Registry::keyExists(settingsKey(QStringLiteral("Kelvane"))));
    QVERIFY(!Registry::keyExists(settingsKey(executable)));
    QCOMPARE(run(probe).manualClose, true);
}

// Values that another program, or a hand in regedit, may have left. A flag
// that locks out keyboard and mouse turns on only for a plain yes.
void tst_QtApplicationRegistry::storedValueReadsAsFlag_data()
{
    QTest::addColumn<DWORD>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("manualClose");
    // Qt's own conversion from text to bool takes everything but an empty text, "0" and "false" as
    // true, so the rows for "no", "off", "yes" and "2" fail if the probe relies on it. Numbers
    // follow a wider rule than texts: 2 as a number is true, "2" as text is false.
    QTest::newRow("binary") << DWORD(REG_BINARY) << QByteArray::fromHex("00ff1337") << false;
    QTest::newRow("empty text") << DWORD(REG_SZ) << QByteArray(2, '\0') << false;
    QTest::newRow("number 0") << DWORD(REG_DWORD) << QByteArray(4, '\0') << false;
    QTest::newRow("text false") << DWORD(REG_SZ) << wideText(L"false") << false;
    QTest::newRow("text no") << DWORD(REG_SZ) << wideText(L"no") << false;
    QTest::newRow("text off") << DWORD(REG_SZ) << wideText(L"off") << false;
    QTest::newRow("text yes") << DWORD(REG_SZ) << wideText(L"yes") << false;
    QTest::newRow("text 2") << DWORD(REG_SZ) << wideText(L"2") << false;
    QTest::newRow("text TRUE") << DWORD(REG_SZ) << wideText(L"TRUE") << true;
    QTest::newRow("text 1") << DWORD(REG_SZ) << wideText(L"1") << true;
    QTest::newRow("number 1") << DWORD(REG_DWORD) << QByteArray::fromHex("01000000") << true;
    QTest::newRow("number 2") << DWORD(REG_DWORD) << QByteArray::fromHex("02000000") << true;
    // The bytes are little-endian, so this is 4294967296, or 2 to the power of 32. Its lower 32
    // bits are zero, and a read cut down to 32 bits would give false.
    QTest::newRow("wide number") << DWORD(REG_QWORD) << QByteArray::fromHex("0000000001000000") << true;
}

void tst_QtApplicationRegistry::storedValueReadsAsFlag()
{
    QFETCH(DWORD, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, manualClose);
    const QString probe = probeCopy(QStringLiteral("Kelvane.scr"));
    // Plants the value, with its type and raw bytes, before the probe starts.
    QVERIFY(Registry::setValue(settingsKey(QStringLiteral("Kelvane")), QStringLiteral("ManualClose"), type, data));

    const Run result = run(probe);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, manualClose);
}

// The screensaver host keeps the current screensaver's path in its short
// 8.3 form and starts it by that path when the machine goes idle.
void tst_QtApplicationRegistry::shortNameStartUsesTheLongName()
{
    const QString probe = probeCopy(QStringLiteral("My Saver.scr"));
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length =
        GetShortPathNameW(QDir::toNativeSeparators(probe).toStdWString().c_str(), shortPath, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more means that the buffer was too small. In
    // both cases shortPath holds no usable path.
    QVERIFY(length > 0 && length < MAX_PATH);
    const QString shortProgram = QString::fromWCharArray(shortPath, int(length));
    const QString shortName = QFileInfo(shortProgram).completeBaseName();
    qInfo("started as %s", qPrintable(shortProgram));
    // A volume that makes no short names returns the long one. The test would then pass without
    // showing anything, so it fails here instead.
    QVERIFY2(shortName != QLatin1String("My Saver"), "the file system gives the copy a short name of its own");
    // Should the probe save under the short name after all, cleanup removes that key too.
    m_names << shortName;

    const Run result = run(shortProgram, { "save", "1" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.logFilePath, QFileInfo(probe).absolutePath() + QStringLiteral("/My Saver.log"));
    QCOMPARE(stored(QStringLiteral("My Saver")).text, QStringLiteral("true"));
    QVERIFY(!Registry::keyExists(settingsKey(shortName)));
    QCOMPARE(run(shortProgram).manualClose, true);
}

// Replaces the folder's access list with the one written in SDDL. In the texts used here "D:P"
// starts a list that inherits nothing from the parent folder, "OICI" passes the entry on to files
// and subfolders, and "WD" stands for everyone. The converted descriptor is allocated by Windows
// and must be released with LocalFree, whether or not setting it worked.
bool tst_QtApplicationRegistry::setFolderAccess(const QString &folder, const wchar_t *descriptor)
{
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security, nullptr))
        return false;
    const BOOL set = SetFileSecurityW(QDir::toNativeSeparators(folder).toStdWString().c_str(),
                                      DACL_SECURITY_INFORMATION, security);
    LocalFree(security);
    return set;
}

// A copy that its user may not write beside, as one installed in Program Files.
void tst_QtApplicationRegistry::readOnlyFolderLogsToLocalAppData()
{
    const QString probe = probeCopy(QStringLiteral("Kelvane.scr"));
    const QString folder = QFileInfo(probe).absolutePath();
    // Reading and running for everyone, and no more.
    QVERIFY(setFolderAccess(folder, L"D:P(A;OICI;FRFX;;;WD)"));
    const Run result = run(probe);
    // Full access comes back before the results are compared: a failing QCOMPARE leaves the
    // function at once, and the folder would stay read-only for later tests and for the removal of
    // m_dir.
    QVERIFY(setFolderAccess(folder, L"D:P(A;OICI;FA;;;WD)"));

    QCOMPARE(result.exitCode, 0);
    // The probe inherits this process's environment, so both see the same LOCALAPPDATA.
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    QVERIFY(!localAppData.isEmpty());
    QCOMPARE(result.logFilePath, localAppData + QStringLiteral("/Kelvane/Kelvane.log"));
    // Nothing is made before there is a failure to log.
    QVERIFY(!QFileInfo::exists(localAppData + QStringLiteral("/Kelvane")));
}

QTEST_GUILESS_MAIN(tst_QtApplicationRegistry)
#include "tst_qtapplicationregistry.moc"
