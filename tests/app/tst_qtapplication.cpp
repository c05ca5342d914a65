#include "app/QtApplication.h"
#include "tests/support/AppProbe.h"
#include "tests/support/SettingsStore.h"

#include <QtTest>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>

#include <sddl.h>
#endif

// Runs copies of the probe program under chosen names and checks what they
// read from and write to the real store, a settings file on Linux and the
// registry on Windows, seen from outside the toolkit. Under Wine every run
// has a prefix of its own, so the registry starts without the program's keys.
class tst_QtApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void applicationName_data();
    void applicationName();
    void freshMachineReadsFalseAndWritesNothing();
    void saveRoundTrip();
    void setWithoutSaveKeepsStoredValue();
    void renamedCopyMovesSettingsAndLog_data();
    void renamedCopyMovesSettingsAndLog();
    void storedValueReadsAsFlag_data();
    void storedValueReadsAsFlag();
    void rainSettingsFrom_data();
    void rainSettingsFrom();
    void storedDefaultsAreTheExactDefaults();
    void rainSettingsRoundTrip_data();
    void rainSettingsRoundTrip();
    void badStoredValueGivesDefaultAndOneLogLine_data();
    void badStoredValueGivesDefaultAndOneLogLine();
#ifdef Q_OS_WIN
    void shortNameStartUsesTheLongName();
    void readOnlyFolderLogsToLocalAppData();
#else
    void unwritableLocationLosesSaveWithALogLine();
    void fileWrittenByHandReadsAsItsEditorMeantIt_data();
    void fileWrittenByHandReadsAsItsEditorMeantIt();
#endif

private:
    QString probeCopy(const QString &executable) const;
    QProcessEnvironment environment() const;
    AppProbe::Run run(const QString &program, const QStringList &arguments = {}) const;
    QString logDirectory(const QString &program) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

namespace {

// The program's file as each system installs it.
#ifdef Q_OS_WIN
const QString installed = QStringLiteral("Kelvane.scr");
#else
const QString installed = QStringLiteral("kelvane");
#endif
const QString installedName = QtApplication::applicationNameFor(installed);

QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

#ifdef Q_OS_WIN
bool setFolderAccess(const QString &folder, const wchar_t *descriptor)
{
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security, nullptr))
        return false;
    const BOOL set = SetFileSecurityW(QDir::toNativeSeparators(folder).toStdWString().c_str(),
                                      DACL_SECURITY_INFORMATION, security);
    LocalFree(security);
    return set;
}
#endif

} // namespace

void tst_QtApplication::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_store.reset(new SettingsStore);
    QVERIFY(m_store->isValid());
}

void tst_QtApplication::cleanup()
{
    m_store.reset();
    m_dir.reset();
}

// A copy of the probe under the file name executable, in a folder of its own.
QString tst_QtApplication::probeCopy(const QString &executable) const
{
    const QString path = m_dir->filePath(QStringLiteral("bin-") + executable + QLatin1Char('/') + executable);
    return AppProbe::copyTo(path) ? path : QString();
}

// The store's, with a state directory of the test's own for the log.
QProcessEnvironment tst_QtApplication::environment() const
{
    QProcessEnvironment environment = m_store->environment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
    return environment;
}

AppProbe::Run tst_QtApplication::run(const QString &program, const QStringList &arguments) const
{
    return AppProbe::run(program, arguments, environment());
}

// Where a copy's log goes: beside it on Windows, in the state directory elsewhere.
QString tst_QtApplication::logDirectory(const QString &program) const
{
#ifdef Q_OS_WIN
    return QFileInfo(program).absolutePath();
#else
    Q_UNUSED(program)
    return m_dir->filePath(QStringLiteral("state"));
#endif
}

void tst_QtApplication::applicationName_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "kelvane" << "kelvane";
    QTest::newRow("screensaver") << "Kelvane.scr" << "Kelvane";
    QTest::newRow("two dots") << "my.saver.scr" << "my";
}

void tst_QtApplication::applicationName()
{
    QFETCH(QString, executable);
    QFETCH(QString, name);
    QCOMPARE(QtApplication::applicationNameFor(executable), name);
}

