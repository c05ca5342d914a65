#include "app/QtApplication.h"
#include "tests/support/AppProbe.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The settings store under faults that a user's machine can really have:
// missing or odd config locations, files that are no settings files,
// malformed content, a file the user may not change, and saves that run out
// of space half-way. Each run is the real application object in its own
// process (the probe), against real files.
class tst_SettingsFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void missingConfigDirectory();
    void storeThatIsNoFile_data();
    void storeThatIsNoFile();
    void linkedFileIsWrittenThroughTheLink();
    void malformedFileTakesTheFlag_data();
    void malformedFileTakesTheFlag();
    void saveCutShortKeepsTheOldFile_data();
    void saveCutShortKeepsTheOldFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void permissionsKeepTheFile_data();
    void permissionsKeepTheFile();
    void largeFileSavesInProportion();

private:
    AppProbe::Run run(const QStringList &arguments, const QString &configHome, const QStringList &wrapper = {}) const;
    QString configHome(const QString &name) const;
    // Where the probe's log goes, beside its config home.
    QString stateHome() const;
    static QStringList entries(const QString &directory);
    static QByteArray read(const QString &path);
    static bool write(const QString &path, const QByteArray &content);
    static bool canDropPrivileges();

    QTemporaryDir m_dir;
    QString m_probe;
};

namespace {

const QByteArray storedTrue("[General]\nManualClose=true\n");
// Keys of some other program make the file longer than what a save writes
// first (its lock file), so that a limit can cut the save in the middle.
QByteArray padding()
{
    QByteArray content("[Other]\n");
    for (int i = 0; i < 30; ++i)
        content += QByteArray("Pad") + QByteArray::number(i) + "=" + QByteArray(32, 'x') + "\n";
    return content;
}

QByteArray storedTrueWithPadding()
{
    return storedTrue + "\n" + padding();
}

// The unprivileged user that runs the probe where permissions must count.
constexpr uid_t nobody = 65534;

// The processor time of the children this process has waited for, in ms.
qint64 childrenProcessorMs()
{
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &time) { return qint64(time.tv_sec) * 1000 + time.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

void tst_SettingsFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Another user must be able to reach the probe for the permission cases.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther
                                                   | QFile::ReadOther));
    m_probe = m_dir.filePath(QStringLiteral("kelvane"));
    QVERIFY(AppProbe::copyTo(m_probe));
    // A save that goes over the file size limit must fail, not kill the probe:
    // children inherit the ignored signal.
    std::signal(SIGXFSZ, SIG_IGN);
}

void tst_SettingsFaults::init()
{
    QVERIFY(QDir().mkpath(configHome(QString())));
}

QString tst_SettingsFaults::configHome(const QString &name) const
{
    QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
        + QString::fromLatin1(QTest::currentDataTag());
    tag.replace(QLatin1Char(' '), QLatin1Char('_'));
    return m_dir.filePath(tag) + (name.isEmpty() ? QString() : QLatin1Char('/') + name);
}

AppProbe::Run tst_SettingsFaults::run(const QStringList &arguments, const QString &configHome,
                                      const QStringList &wrapper) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
    return AppProbe::run(m_probe, arguments, environment, wrapper);
}

QString tst_SettingsFaults::stateHome() const
{
    return configHome(QString()) + QStringLiteral("-state");
}

QStringList tst_SettingsFaults::entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
}

QByteArray tst_SettingsFaults::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool tst_SettingsFaults::write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool tst_SettingsFaults::canDropPrivileges()
{
    TestProcess setpriv(QStringLiteral("setpriv"));
    return setpriv.run({ QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                         QStringLiteral("--clear-groups"), QStringLiteral("true") },
                       TimeLimit::helperProgram())
        == 0;
}

void tst_SettingsFaults::missingConfigDirectory()
{
    const QString home = configHome(QStringLiteral("not/yet"));
    const AppProbe::Run load = run({}, home);
    QCOMPARE(load.exitCode, 0);
    QCOMPARE(load.manualClose, false);
    // Reading makes nothing.
    QVERIFY(!QFileInfo::exists(configHome(QStringLiteral("not"))));

    QCOMPARE(run({ "save", "1" }, home).exitCode, 0);
    QCOMPARE(entries(home), QStringList{ "kelvane.conf" });
    QCOMPARE(run({}, home).manualClose, true);
}

