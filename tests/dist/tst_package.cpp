/*
 * Builds the Debian package with cpack, unpacks it with dpkg-deb and checks the result, from its
 * control fields to its running programs. initTestCase sets m_package and m_root, on which the
 * tests and their data functions depend; if it fails, Qt Test runs none of them. Some tests
 * question the .deb with packaging tools, others read the unpacked files, and the last three start
 * the unpacked programs and watch their windows or files. The package is never installed: it is
 * built and unpacked in a temporary directory.
 */
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// The Debian package as CPack builds it, unpacked into a scratch root: its
// files lie where the desktop looks for them, its dependencies name real
// packages, and the programs run from where it put them.
class tst_Package : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lintianFindsNoErrorOrWarning();
    void versionIsTheBuilds_data();
    void versionIsTheBuilds();
    void copyrightCarriesTheLicence();
    void debugInformationStaysInTheBuild_data();
    void debugInformationStaysInTheBuild();
    void filesWhereTheDesktopLooks_data();
    void filesWhereTheDesktopLooks();
    void iconsHaveTheirSizes();
    void desktopEntryOpensTheSettings();
    void dependenciesAreInstalledPackages();
    void descriptionReadsAsWritten();
    void installedProgramShowsTheSettings();
    void installedAdapterRunsTheInstalledProgram();
    void installedProgramLogsInTheUsersState_data();
    void installedProgramLogsInTheUsersState();

private:
    // Returns the standard output even when the program fails; a caller that must know of failure
    // passes exitCode.
    QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr) const;
    // The path must be relative, as in "usr/bin/kelvane": QDir::filePath returns an absolute path
    // unchanged, which would name the machine's own file.
    QString installed(const QString &path) const { return m_root.filePath(path); }
    QString gunzip(const QString &path) const;
    QStringList filesBelow(const QString &directory) const;
    bool hasDebugInformation(const QString &binary) const;

    // Holds the package and the unpacked root, and removes both when the test object goes.
    QTemporaryDir m_scratch;
    // Names the current directory until initTestCase points it at the unpacked root.
    QDir m_root;
    QString m_package;
    // Connected to the X server of the test run; the test that needs a server without GLX makes a
    // client of its own.
    std::unique_ptr<XcbClient> m_client;
};

namespace {

const QString version = QStringLiteral(KELVANE_VERSION);

} // namespace

QString tst_Package::run(const QString &program, const QStringList &arguments, int *exitCode) const
{
    TestProcess process(program);
    process.setOutput(TestProcess::Kept, TestProcess::Forwarded);
    // Waits only if the start succeeded; a program that did not start or did not end in time is
    // reported as -1.
    const bool finished = process.start(arguments) && process.waitForExit(TimeLimit::packaging());
    if (exitCode)
        *exitCode = finished ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.standardOutput());
}

void tst_Package::initTestCase()
{
    // If the variable is not set, the path becomes "/CPackConfig.cmake" and the check below stops
    // the run.
    const QString build = QString::fromLocal8Bit(qgetenv("KELVANE_BUILD_DIR"));
    QVERIFY(QFileInfo::exists(build + QStringLiteral("/CPackConfig.cmake")));
    QVERIFY(m_scratch.isValid());

    int exitCode = -1;
    // The output goes below the scratch directory, so the package found there is the one built by
    // this run.
    run(QStringLiteral("cpack"),
        { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
          build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), m_scratch.filePath(QStringLiteral("out")) },
        &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList packages =
        QDir(m_scratch.filePath(QStringLiteral("out"))).entryList({ QStringLiteral("kelvane_*.deb") });
    // Must hold before first() is called, which needs a list that is not empty.
    QCOMPARE(packages.size(), 1);
    m_package = m_scratch.filePath(QStringLiteral("out/") + packages.first());

    m_root.setPath(m_scratch.filePath(QStringLiteral("root")));
    // With -x only the files are unpacked: no maintainer script runs and the package database is
    // left alone.
    run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), m_package, m_root.path() }, &exitCode);
    QCOMPARE(exitCode, 0);

    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