void tst_QtApplication::freshMachineReadsFalseAndWritesNothing()
{
    const QString probe = probeCopy(installed);
    const AppProbe::Run result = run(probe);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, false);
    QCOMPARE(m_store->added(), QStringList());
    // Nothing is made for the log, beside the program or in the state
    // directory, before there is a failure to log.
    QCOMPARE(entries(QFileInfo(probe).absolutePath()), QStringList{ installed });
    QCOMPARE(entries(m_dir->path()), QStringList{ QStringLiteral("bin-") + installed });
}

void tst_QtApplication::saveRoundTrip()
{
    const QString probe = probeCopy(installed);
    QCOMPARE(run(probe, { "save", "1" }).exitCode, 0);
    QCOMPARE(m_store->added(), QStringList{ m_store->location(installedName) });
    QCOMPARE(m_store->read(installedName, QStringLiteral("ManualClose")), SettingsStore::text(QStringLiteral("true")));
    QCOMPARE(run(probe).manualClose, true);

    QCOMPARE(run(probe, { "save", "0" }).exitCode, 0);
    QCOMPARE(m_store->read(installedName, QStringLiteral("ManualClose")), SettingsStore::text(QStringLiteral("false")));
    QCOMPARE(run(probe).manualClose, false);
    QCOMPARE(m_store->added(), QStringList{ m_store->location(installedName) });
}

void tst_QtApplication::setWithoutSaveKeepsStoredValue()
{
    const QString probe = probeCopy(installed);
    QCOMPARE(run(probe, { "save", "1" }).exitCode, 0);
    const StoredSetting before = m_store->read(installedName);

    QCOMPARE(run(probe, { "set", "0" }).exitCode, 0);
    QCOMPARE(m_store->read(installedName), before);
    QCOMPARE(run(probe).manualClose, true);
}

void tst_QtApplication::renamedCopyMovesSettingsAndLog_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("name");
#ifndef Q_OS_WIN
    // Windows starts no program without an extension.
    QTest::newRow("Y") << "Y" << "Y";
#endif
    QTest::newRow("Y.scr") << "Y.scr" << "Y";
    QTest::newRow("Y.exe") << "Y.exe" << "Y";
    QTest::newRow("my.saver.scr") << "my.saver.scr" << "my";
    QTest::newRow("My.Saver.scr") << "My.Saver.scr" << "My";
}

void tst_QtApplication::renamedCopyMovesSettingsAndLog()
{
    QFETCH(QString, executable);
    QFETCH(QString, name);
    const QString probe = probeCopy(executable);

    const AppProbe::Run result = run(probe, { "save", "1" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.logFilePath, logDirectory(probe) + QLatin1Char('/') + name + QStringLiteral(".log"));
    QCOMPARE(m_store->added(), QStringList{ m_store->location(name) });
    QCOMPARE(m_store->read(name, QStringLiteral("ManualClose")), SettingsStore::text(QStringLiteral("true")));
    QCOMPARE(run(probe).manualClose, true);
}

// Values that another program, or a hand in an editor, may have left. A
// flag that locks out keyboard and mouse turns on only for a plain yes.
void tst_QtApplication::storedValueReadsAsFlag_data()
{
    QTest::addColumn<StoredSetting>("stored");
    QTest::addColumn<bool>("manualClose");
    const auto addText = [](const char *text, bool manualClose) {
        QTest::newRow(qPrintable(QStringLiteral("text '%1'").arg(QLatin1String(text))))
            << SettingsStore::text(QLatin1String(text)) << manualClose;
    };
    for (const char *text : { "false", "no", "off", "yes", "on", "2", "-1", "truth", "", "true, 1" })
        addText(text, false);
    for (const char *text : { "true", "TRUE", "True", "1" })
        addText(text, true);
#ifdef Q_OS_WIN
    QTest::newRow("binary") << StoredSetting{ REG_BINARY, QByteArray::fromHex("00ff1337") } << false;
    QTest::newRow("number 0") << StoredSetting{ REG_DWORD, QByteArray(4, '\0') } << false;
    QTest::newRow("number 1") << StoredSetting{ REG_DWORD, QByteArray::fromHex("01000000") } << true;
    QTest::newRow("number 2") << StoredSetting{ REG_DWORD, QByteArray::fromHex("02000000") } << true;
    QTest::newRow("wide number") << StoredSetting{ REG_QWORD, QByteArray::fromHex("0000000001000000") } << true;
#else
    QTest::newRow("empty file") << StoredSetting{ QByteArray() } << false;
    QTest::newRow("binary file") << StoredSetting{ QByteArray::fromHex("00ff13370a5b0000feedface0a3d3d") } << false;
    QTest::newRow("other keys only") << StoredSetting{ QByteArray("[General]\nSomethingElse=true\n") } << false;
#endif
}

void tst_QtApplication::storedValueReadsAsFlag()
{
    QFETCH(StoredSetting, stored);
    QFETCH(bool, manualClose);
    const QString probe = probeCopy(installed);
    QVERIFY(m_store->write(installedName, stored));

    const AppProbe::Run result = run(probe);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, manualClose);
}