void tst_SettingsFaults::storeThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << "directory";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("character device") << "device";
    QTest::newRow("link to a directory") << "link to directory";
    QTest::newRow("link to a FIFO") << "link to fifo";
}

// Where the settings file should be there is something else. The flag is
// the default, nothing blocks, and the thing is left as it was.
void tst_SettingsFaults::storeThatIsNoFile()
{
    QFETCH(QString, kind);
    const QString home = configHome(QString());
    const QString store = configHome(QStringLiteral("kelvane.conf"));
    const QString elsewhere = configHome(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = kind.startsWith(QLatin1String("link")) ? elsewhere + QStringLiteral("/target") : store;
    if (kind.endsWith(QLatin1String("directory")))
        QVERIFY(QDir().mkpath(target));
    else if (kind.endsWith(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
        QSKIP("making a device node needs privileges");
    if (target != store)
        QVERIFY(QFile::link(target, store));
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);

    for (const char *flag : { "1", "0" }) {
        const AppProbe::Run save = run({ "save", flag }, home);
        QVERIFY(save.finished);
        QCOMPARE(save.exitCode, 0);
        QCOMPARE(save.manualClose, false);
    }
    const AppProbe::Run load = run({}, home);
    QVERIFY(load.finished);
    QCOMPARE(load.manualClose, false);

    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(entries(home), QStringList({ "elsewhere", "kelvane.conf" }));
    QCOMPARE(entries(elsewhere), target == store ? QStringList() : QStringList{ "target" });
    if (kind.endsWith(QLatin1String("directory")))
        QCOMPARE(entries(target), QStringList());
    // Not silently: the save that stored nothing says so, in one line; the
    // log holds the latest run's.
    const QList<QByteArray> logged = read(stateHome() + QStringLiteral("/kelvane.log")).split('\n');
    QCOMPARE(logged.size(), 2);
    QVERIFY2(logged.first().startsWith("The settings could not be saved in " + QFile::encodeName(store)),
             logged.first().constData());
}

void tst_SettingsFaults::linkedFileIsWrittenThroughTheLink()
{
    const QString home = configHome(QString());
    const QString target = configHome(QStringLiteral("dotfiles/kelvane.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(write(target, storedTrue));
    QVERIFY(QFile::link(target, configHome(QStringLiteral("kelvane.conf"))));

    QCOMPARE(run({ "save", "0" }, home).exitCode, 0);
    QVERIFY(QFileInfo(configHome(QStringLiteral("kelvane.conf"))).isSymLink());
    QCOMPARE(QSettings(target, QSettings::IniFormat).value(QStringLiteral("ManualClose")).toString(),
             QStringLiteral("false"));
    QCOMPARE(run({}, home).manualClose, false);
    QCOMPARE(entries(QFileInfo(target).path()), QStringList{ "kelvane.conf" });
}

void tst_SettingsFaults::malformedFileTakesTheFlag_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("binary") << QByteArray::fromHex("00ff13370a5b0000feedface0a3d3d0a");
    static const char garbage[] = "[\x01sec\xff]\nk\0ey=va\x80lue\n==\n=\\\\\n";
    QTest::newRow("garbage section and keys") << QByteArray(garbage, sizeof garbage - 1);
    QTest::newRow("flag spelled oddly") << QByteArray("[General]\nManualClose=maybe\n");
    QTest::newRow("unterminated section") << QByteArray("[General\nManualClose=true");
    QTest::newRow("flag in another section") << QByteArray("[Other]\nManualClose=true\n");
}

// A save replaces what it cannot read with a file that holds the flag; it
// neither fails for ever on the bad file nor leaves anything beside it.
void tst_SettingsFaults::malformedFileTakesTheFlag()
{
    QFETCH(QByteArray, content);
    const QString home = configHome(QString());
    QVERIFY(write(configHome(QStringLiteral("kelvane.conf")), content));
    QCOMPARE(run({}, home).exitCode, 0);

    QCOMPARE(run({ "save", "1" }, home).exitCode, 0);
    QCOMPARE(run({}, home).manualClose, true);
    QCOMPARE(run({ "save", "0" }, home).exitCode, 0);
    QCOMPARE(run({}, home).manualClose, false);
    QCOMPARE(entries(home), QStringList{ "kelvane.conf" });
    // Saved, so nothing to tell.
    QVERIFY(!QFile::exists(stateHome() + QStringLiteral("/kelvane.log")));
}

void tst_SettingsFaults::saveCutShortKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("limit");
    QTest::newRow("lock file only") << storedTrueWithPadding() << 100;
    QTest::newRow("a third") << storedTrueWithPadding() << 400;
    // The new file is one byte longer (false for true).
    QTest::newRow("all but the last byte") << storedTrueWithPadding() << int(storedTrueWithPadding().size());
    // Only the new file is cut, in its last lines: the flag is new.
    QTest::newRow("new flag, last line") << padding() << int(padding().size()) + 8;
}

// A write that fails half-way (here the file size limit; on a real machine
// a full disk or an exceeded quota) must not leave a cut-off file behind.
void tst_SettingsFaults::saveCutShortKeepsTheOldFile()
{
    QFETCH(QByteArray, before);
    QFETCH(int, limit);
    const QString home = configHome(QString());
    const QString store = configHome(QStringLiteral("kelvane.conf"));
    QVERIFY(write(store, before));
    const bool storedBefore = run({}, home).manualClose;

    const AppProbe::Run save = run({ "save", storedBefore ? "0" : "1" }, home,
                         { "prlimit", QStringLiteral("--fsize=%1").arg(limit), "--" });
    QCOMPARE(save.exitCode, 0);
    QCOMPARE(read(store), before);
    QCOMPARE(run({}, home).manualClose, storedBefore);
    QCOMPARE(entries(home), QStringList{ "kelvane.conf" });

    // With room enough the same save goes through.
    QCOMPARE(run({ "save", storedBefore ? "0" : "1" }, home).exitCode, 0);
    QCOMPARE(run({}, home).manualClose, !storedBefore);
}

void tst_SettingsFaults::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("flag");
    // Closing the settings dialog saves even an unchanged flag.
    QTest::newRow("unchanged") << "1";
    QTest::newRow("changed") << "0";
}

// A file system with one free page: the save's lock file takes it, and the
// new settings file gets no byte. Mounted in a private namespace of an
// unprivileged user, so nothing outside the test sees it.
void tst_SettingsFaults::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, flag);
    const QString home = configHome(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(home));
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=8k tmpfs \"$1\" || exit 77\n"
        "printf '[General]\\nManualClose=true\\n' > \"$1/kelvane.conf\"\n"
        "XDG_CONFIG_HOME=\"$1\" \"$2\" save \"$3\" > /dev/null || exit 1\n"
        "XDG_CONFIG_HOME=\"$1\" \"$2\" | sed -n 2p\n"
        "ls -A \"$1\"\n"
        "cat \"$1/kelvane.conf\"\n");
    TestProcess process(QStringLiteral("unshare"));
    process.setOutput(TestProcess::Kept, TestProcess::Kept);
    QVERIFY(process.start({ "--map-root-user", "--mount", "sh", "-c", script, "sh", home, m_probe, flag }));
    QVERIFY(process.waitForExit(TimeLimit::end()));
    if (process.exitCode() == 77 || process.exitCode() == -1 || process.standardError().contains("unshare"))
        QSKIP("no private mount namespace here");
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.standardOutput(), QByteArray("true\nkelvane.conf\n") + storedTrue);
}