QString tst_Package::gunzip(const QString &path) const
{
    // Writes to standard output and leaves the packaged file in place, so the unpacked root stays
    // as it was.
    return run(QStringLiteral("gzip"), { QStringLiteral("-dc"), path });
}

// Every file and directory below directory, relative to it.
QStringList tst_Package::filesBelow(const QString &directory) const
{
    QStringList files;
    // Hidden entries are included because ".local" must be seen, and directories are listed as
    // entries of their own.
    QDirIterator it(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(directory).relativeFilePath(it.next());
    // The iterator promises no order; sorted lists can be compared with each other and with
    // literal ones.
    files.sort();
    return files;
}

bool tst_Package::hasDebugInformation(const QString &binary) const
{
    const QString sections = run(QStringLiteral("readelf"), { QStringLiteral("-SW"), binary });
    // readelf -W puts each section on one line, and the spaces around the name keep sections whose
    // names merely contain it from matching.
    return sections.contains(QLatin1String(" .debug_info "));
}

void tst_Package::lintianFindsNoErrorOrWarning()
{
    int exitCode = -1;
    // Informational tags are listed as well, so that every run shows them.
    const QString report = run(QStringLiteral("lintian"),
                               { QStringLiteral("--display-info"), QStringLiteral("--fail-on"),
                                 QStringLiteral("error,warning"), QStringLiteral("--color"), QStringLiteral("never"),
                                 m_package },
                               &exitCode);
    qInfo().noquote() << "lintian:" << (report.isEmpty() ? QStringLiteral("(no tags)") : report.trimmed());
    // Collected apart from the exit code so that a failure shows the offending tags themselves.
    QStringList faults;
    for (const QString &line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            faults << line;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Also catches a lintian that did not start or finish, for which run gives -1 and no tags.
    QCOMPARE(exitCode, 0);
}

// The one version of the build, wherever the package states one.
void tst_Package::versionIsTheBuilds_data()
{
    // The rows are filled by running tools on the package, which works because initTestCase comes
    // before the data functions.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("control") << run(QStringLiteral("dpkg-deb"), { QStringLiteral("-f"), m_package,
                                                                  QStringLiteral("Version") }).trimmed()
                             << version;
    // The first two parts between underscores: "kelvane_V_arch.deb" gives "kelvane_V".
    QTest::newRow("file name") << QFileInfo(m_package).fileName().section(QLatin1Char('_'), 0, 1)
                               << QStringLiteral("kelvane_") + version;
    // The first two words of the changelog, so its newest entry has to stand first, as "kelvane
    // (V)".
    QTest::newRow("changelog") << gunzip(installed(QStringLiteral("usr/share/doc/kelvane/changelog.gz"))).section(
                                      QLatin1Char(' '), 0, 1)
                               << QStringLiteral("kelvane (%1)").arg(version);
    for (const QString &page : { QStringLiteral("kelvane"), QStringLiteral("kelvane-hack") }) {
        const QString title = gunzip(installed(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(page)))
                                  .section(QLatin1Char('\n'), 0, 0);
        // Part 3 between quotation marks is the second quoted string of the page's first line: in
        // .TH x "a" "b" the parts are .TH x, a, a space and then b.
        QTest::newRow(qPrintable(page + QStringLiteral(" manual"))) << title.section(QLatin1Char('"'), 3, 3)
                                                                   << QStringLiteral("Kelvane ") + version;
    }
}

