#include "../saver/XcbClient.h"

#include <QtTest>

#include <csignal>
#include <memory>

// The Debian package as CPack builds it, unpacked into a scratch root: its
// files lie where the desktop looks for them, its dependencies name real
// packages, and the programs run from where it put them.
class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesWhereTheDesktopLooks_data();
    void filesWhereTheDesktopLooks();
    void iconsHaveTheirSizes();
    void desktopEntryOpensTheSettings();
    void dependenciesAreInstalledPackages();
    void installedProgramShowsTheSettings();
    void installedAdapterRunsTheInstalledProgram();

private:
    QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr) const;
    QString installed(const QString &path) const { return m_root.filePath(path); }

    QTemporaryDir m_scratch;
    QDir m_root;
    QString m_package;
    std::unique_ptr<XcbClient> m_client;
};

namespace {

constexpr int startTimeout = 20000;

void terminate(QProcess &process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

} // namespace

QString tst_Package::run(const QString &program, const QStringList &arguments, int *exitCode) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(300000);
    if (exitCode)
        *exitCode = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void tst_Package::initTestCase()
{
    const QString build = QString::fromLocal8Bit(qgetenv("KELVANE_BUILD_DIR"));
    QVERIFY(QFileInfo::exists(build + QStringLiteral("/CPackConfig.cmake")));
    QVERIFY(m_scratch.isValid());

    int exitCode = -1;
    run(QStringLiteral("cpack"),
        { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
          build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), m_scratch.filePath(QStringLiteral("out")) },
        &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList packages =
        QDir(m_scratch.filePath(QStringLiteral("out"))).entryList({ QStringLiteral("kelvane_*.deb") });
    QCOMPARE(packages.size(), 1);
    m_package = m_scratch.filePath(QStringLiteral("out/") + packages.first());

    m_root.setPath(m_scratch.filePath(QStringLiteral("root")));
    run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), m_package, m_root.path() }, &exitCode);
    QCOMPARE(exitCode, 0);

    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_Package::filesWhereTheDesktopLooks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "usr/bin/kelvane" << true;
    QTest::newRow("adapter") << "usr/libexec/xscreensaver/kelvane-hack" << true;
    QTest::newRow("XScreenSaver config") << "usr/share/xscreensaver/config/kelvane-hack.xml" << false;
    QTest::newRow("desktop entry") << "usr/share/applications/kelvane.desktop" << false;
    QTest::newRow("manual") << "usr/share/man/man1/kelvane.1" << false;
    QTest::newRow("adapter manual") << "usr/share/man/man1/kelvane-hack.1" << false;
}

void tst_Package::filesWhereTheDesktopLooks()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QCOMPARE(file.isExecutable(), executable);
}

void tst_Package::iconsHaveTheirSizes()
{
    for (const int size : { 16, 32, 48, 64, 128, 256 }) {
        const QString path = QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/kelvane.png").arg(size);
        const QImage icon(installed(path));
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
    }
}

void tst_Package::desktopEntryOpensTheSettings()
{
    const QString entry = installed(QStringLiteral("usr/share/applications/kelvane.desktop"));
    int exitCode = -1;
    run(QStringLiteral("desktop-file-validate"), { entry }, &exitCode);
    QCOMPARE(exitCode, 0);

    const QSettings desktop(entry, QSettings::IniFormat);
    QCOMPARE(desktop.value(QStringLiteral("Desktop Entry/Exec")).toString(), QStringLiteral("kelvane"));
    QCOMPARE(desktop.value(QStringLiteral("Desktop Entry/Icon")).toString(), QStringLiteral("kelvane"));
}

void tst_Package::dependenciesAreInstalledPackages()
{
    const QString depends = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-f"), m_package, QStringLiteral("Depends") });
    QVERIFY(depends.contains(QLatin1String("libqt5widgets5")));
    QVERIFY(depends.contains(QLatin1String("libxcb1")));
    // Every group of alternatives must be met by a package of this machine,
    // on which the programs demonstrably run.
    for (const QString &group : depends.trimmed().split(QLatin1Char(','))) {
        bool met = false;
        for (QString alternative : group.split(QLatin1Char('|'))) {
            alternative = alternative.section(QLatin1Char('('), 0, 0).trimmed();
            int exitCode = -1;
            const QString status = run(QStringLiteral("dpkg-query"),
                                       { QStringLiteral("-W"), QStringLiteral("-f=${Status}"), alternative }, &exitCode);
            met = met || (exitCode == 0 && status.endsWith(QLatin1String("installed")));
        }
        QVERIFY2(met, qPrintable(group));
    }
}

void tst_Package::installedProgramShowsTheSettings()
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kelvane.conf");
    QFile::remove(config);

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(installed(QStringLiteral("usr/bin/kelvane")), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->viewableWindowsOfClass("kelvane").isEmpty(), startTimeout);
    terminate(program);
    // The settings dialog stores the flag when it goes.
    QVERIFY(QFileInfo::exists(config));
}

void tst_Package::installedAdapterRunsTheInstalledProgram()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 96, 64), 0x000000);
    QProcess adapter;
    adapter.setProcessChannelMode(QProcess::ForwardedChannels);
    adapter.start(installed(QStringLiteral("usr/libexec/xscreensaver/kelvane-hack")),
                  { QStringLiteral("--window-id"), QString::number(window) });
    QVERIFY(adapter.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(m_client->children(window).size(), 1, startTimeout);
    // The adapter has become the unpacked program, not one found elsewhere.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(adapter.processId())).canonicalFilePath(),
             QFileInfo(installed(QStringLiteral("usr/bin/kelvane"))).canonicalFilePath());
    m_client->destroyWindow(window);
    QVERIFY(adapter.waitForFinished(10000));
    QCOMPARE(adapter.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Package)
#include "tst_package.moc"