void tst_SettingsFaults::permissionsKeepTheFile_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("directoryMode");
    QTest::newRow("read-only file") << 0444 << 0755;
    // The file may be written, but the directory takes no new names.
    QTest::newRow("read-only directory") << 0644 << 0555;
}

// A save that the user may not make is lost, and the file stays as it was.
// Root may write anything, so permissions are tried as an ordinary user.
void tst_SettingsFaults::permissionsKeepTheFile()
{
    QFETCH(int, fileMode);
    QFETCH(int, directoryMode);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && !canDropPrivileges())
        QSKIP("cannot run the probe as an ordinary user");
    const QByteArray home = QFile::encodeName(configHome(QString()));
    const QByteArray store = QFile::encodeName(configHome(QStringLiteral("kelvane.conf")));
    QVERIFY(write(QFile::decodeName(store), storedTrue));
    QStringList wrapper;
    if (asRoot) {
        QCOMPARE(::chown(home.constData(), nobody, nobody), 0);
        QCOMPARE(::chown(store.constData(), nobody, nobody), 0);
        wrapper = QStringList{ "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--" };
    }
    QCOMPARE(::chmod(store.constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(home.constData(), mode_t(directoryMode)), 0);

    const AppProbe::Run save = run({ "save", "0" }, QFile::decodeName(home), wrapper);
    QCOMPARE(save.exitCode, 0);
    QCOMPARE(save.manualClose, true);
    QCOMPARE(read(QFile::decodeName(store)), storedTrue);
    QCOMPARE(entries(QFile::decodeName(home)), QStringList{ "kelvane.conf" });
    struct stat status = {};
    QCOMPARE(::stat(store.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), fileMode);
    // Let the temporary directory go, also for a user who is not root.
    QCOMPARE(::chmod(home.constData(), 0755), 0);
}