void tst_Package::versionIsTheBuilds()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void tst_Package::copyrightCarriesTheLicence()
{
    QFile licenceFile(QStringLiteral(KELVANE_SOURCE_DIR "/LICENSE"));
    QVERIFY(licenceFile.open(QIODevice::ReadOnly | QIODevice::Text));
    // Trimming drops blank lines at the end of either file, which would otherwise upset the line
    // counts compared below.
    const QStringList licence = QString::fromUtf8(licenceFile.readAll()).trimmed().split(QLatin1Char('\n'));
    QFile copyrightFile(installed(QStringLiteral("usr/share/doc/kelvane/copyright")));
    QVERIFY(copyrightFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList copyright = QString::fromUtf8(copyrightFile.readAll()).trimmed().split(QLatin1Char('\n'));

    const QString holder = licence.filter(QStringLiteral("Copyright (c) ")).value(0).mid(14);
    QVERIFY(!holder.isEmpty());
    QVERIFY(copyright.contains(QStringLiteral("Copyright: ") + holder));
    // The licence's text from its first paragraph after the notice, as a
    // continuation block of the Expat licence paragraph.
    const int text = licence.indexOf(QRegularExpression(QStringLiteral("Permission .*")));
    // The line after the heading. If the heading is not found, -1 + 1 gives 0, which the check on
    // block rejects.
    const int block = copyright.indexOf(QStringLiteral("License: Expat")) + 1;
    // Rejects both a missing text (-1) and one on the very first line, since the notice has to
    // come before it.
    QVERIFY(text > 0);
    QVERIFY(block > 0);
    QCOMPARE(copyright.size() - block, licence.size() - text);
    // A continuation line starts with a space and an empty line is written as " .", so
    // "Permission" is expected as " Permission" and "" as " .".
    for (int i = text; i < licence.size(); ++i)
        QCOMPARE(copyright.at(block + i - text), licence.at(i).isEmpty() ? QStringLiteral(" .") : QLatin1Char(' ') + licence.at(i));
}

void tst_Package::debugInformationStaysInTheBuild_data()
{
    // The binary in the build tree, set beside its packaged counterpart.
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("packaged");
    QTest::newRow("program") << TestProcess::binary() << installed(QStringLiteral("usr/bin/kelvane"));
    QTest::newRow("adapter") << TestProcess::besideBinary(QStringLiteral("kelvane-hack"))
                             << installed(QStringLiteral("usr/libexec/xscreensaver/kelvane-hack"));
}

void tst_Package::debugInformationStaysInTheBuild()
{
    QFETCH(QString, built);
    QFETCH(QString, packaged);
    // In a build with debug information this also proves that the check can find it, which gives
    // the negative result below its meaning.
    QCOMPARE(hasDebugInformation(built), bool(KELVANE_DEBUG_INFORMATION));
    QVERIFY(!hasDebugInformation(packaged));
}

void tst_Package::filesWhereTheDesktopLooks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << "usr/bin/kelvane" << true;
    QTest::newRow("adapter") << "usr/libexec/xscreensaver/kelvane-hack" << true;
    QTest::newRow("XScreenSaver config") << "usr/share/xscreensaver/config/kelvane-hack.xml" << false;
    QTest::newRow("desktop entry") << "usr/share/applications/kelvane.desktop" << false;
    QTest::newRow("manual") << "usr/share/man/man1/kelvane.1.gz" << false;
    QTest::newRow("adapter manual") << "usr/share/man/man1/kelvane-hack.1.gz" << false;
    QTest::newRow("copyright") << "usr/share/doc/kelvane/copyright" << false;
    QTest::newRow("changelog") << "usr/share/doc/kelvane/changelog.gz" << false;
    // How to use what the package installed, XScreenSaver's list above all.
    QTest::newRow("usage notes") << "usr/share/doc/kelvane/README.Debian" << false;
}

void tst_Package::filesWhereTheDesktopLooks()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    // Compared both ways: a data file with an execute bit fails just as a program without one
    // does.
    QCOMPARE(file.isExecutable(), executable);
}