// How each stored value of the picture's settings reads: taken when it is
// exactly in form and range, else the default and one line of complaint.
void tst_QtApplication::rainSettingsFrom_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    // The value as it is stored again; empty for the default.
    QTest::addColumn<QString>("taken");
    const auto add = [](const char *key, const QVariant &stored, const QString &taken) {
        const QString shown = stored.userType() == QMetaType::QStringList ? stored.toStringList().join(QLatin1Char('|'))
                                                                          : stored.toString();
        QTest::newRow(qPrintable(QStringLiteral("%1 '%2' %3").arg(QLatin1String(key), shown, QLatin1String(stored.typeName()))))
            << QString::fromLatin1(key) << stored << taken;
    };
    const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };

    add("HeadColor", text("#ff0000"), "#ff0000");
    add("HeadColor", text("#00FF7f"), "#00ff7f");
    add("HeadColor", text("#abffd1"), "#abffd1");
    add("TailColor", text("#000000"), "#000000");
    add("TailColor", text("#ffffff"), "#ffffff");
    for (const char *bad : { "", "ff0000", "#ff000", "#ff00000", "#gg0000", "red", "#f00", "#80ff0000", "#ff000080", " #ff0000",
                             "#ff0000 ", "rgb(255,0,0)" }) {
        add("HeadColor", text(bad), QString());
        add("TailColor", text(bad), QString());
    }

    add("Speed", text("1"), "1");
    add("Speed", text("0.25"), "0.25");
    add("Speed", text("4"), "4");
    add("Speed", text("4.0"), "4");
    add("Speed", text("2.5"), "2.5");
    add("Speed", text(".5"), "0.5");
    for (const char *bad : { "", "0", "0.24", "4.01", "5", "-1", "1e0", "nan", "inf", "1,5", "2x", " 1", "1.2.3",
                             "." })
        add("Speed", text(bad), QString());

    add("FrameRate", text("10"), "10");
    add("FrameRate", text("40"), "40");
    add("FrameRate", text("60"), "60");
    add("FrameRate", text("33"), "33");
    add("FrameRate", text("display"), "display");
    for (const char *bad : { "", "0", "9", "61", "1000", "-20", "30.5", "Display", "fast", " 30" })
        add("FrameRate", text(bad), QString());
    // The registry keeps a number that someone stored as one.
    add("FrameRate", QVariant(30), "30");
    add("FrameRate", QVariant(120), QString());

    add("Screens", text("same"), "same");
    add("Screens", text("across"), "across");
    add("Screens", text("apart"), "apart");
    for (const char *bad : { "", "Across", "both", " same", "same ", "1" })
        add("Screens", text(bad), QString());

    add("Background", text("/home/someone/Pictures/city.png"), "/home/someone/Pictures/city.png");
    add("Background", text(""), QString());
    // A settings file gives text with an unquoted comma as a list.
    add("Background", QVariant(QStringList{ "a", "b" }), QString());
    add("Speed", QVariant(QStringList{ "1", "2" }), QString());
}