// A file that other programs, or a script gone wrong, filled with keys: the
// save reads and checks it whole and keeps every key, in time that grows in
// proportion to the file. What the other keys add to the time of a save of
// ours alone is compared at two sizes in one run: ten times the keys add
// about ten times as much, where work for each key over the whole file
// would add a hundred times as much. The time is the probe's processor
// time, which other work on the machine barely changes, where the wall
// clock of a process start can vary by more than 10,000 keys cost.
void tst_SettingsFaults::largeFileSavesInProportion()
{
    const int sizes[] = { 0, 10000, 100000 };
    qint64 fastest[3] = {};
    for (int size = 0; size < 3; ++size) {
        const int keys = sizes[size];
        const QString home = configHome(QString::number(keys));
        const QString store = home + QStringLiteral("/kelvane.conf");
        QVERIFY(QDir().mkpath(home));
        QByteArray content = storedTrue + "\n[Other]\n";
        for (int i = 0; i < keys; ++i)
            content += "Key" + QByteArray::number(i) + "=" + QByteArray(32, 'x') + "\n";
        // The least of a few saves: the machine's other work only ever adds.
        fastest[size] = std::numeric_limits<qint64>::max();
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(write(store, content));
            const qint64 before = childrenProcessorMs();
            const AppProbe::Run save = run({ "save", "0" }, home);
            fastest[size] = qMin(fastest[size], childrenProcessorMs() - before);
            QVERIFY2(save.finished, "the save did not end in time");
            QCOMPARE(save.exitCode, 0);

            const QSettings saved(store, QSettings::IniFormat);
            QCOMPARE(saved.value(QStringLiteral("ManualClose")).toString(), QStringLiteral("false"));
            // The other program's keys and ours: the one changed.
            QCOMPARE(saved.allKeys().size(), keys + 1);
            QCOMPARE(entries(home), QStringList{ "kelvane.conf" });
        }
    }
    const qint64 added = fastest[1] - fastest[0];
    const qint64 addedByTenTimes = fastest[2] - fastest[0];
    qInfo("load and save in %lld ms of processor time alone, %lld ms more with %d keys, %lld ms more with %d keys",
          fastest[0], added, sizes[1], addedByTenTimes, sizes[2]);
    QVERIFY(added > 0);
    QVERIFY2(addedByTenTimes < 30 * added, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(addedByTenTimes).arg(added)));
}

QTEST_GUILESS_MAIN(tst_SettingsFaults)
#include "tst_settingsfaults.moc"