void tst_Package::iconsHaveTheirSizes()
{
    for (const int size : { 16, 32, 48, 64, 128, 256 }) {
        // The one argument fills both places, so 16 gives "16x16".
        const QString path = QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/kelvane.png").arg(size);
        const QImage icon(installed(path));
        // Null when the file is missing as well as when it cannot be decoded.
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

    // A desktop entry has the form of an INI file, so the group and the key are joined by a slash
    // in the names below.
    const QSettings desktop(entry, QSettings::IniFormat);
    // The bare name, with no path or argument: this is how installedProgramShowsTheSettings starts
    // the program too.
    QCOMPARE(desktop.value(QStringLiteral("Desktop Entry/Exec")).toString(), QStringLiteral("kelvane"));
    QCOMPARE(desktop.value(QStringLiteral("Desktop Entry/Icon")).toString(), QStringLiteral("kelvane"));
}

void tst_Package::dependenciesAreInstalledPackages()
{
    const QString depends = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-f"), m_package, QStringLiteral("Depends") });
    // Two names that must be listed in any case; an empty field, as from a failed dpkg-deb, stops
    // here.
    QVERIFY(depends.contains(QLatin1String("libqt5widgets5")));
    QVERIFY(depends.contains(QLatin1String("libxcb1")));
    // Every group of alternatives must be met by a package of this machine,
    // on which the programs demonstrably run.
    for (const QString &group : depends.trimmed().split(QLatin1Char(','))) {
        // One alternative is enough to meet a group, but every group has to be met.
        bool met = false;
        for (QString alternative : group.split(QLatin1Char('|'))) {
            // Cuts off the version condition, leaving the name: "a (>= 1) | b" is looked up as "a"
            // and "b".
            alternative = alternative.section(QLatin1Char('('), 0, 0).trimmed();
            int exitCode = -1;
            const QString status = run(QStringLiteral("dpkg-query"),
                                       { QStringLiteral("-W"), QStringLiteral("-f=${Status}"), alternative }, &exitCode);
            met = met || (exitCode == 0 && status.endsWith(QLatin1String("installed")));
        }
        QVERIFY2(met, qPrintable(group));
    }
}

void tst_Package::descriptionReadsAsWritten()
{
    const QStringList lines = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-f"), m_package,
                                                               QStringLiteral("Description") })
                                  .trimmed()
                                  .split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 1);
    QStringList extended;
    for (int i = 1; i < lines.size(); ++i) {
        // The leading space marks a line as part of the same control field; it is trimmed off
        // before the lines are joined.
        QVERIFY2(lines.at(i).startsWith(QLatin1Char(' ')), qPrintable(lines.at(i)));
        extended << lines.at(i).trimmed();
    }
    // Sentences, not a build-system list joined by its separator.
    const QString text = extended.join(QLatin1Char(' '));
    QVERIFY2(!text.contains(QLatin1Char(';')) && text.endsWith(QLatin1Char('.')), qPrintable(text));
}

void tst_Package::installedProgramShowsTheSettings()
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kelvane.conf");
    // Removed beforehand so that a file found at the end shows that the program wrote it.
    QFile::remove(config);

    TestProcess program(installed(QStringLiteral("usr/bin/kelvane")));
    QVERIFY(program.start());
    QTRY_VERIFY_WITH_TIMEOUT(!m_client->viewableWindowsOfClass("kelvane").isEmpty(), TimeLimit::start());
    program.terminate();
    QVERIFY(program.waitForExit(TimeLimit::endAfterSignal()));
    // Zero means that the program ended in an orderly way when asked to.
    QCOMPARE(program.exitCode(), 0);
    // The settings dialog, closed with nothing changed, writes nothing.
    QVERIFY(!QFileInfo::exists(config));
}

void tst_Package::installedAdapterRunsTheInstalledProgram()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 96, 64), 0x000000);
    TestProcess adapter(installed(QStringLiteral("usr/libexec/xscreensaver/kelvane-hack")));
    QVERIFY(adapter.start({ QStringLiteral("--window-id"), QString::number(window) }));
    // Waiting for the child window comes first: until the adapter has been replaced, /proc would
    // still name the adapter's own file.
    QTRY_COMPARE_WITH_TIMEOUT(m_client->children(window).size(), 1, TimeLimit::start());
    // The adapter has become the unpacked program, not one found elsewhere.
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(adapter.processId())).canonicalFilePath(),
             QFileInfo(installed(QStringLiteral("usr/bin/kelvane"))).canonicalFilePath());
    // No signal is sent: the loss of its host window alone has to end the program.
    m_client->destroyWindow(window);
    QVERIFY(adapter.waitForExit(TimeLimit::end()));
    QCOMPARE(adapter.exitCode(), 0);
}

