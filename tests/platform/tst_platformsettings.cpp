#include "platform/PlatformSettings.h"

#include <QtTest>

// Where the log goes on Linux: the user's state directory, made when the log
// is first written.
class tst_PlatformSettings : public QObject
{
    Q_OBJECT

private slots:
    void stateDirectory_data();
    void stateDirectory();
    void logLocationFollowsTheEnvironment();
    void prepareLogDirectoryMakesOnlyWhatIsMissing();
};

void tst_PlatformSettings::stateDirectory_data()
{
    QTest::addColumn<QString>("stateHome");
    QTest::addColumn<QString>("directory");
    QTest::newRow("set") << "/var/lib/someone/state" << "/var/lib/someone/state";
    QTest::newRow("trailing slash") << "/srv/state/" << "/srv/state";
    QTest::newRow("unset") << QString() << "/home/someone/.local/state";
    QTest::newRow("empty") << "" << "/home/someone/.local/state";
    QTest::newRow("relative, ignored") << "state" << "/home/someone/.local/state";
}

void tst_PlatformSettings::stateDirectory()
{
    QFETCH(QString, stateHome);
    QFETCH(QString, directory);
    QCOMPARE(platform::stateDirectory(stateHome, QStringLiteral("/home/someone")), directory);
}

void tst_PlatformSettings::logLocationFollowsTheEnvironment()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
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
    platform::prepareLogDirectory(state + QStringLiteral("/kelvane.log"));
    QVERIFY(QFileInfo(state).isDir());
    QCOMPARE(QFileInfo(state).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QDir(state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A directory that is there keeps what it has and its permissions.
    const QString shared = root.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(shared, open));
    platform::prepareLogDirectory(shared + QStringLiteral("/kelvane.log"));
    QCOMPARE(QFileInfo(shared).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), open);
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_APPLESS_MAIN(tst_PlatformSettings)
#include "tst_platformsettings.moc"