void tst_QtApplication::rainSettingsFrom()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, taken);
    QStringList problems;
    const QtRainSettings settings = QtApplication::rainSettingsFrom({ { key, stored } }, &problems);
    QMap<QString, QString> expected = QtRainSettings().texts();
    const bool empty = stored.userType() == QMetaType::QString && stored.toString().isEmpty();
    if (!taken.isEmpty())
        expected.insert(key, taken);
    QCOMPARE(settings.texts(), expected);
    // Only a value that was not taken is complained of: an empty file name
    // is no picture, which is no fault.
    const bool complained = taken.isEmpty() && !(key == QLatin1String("Background") && empty);
    QCOMPARE(problems.size(), complained ? 1 : 0);
    if (complained) {
        QVERIFY2(problems.first().contains(key), qPrintable(problems.first()));
        if (stored.userType() == QMetaType::QString)
            QVERIFY2(problems.first().contains(QLatin1Char('"') + stored.toString() + QLatin1Char('"')),
                     qPrintable(problems.first()));
    }
}

// The defaults are floats that 8 bits do not hold; stored and read back, or
// picked again in a colour dialog, they must still be exactly the defaults,
// or the default picture would change.
void tst_QtApplication::storedDefaultsAreTheExactDefaults()
{
    const QtRainSettings defaults;
    QMap<QString, QString> stored = defaults.texts();
    QCOMPARE(stored.value(QStringLiteral("HeadColor")), QStringLiteral("#abffd1"));
    QCOMPARE(stored.value(QStringLiteral("TailColor")), QStringLiteral("#40cc66"));
    QCOMPARE(stored.value(QStringLiteral("Speed")), QStringLiteral("1"));
    QCOMPARE(stored.value(QStringLiteral("FrameRate")), QStringLiteral("40"));
    QCOMPARE(stored.value(QStringLiteral("Background")), QString());
    QCOMPARE(stored.value(QStringLiteral("Screens")), QStringLiteral("same"));

    QVariantMap values;
    for (auto value = stored.cbegin(); value != stored.cend(); ++value)
        values.insert(value.key(), value.value());
    QStringList problems;
    const QtRainSettings read = QtApplication::rainSettingsFrom(values, &problems);
    QCOMPARE(problems, QStringList());
    QVERIFY(read == defaults);
    QCOMPARE(read.headColor, QtRainSettings::defaultHeadColor());
    QCOMPARE(read.tailColor, QtRainSettings::defaultTailColor());
    QCOMPARE(QtRainSettings::colorFrom(QColor(171, 255, 209), QtRainSettings::defaultHeadColor()),
             QtRainSettings::defaultHeadColor());
    // A colour one step off is the user's own.
    QCOMPARE(QtRainSettings::colorFrom(QColor(171, 255, 208), QtRainSettings::defaultHeadColor()),
             QVector3D(171 / 255.0f, 1.0f, 208 / 255.0f));
}

void tst_QtApplication::rainSettingsRoundTrip_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::newRow("colours") << QStringList{ "HeadColor=#ffffff", "TailColor=#ff0000" };
    QTest::newRow("slow, capped") << QStringList{ "Speed=0.25", "FrameRate=10" };
    QTest::newRow("fast, display rate") << QStringList{ "Speed=4", "FrameRate=display" };
    QTest::newRow("quarter steps") << QStringList{ "Speed=1.75", "FrameRate=60" };
    QTest::newRow("across the screens") << QStringList{ "Screens=across" };
    QTest::newRow("screens apart") << QStringList{ "Screens=apart", "Speed=2" };
    QTest::newRow("plain picture") << QStringList{ "Background=" + QDir::tempPath() + "/city.png" };
    // What a settings file must quote or escape, and text beyond ASCII.
    QTest::newRow("awkward picture")
        << QStringList{ QStringLiteral("Background=") + QDir::tempPath()
                        + QStringLiteral("/@a, b; c=d #e \"f\" \u00e9\u6771 g.png") };
}

