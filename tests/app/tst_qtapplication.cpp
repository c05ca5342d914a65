#include "app/QtApplication.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

// Runs copies of the probe program under chosen names with a private config
// and state directory, and checks the real files they read and write.
class tst_QtApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void applicationName_data();
    void applicationName();
    void freshMachineReadsFalseAndWritesNothing();
    void saveRoundTrip();
    void setWithoutSaveKeepsStoredValue();
    void renamedCopyMovesSettingsAndLog_data();
    void renamedCopyMovesSettingsAndLog();
    void storedValueReadsAsFlag_data();
    void storedValueReadsAsFlag();
    void unwritableLocationLosesSaveSilently();

private:
    struct Run {
        int exitCode;
        QString logFilePath;
        bool manualClose;
    };
    QString probeCopy(const QString &name);
    Run run(const QString &program, const QStringList &arguments, const QString &configHome);
    QStringList filesIn(const QString &directory) const;

    QTemporaryDir m_dir;
    QString m_config;
    QString m_state;
};

void tst_QtApplication::init()
{
    QVERIFY(m_dir.isValid());
    m_config = m_dir.path() + QStringLiteral("/config-") + QString::fromLatin1(QTest::currentTestFunction())
        + QString::fromLatin1(QTest::currentDataTag());
    m_config.remove(QLatin1Char(' '));
    QVERIFY(QDir().mkpath(m_config));
    m_state = m_config + QStringLiteral("-state");
}

QString tst_QtApplication::probeCopy(const QString &name)
{
    const QString directory = m_dir.path() + QStringLiteral("/bin-") + name;
    QDir().mkpath(directory);
    const QString path = directory + QLatin1Char('/') + name;
    if (!QFile::exists(path))
        QFile::copy(QFINDTESTDATA("appprobe"), path);
    return path;
}

tst_QtApplication::Run tst_QtApplication::run(const QString &program, const QStringList &arguments,
                                               const QString &configHome)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(TimeLimit::end()))
        return { -1, {}, false };
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             lines.value(0), lines.value(1) == QLatin1String("true") };
}

QStringList tst_QtApplication::filesIn(const QString &directory) const
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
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
    const Run result = run(probeCopy(QStringLiteral("kelvane")), {}, m_config);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, false);
    QCOMPARE(filesIn(m_config), QStringList());
    // The log's directory is made only when there is a log to write.
    QVERIFY(!QFileInfo::exists(m_state));
}

void tst_QtApplication::saveRoundTrip()
{
    const QString probe = probeCopy(QStringLiteral("kelvane"));
    QCOMPARE(run(probe, { "save", "1" }, m_config).exitCode, 0);
    QCOMPARE(filesIn(m_config), QStringList{ "kelvane.conf" });
    QCOMPARE(run(probe, {}, m_config).manualClose, true);

    QCOMPARE(run(probe, { "save", "0" }, m_config).exitCode, 0);
    QCOMPARE(run(probe, {}, m_config).manualClose, false);
    QCOMPARE(filesIn(m_config), QStringList{ "kelvane.conf" });
}

void tst_QtApplication::setWithoutSaveKeepsStoredValue()
{
    const QString probe = probeCopy(QStringLiteral("kelvane"));
    run(probe, { "save", "1" }, m_config);
    const QString file = m_config + QStringLiteral("/kelvane.conf");
    QFile stored(file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    QCOMPARE(run(probe, { "set", "0" }, m_config).exitCode, 0);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), before);
    QCOMPARE(run(probe, {}, m_config).manualClose, true);
}

void tst_QtApplication::renamedCopyMovesSettingsAndLog_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("name");
    QTest::newRow("Y") << "Y" << "Y";
    QTest::newRow("Y.scr") << "Y.scr" << "Y";
    QTest::newRow("my.saver.scr") << "my.saver.scr" << "my";
}

void tst_QtApplication::renamedCopyMovesSettingsAndLog()
{
    QFETCH(QString, executable);
    QFETCH(QString, name);
    const QString probe = probeCopy(executable);

    const Run result = run(probe, { "save", "1" }, m_config);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.logFilePath, m_state + QLatin1Char('/') + name + QStringLiteral(".log"));
    QCOMPARE(filesIn(m_config), QStringList{ name + QStringLiteral(".conf") });
    QCOMPARE(run(probe, {}, m_config).manualClose, true);
}

void tst_QtApplication::storedValueReadsAsFlag_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("manualClose");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("binary") << QByteArray::fromHex("00ff13370a5b0000feedface0a3d3d") << false;
    QTest::newRow("other keys only") << QByteArray("[General]\nSomethingElse=true\n") << false;
    QTest::newRow("false spelled out") << QByteArray("[General]\nManualClose=false\n") << false;
    const auto addStored = [](const char *text, bool manualClose) {
        QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QLatin1String(text))))
            << QByteArray("[General]\nManualClose=") + text + "\n" << manualClose;
    };
    // Only a plain yes locks out keyboard and mouse.
    for (const char *text : { "no", "off", "yes", "on", "2", "-1", "truth", "", "true, 1" })
        addStored(text, false);
    for (const char *text : { "true", "TRUE", "True", "1" })
        addStored(text, true);
}

void tst_QtApplication::storedValueReadsAsFlag()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, manualClose);
    QFile file(m_config + QStringLiteral("/kelvane.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    const Run result = run(probeCopy(QStringLiteral("kelvane")), {}, m_config);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.manualClose, manualClose);
}

void tst_QtApplication::unwritableLocationLosesSaveSilently()
{
    // A regular file where the config directory should be: nothing can be
    // created below it, whatever the user's privileges.
    const QString blocker = m_config + QStringLiteral("/blocker");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString configHome = blocker + QStringLiteral("/config");

    const QString probe = probeCopy(QStringLiteral("kelvane"));
    QCOMPARE(run(probe, { "save", "1" }, configHome).exitCode, 0);
    QCOMPARE(run(probe, {}, configHome).manualClose, false);
    QCOMPARE(filesIn(m_config), QStringList{ "blocker" });
}

QTEST_GUILESS_MAIN(tst_QtApplication)
#include "tst_qtapplication.moc"