// The unpacked program on an X server without GLX: no shader can be built,
// and the empty log of that failure lands in the user's state directory,
// made for it, and nowhere else: not beside the program, which users cannot
// write once it is installed.
void tst_Package::installedProgramLogsInTheUsersState_data()
{
    QTest::addColumn<bool>("stateHomeSet");
    QTest::newRow("XDG_STATE_HOME") << true;
    QTest::newRow("XDG_STATE_HOME unset") << false;
}

void tst_Package::installedProgramLogsInTheUsersState()
{
    QFETCH(bool, stateHomeSet);
    // A fresh set of directories for each row, so that whatever is found in them later comes from
    // this row's program.
    QTemporaryDir user;
    QVERIFY(user.isValid());
    const QString home = user.filePath(QStringLiteral("home"));
    const QString config = user.filePath(QStringLiteral("config"));
    const QString work = user.filePath(QStringLiteral("work"));
    // The state directory is left out on purpose, because the program has to make it, including
    // the missing levels above it.
    for (const QString &directory : { home, config, work })
        QVERIFY(QDir().mkpath(directory));
    // With the variable unset the log is expected in ".local/state" below the home directory.
    const QString state = stateHomeSet ? user.filePath(QStringLiteral("state/of/the/user"))
                                       : home + QStringLiteral("/.local/state");

    PrivateDisplay display;
    QVERIFY(display.startXvfb(QSize(160, 120), PrivateDisplay::WithoutOpenGL));
    // A separate client, since the host window must be on the private display and m_client is
    // connected to another.
    XcbClient client(display.display());
    QVERIFY(client.isConnected());
    const xcb_window_t host = client.createWindow(QRect(0, 0, 64, 48), 0x000000);

    TestProcess program(installed(QStringLiteral("usr/bin/kelvane")));
    // A reference, so the changes below reach the environment the program is started with.
    QProcessEnvironment &environment = program.environment();
    // Replaces the whole environment and so has to come before the single variables are set.
    environment = display.environment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (stateHomeSet)
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    else
        environment.remove(QStringLiteral("XDG_STATE_HOME"));

    // Taken before the start and compared at the end, to find any file or directory added to the
    // unpacked package.
    const QStringList packageBefore = filesBelow(m_root.path());
    // An empty working directory of its own, where a file written under a relative path would show
    // up.
    program.setWorkingDirectory(work);
    // The toolkit says a few times that it has no context.
    program.setOutput(TestProcess::Dropped, TestProcess::Dropped);
    // The host window is passed as a decimal number, as it is to the adapter.
    QVERIFY(program.start({ QStringLiteral("/p"), QString::number(host) }));

    const QString log = state + QStringLiteral("/kelvane.log");
    // The log must exist before the host window goes, since losing that window ends the program.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log), TimeLimit::start());
    client.destroyWindow(host);
    QVERIFY(program.waitForExit(TimeLimit::end()));
    QCOMPARE(program.exitCode(), 0);

    QFile written(log);
    // Read only after the program has ended, so the text is complete; the comparison is exact,
    // line end included.
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("No OpenGL context could be made.\n"));
    // Only the user may read what the directory made for the log holds.
    QCOMPARE(QFileInfo(state).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    // The log alone, with no temporary or additional file beside it.
    QCOMPARE(filesBelow(state), QStringList{ "kelvane.log" });
    QCOMPARE(filesBelow(m_root.path()), packageBefore);
    QCOMPARE(filesBelow(config), QStringList());
    QCOMPARE(filesBelow(work), QStringList());
    // filesBelow lists directories too, so both levels of ".local/state" appear along with the
    // log. With XDG_STATE_HOME set the home directory must stay empty.
    const QStringList inHome = stateHomeSet ? QStringList()
                                            : QStringList{ ".local", ".local/state", ".local/state/kelvane.log" };
    QCOMPARE(filesBelow(home), inHome);
}

// An application object without a GUI is enough here: windows are looked at through XcbClient, and
// QImage needs no GUI application.
QTEST_GUILESS_MAIN(tst_Package)
#include "tst_package.moc"