void tst_QtApplication::rainSettingsRoundTrip()
{
    QFETCH(QStringList, given);
    const QString probe = probeCopy(installed);
    QMap<QString, QString> expected = QtRainSettings().texts();
    for (const QString &setting : given)
        expected.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QCOMPARE(run(probe, QStringList{ "save", "1" } + given).exitCode, 0);
    const AppProbe::Run again = run(probe);
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.rainSettings, expected);
    QCOMPARE(again.manualClose, true);
    // Every setting given is in the store under its key, in its text form,
    // which a settings file escapes where it must; the others, never
    // changed, are not written at all.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9#./:_-]+\\z"));
    for (auto value = expected.cbegin(); value != expected.cend(); ++value) {
        const bool changed = !given.filter(QRegularExpression(QLatin1Char('^') + value.key() + QLatin1Char('='))).isEmpty();
        if (!changed)
            QCOMPARE(m_store->read(installedName, value.key()), StoredSetting());
        else if (plain.match(value.value()).hasMatch())
            QCOMPARE(m_store->read(installedName, value.key()), SettingsStore::text(value.key(), value.value()));
    }
    // Saving the defaults again restores them.
    QCOMPARE(run(probe, { "save", "0" }).exitCode, 0);
    QCOMPARE(run(probe).rainSettings, QtRainSettings().texts());
    QVERIFY(!QFileInfo::exists(logDirectory(probe) + QLatin1Char('/') + installedName + QStringLiteral(".log")));
}

// Values that a hand in an editor, or another program, may have left: each
// gives the default, and one line in the log when the program starts.
void tst_QtApplication::badStoredValueGivesDefaultAndOneLogLine_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("head colour malformed") << "HeadColor" << "green";
    QTest::newRow("head colour empty") << "HeadColor" << "";
    QTest::newRow("tail colour short") << "TailColor" << "#12345";
    QTest::newRow("speed too slow") << "Speed" << "0.1";
    QTest::newRow("speed too fast") << "Speed" << "10";
    QTest::newRow("speed malformed") << "Speed" << "fast";
    QTest::newRow("speed empty") << "Speed" << "";
    QTest::newRow("frame rate too low") << "FrameRate" << "5";
    QTest::newRow("frame rate too high") << "FrameRate" << "240";
    QTest::newRow("frame rate malformed") << "FrameRate" << "vsync";
    QTest::newRow("frame rate empty") << "FrameRate" << "";
    QTest::newRow("screens unknown") << "Screens" << "mirrored";
}

void tst_QtApplication::badStoredValueGivesDefaultAndOneLogLine()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString probe = probeCopy(installed);
    QVERIFY(m_store->write(installedName, SettingsStore::text(key, value)));

    const AppProbe::Run result = run(probe);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.rainSettings, QtRainSettings().texts());
    QFile log(logDirectory(probe) + QLatin1Char('/') + installedName + QStringLiteral(".log"));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(key), qPrintable(lines.first()));
}

