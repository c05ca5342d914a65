/*
 * Sets up a temporary home with the program, its adapter and a settings file, starts the daemon
 * there, then switches the saver on and off through xscreensaver-command. Results are read from
 * outside the daemon: /proc shows whether the copied program runs, and a grab of the root window
 * shows whether the rain is drawn. The daemon and the commands share m_environment, which has to
 * be filled before either starts.
 */
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

// The real XScreenSaver daemon, in a scratch home that lists only Kelvane's
// adapter, blanks the screen with the rain and ends it again.
class tst_XScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void daemonRunsTheRain();

private:
    bool command(const QString &argument);
    QVector<qint64> kelvaneProcesses() const;

    std::unique_ptr<XcbClient> m_client;
    // Declared before m_daemon and so destroyed after it: the home outlasts the daemon that uses
    // it.
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::unique_ptr<TestProcess> m_daemon;
    QString m_kelvane;
};

namespace {

// Green strips on black: many green pixels, and black between them.
bool showsStripsOnBlack(const QImage &image)
{
    // A null image has no pixels, so 0 > 0 fails and the caller's polling goes on. At 1920x1080
    // there must be more than 41472 green and 518400 black pixels.
    int green = 0;
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (isRainPixel(pixel))
                ++green;
            else if (qGray(pixel) < 16)
                ++black;
        }
    }
    const int pixels = image.width() * image.height();
    return green > pixels / 50 && black > pixels / 4;
}

} // namespace

void tst_XScreenSaver::initTestCase()
{
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xscreensaver")).isEmpty());
    QVERIFY(m_home.isValid());
    // Copies in the daemon's own home, which its user can reach wherever the
    // build tree lies; the adapter finds the program beside itself.
    m_kelvane = m_home.filePath(QStringLiteral("kelvane"));
    const QString hack = m_home.filePath(QStringLiteral("kelvane-hack"));
    QVERIFY(QFile::copy(TestProcess::binary(), m_kelvane));
    QVERIFY(QFile::copy(TestProcess::besideBinary(QStringLiteral("kelvane-hack")), hack));

    QFile settings(m_home.filePath(QStringLiteral(".xscreensaver")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // The index in "selected: 0" picks the first and only entry under programs. The 30-minute
    // timeout keeps idle blanking from getting ahead of the test's own -activate.
    settings.write("timeout: 0:30:00\n"
                   "lock: False\n"
                   "fade: False\n"
                   "unfade: False\n"
                   "splash: False\n"
                   "mode: one\n"
                   "selected: 0\n"
                   "programs: \"Kelvane\" " + QFile::encodeName(hack) + " --root \\n\n");
    settings.close();

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    m_environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());

    // The daemon launches no hacks for root: there it runs as nobody.
    QString program = QStringLiteral("xscreensaver");
    QStringList arguments = { QStringLiteral("-no-splash") };
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        // QTemporaryDir opens its directory to the owner alone, so the user nobody could not enter
        // it without this change.
        QVERIFY(::chown(QFile::encodeName(m_home.path()).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        QVERIFY(::chown(QFile::encodeName(settings.fileName()).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        // The program name has to join the arguments before program becomes setpriv. With ids of
        // 65534 the result is: setpriv --reuid=65534 --regid=65534 --clear-groups -- xscreensaver
        // -no-splash.
        arguments.prepend(program);
        arguments = QStringList{ QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                 QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                                 QStringLiteral("--") }
            + arguments;
        program = QStringLiteral("setpriv");
    }

    m_daemon.reset(new TestProcess(program));
    m_daemon->environment() = m_environment;
    m_daemon->setOutput(TestProcess::Dropped, TestProcess::Forwarded);
    QVERIFY(m_daemon->start(arguments));
    // Repeated until the daemon answers, since a process that has just started may not take
    // commands yet.
    QTRY_VERIFY_WITH_TIMEOUT(command(QStringLiteral("-time")), TimeLimit::start());
}

// m_daemon is null when the setup ended before creating it, and then there is nothing to ask.
void tst_XScreenSaver::cleanupTestCase()
{
    // Stopped, should it not end when asked.
    if (m_daemon && command(QStringLiteral("-exit")))
        m_daemon->waitForExit(TimeLimit::helperProgram());
    m_daemon.reset();
}

bool tst_XScreenSaver::command(const QString &argument)
{
    TestProcess process(QStringLiteral("xscreensaver-command"));
    process.environment() = m_environment;
    process.setOutput(TestProcess::Dropped, TestProcess::Dropped);
    return process.run({ argument }, TimeLimit::helperProgram()) == 0;
}

// Compares the resolved exe link of each process with the copy in m_home, so a Kelvane started
// from another path is not counted. A link that cannot be resolved gives an empty path, which does
// not match.
QVector<qint64> tst_XScreenSaver::kelvaneProcesses() const
{
    QVector<qint64> processes;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (isProcess && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == m_kelvane)
            processes.append(pid);
    }
    return processes;
}

void tst_XScreenSaver::daemonRunsTheRain()
{
    // Starting from an empty list ties a process found later to -activate.
    QCOMPARE(kelvaneProcesses(), QVector<qint64>());
    QVERIFY(command(QStringLiteral("-activate")));

    QTRY_COMPARE_WITH_TIMEOUT(kelvaneProcesses().size(), 1, TimeLimit::start());
    // A running process may not have drawn yet, so the picture gets a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(showsStripsOnBlack(m_client->grab(m_client->root())), TimeLimit::start());

    QVERIFY(command(QStringLiteral("-deactivate")));
    QTRY_COMPARE_WITH_TIMEOUT(kelvaneProcesses(), QVector<qint64>(), TimeLimit::end());
}

QTEST_GUILESS_MAIN(tst_XScreenSaver)
#include "tst_xscreensaver.moc"
