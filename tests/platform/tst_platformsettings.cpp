/*
 * Tests two separate parts of the platform settings: the path of the log with the making of its
 * directory, and the reading of a stored value as a flag. The path is worked out from the state
 * directory and the home directory without touching the disk; only prepareLogDirectory() writes,
 * and it makes the directory but not the log. The directory tests work inside temporary
 * directories, so the user's own files stay as they are.
 */
#include "platform/PlatformSettings.h"

#include <QtTest>

// Where the log goes on Linux: the user's state directory, made when the log
// is first written; and how a stored value reads as a flag.
class tst_PlatformSettings : public QObject
{
    Q_OBJECT

private slots:
    void stateDirectory_data();
    void stateDirectory();
    void logLocationFollowsTheEnvironment();
    void prepareLogDirectoryMakesOnlyWhatIsMissing();
    void flagFromValue_data();
    void flagFromValue();
};

void tst_PlatformSettings::stateDirectory_data()
{
    QTest::addColumn<QString>("stateHome");
    QTest::addColumn<QString>("directory");
    QTest::newRow("set") << "/var/lib/someone/state" << "/var/lib/someone/state";
    QTest::newRow("trailing slash") << "/srv/state/" << "/srv/state";
    QTest::newRow("unset") << QString() << "/home/someone/.local/state";
    QTest::newRow("empty") << "" << "/home/someone/.local/state";
    // Only an absolute path counts. A relative one would depend on the directory the program was
    // started in, so it is treated like an unset variable.
    QTest::newRow("relative, ignored") << "state" << "/home/someone/.local/state";
}

void tst_PlatformSettings::stateDirectory()
{
    QFETCH(QString, stateHome);
    QFETCH(QString, directory);
    // Both directories are passed as text, so this test needs neither the environment nor
    // directories that exist.
    QCOMPARE(platform::stateDirectory(stateHome, QStringLiteral("/home/someone")), directory);
}

void tst_PlatformSettings::logLocationFollowsTheEnvironment()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    // The "%2" is there on purpose: if the path were put together with QString::arg(), a later
    // argument could land in it. The variable is read at each call, as the change below shows up
    // at once.
    qputenv("XDG_STATE_HOME", "/tmp/%2-state");
    QCOMPARE(platform::logLocation(QStringLiteral("my")), QStringLiteral("/tmp/%2-state/my.log"));
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(platform::logLocation(QStringLiteral("kelvane")), home.path() + QStringLiteral("/.local/state/kelvane.log"));
    // Asking writes nothing.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void tst_PlatformSettings::prepareLogDirectoryMakesOnlyWhatIsMissing()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString state = root.filePath(QStringLiteral("home/.local/state"));
    // Takes the path of the log file and makes the directory above it, here with all three missing
    // levels.
    platform::prepareLogDirectory(state + QStringLiteral("/kelvane.log"));
    QVERIFY(QFileInfo(state).isDir());
    // Qt reports the User bits for whoever runs the test, beside the Owner bits, so they are
    // masked out. What remains must be 0700: nothing for group and others.
    QCOMPARE(QFileInfo(state).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QDir(state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A directory that is there keeps what it has and its permissions.
    const QString shared = root.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The permissions are set explicitly because those that mkpath() gives depend on the umask.
    QVERIFY(QFile::setPermissions(shared, open));
    platform::prepareLogDirectory(shared + QStringLiteral("/kelvane.log"));
    QCOMPARE(QFileInfo(shared).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), open);
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Every form in which a store gives the flag back: text from a settings
// file or a registry string, numbers from the registry, a boolean.
void tst_PlatformSettings::flagFromValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");
    // The two result columns belong to the defaults false and true. Where they differ, the value
    // was not understood and the default came back; where they agree, the value itself decided.
    QTest::newRow("missing") << QVariant() << false << true;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true << true;
    QTest::newRow("text TRUE") << QVariant(QStringLiteral("TRUE")) << true << true;
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << true << true;
    QTest::newRow("text false") << QVariant(QStringLiteral("False")) << false << false;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << false << false;
    QTest::newRow("text yes") << QVariant(QStringLiteral("yes")) << false << true;
    QTest::newRow("text no") << QVariant(QStringLiteral("no")) << false << true;
    QTest::newRow("text 2") << QVariant(QStringLiteral("2")) << false << true;
    // Text has to match whole, apart from case; blanks are not trimmed.
    QTest::newRow("text 1 with blanks") << QVariant(QStringLiteral(" 1")) << false << true;
    QTest::newRow("empty text") << QVariant(QString()) << false << true;
    QTest::newRow("list") << QVariant(QStringList{ "true", "1" }) << false << true;
    QTest::newRow("number 0") << QVariant(0) << false << false;
    QTest::newRow("number 2") << QVariant(2) << true << true;
    QTest::newRow("unsigned number") << QVariant(1u) << true << true;
    // This is 2 to the power of 32, whose low 32 bits are all 0. Narrowed to an int it would read
    // as false.
    QTest::newRow("wide number") << QVariant(Q_INT64_C(4294967296)) << true << true;
    QTest::newRow("boolean false") << QVariant(false) << false << false;
    QTest::newRow("boolean true") << QVariant(true) << true << true;
}

void tst_PlatformSettings::flagFromValue()
{
    QFETCH(QVariant, value);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    QCOMPARE(platform::flagFromValue(value, false), whenDefaultFalse);
    QCOMPARE(platform::flagFromValue(value, true), whenDefaultTrue);
}

QTEST_APPLESS_MAIN(tst_PlatformSettings)
#include "tst_platformsettings.moc"