#ifdef Q_OS_WIN
// The screensaver host keeps the current screensaver's path in its short
// 8.3 form and starts it by that path when the machine goes idle.
void tst_QtApplication::shortNameStartUsesTheLongName()
{
    const QString probe = probeCopy(QStringLiteral("My Saver.scr"));
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length =
        GetShortPathNameW(QDir::toNativeSeparators(probe).toStdWString().c_str(), shortPath, MAX_PATH);
    QVERIFY(length > 0 && length < MAX_PATH);
    const QString shortProgram = QString::fromWCharArray(shortPath, int(length));
    const QString shortName = QFileInfo(shortProgram).completeBaseName();
    qInfo("started as %s", qPrintable(shortProgram));
    QVERIFY2(shortName != QLatin1String("My Saver"), "the file system gives the copy a short name of its own");

    const AppProbe::Run result = run(shortProgram, { "save", "1" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.logFilePath, QFileInfo(probe).absolutePath() + QStringLiteral("/My Saver.log"));
    QCOMPARE(m_store->added(), QStringList{ m_store->location(QStringLiteral("My Saver")) });
    QCOMPARE(m_store->read(QStringLiteral("My Saver")), SettingsStore::text(QStringLiteral("true")));
    QCOMPARE(run(shortProgram).manualClose, true);
}

// A copy that its user may not write beside, as one installed in Program Files.
void tst_QtApplication::readOnlyFolderLogsToLocalAppData()
{
    const QString probe = probeCopy(installed);
    const QString folder = QFileInfo(probe).absolutePath();
    // Reading and running for everyone, and no more.
    QVERIFY(setFolderAccess(folder, L"D:P(A;OICI;FRFX;;;WD)"));
    const AppProbe::Run result = run(probe);
    QVERIFY(setFolderAccess(folder, L"D:P(A;OICI;FA;;;WD)"));

    QCOMPARE(result.exitCode, 0);
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    QVERIFY(!localAppData.isEmpty());
    QCOMPARE(result.logFilePath, localAppData + QStringLiteral("/Kelvane/Kelvane.log"));
    // Nothing is made before there is a failure to log.
    QVERIFY(!QFileInfo::exists(localAppData + QStringLiteral("/Kelvane")));
}
#else
void tst_QtApplication::unwritableLocationLosesSaveWithALogLine()
{
    // A regular file where the config directory should be: nothing can be
    // created below it, whatever the user's privileges.
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment blocked = environment();
    blocked.insert(QStringLiteral("XDG_CONFIG_HOME"), blocker + QStringLiteral("/config"));

    const QString probe = probeCopy(installed);
    QCOMPARE(AppProbe::run(probe, { "save", "1" }, blocked).exitCode, 0);
    QCOMPARE(AppProbe::run(probe, {}, blocked).manualClose, false);
    QCOMPARE(QFileInfo(blocker).size(), 0);
    // The user is told, in the log, one line a save.
    QCOMPARE(entries(m_dir->path()), QStringList({ "bin-kelvane", "blocker", "state" }));
    QFile log(m_dir->filePath(QStringLiteral("state/kelvane.log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), "The settings could not be saved in " + QFile::encodeName(blocker)
                 + "/config/kelvane.conf: it is no settings file that can be written whole.\n");
}

// A settings file typed in an editor is UTF-8; an older one may be Latin-1,
// as the toolkit reads every file. Each reads as it was meant, and a save
// writes the file so that every reader, an earlier Kelvane's too, reads the
// same: text beyond ASCII as escapes.
void tst_QtApplication::fileWrittenByHandReadsAsItsEditorMeantIt_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("background");
    const QString path = QString::fromUtf8("/tmp/\u00dcn\u00efc\u00f8d\u00e9 \u6771.png");
    QTest::newRow("UTF-8") << QByteArray("[General]\nBackground=") + path.toUtf8() + "\nTailColor=#ff0000\n" << path;
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xef\xbb\xbf[General]\nBackground=") + path.toUtf8() + "\nTailColor=#ff0000\n" << path;
    QTest::newRow("Latin-1") << QByteArray("[General]\nBackground=/tmp/caf\xe9.png\nTailColor=#ff0000\n")
                             << QString::fromUtf8("/tmp/caf\u00e9.png");
    QTest::newRow("escapes, as Kelvane writes") << QByteArray("[General]\nBackground=/tmp/caf\\xe9.png\nTailColor=#ff0000\n")
                                               << QString::fromUtf8("/tmp/caf\u00e9.png");
}

void tst_QtApplication::fileWrittenByHandReadsAsItsEditorMeantIt()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, background);
    const QString probe = probeCopy(installed);
    QVERIFY(m_store->write(installedName, StoredSetting{ content }));

    const AppProbe::Run read = run(probe);
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.rainSettings.value(QStringLiteral("Background")), background);

    // A save of another setting keeps the picture's path as it was meant.
    QCOMPARE(run(probe, { "save", "1", "Background=" + background, "TailColor=#ff0000" }).exitCode, 0);
    const AppProbe::Run again = run(probe);
    QCOMPARE(again.manualClose, true);
    QCOMPARE(again.rainSettings.value(QStringLiteral("Background")), background);
    QCOMPARE(again.rainSettings.value(QStringLiteral("TailColor")), QStringLiteral("#ff0000"));
    QFile file(m_store->location(installedName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(std::all_of(written.cbegin(), written.cend(), [](char c) { return uchar(c) < 0x80; }), written.constData());
    QCOMPARE(QSettings(file.fileName(), QSettings::IniFormat).value(QStringLiteral("Background")).toString(), background);
}
#endif

QTEST_GUILESS_MAIN(tst_QtApplication)
#include "tst_qtapplication.moc"
