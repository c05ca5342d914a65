#include "tests/support/PrivateDisplay.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// A machine where no OpenGL context can be made: an X server without GLX
// and no EGL driver either. Every mode still shows its windows and ends the
// usual way, and the failed shader build leaves its log in the user's state
// directory, not beside the program.
class tst_NoOpenGL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyModeRunsAndEnds_data();
    void everyModeRunsAndEnds();
    void unwritableLogIsPassedOver();

private:
    void startProgram(const QStringList &arguments);
    bool xdotool(const QStringList &arguments) const;
    QStringList entries(const QString &directory) const;
    QStringList errorLines() const;

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_config;
    QString m_state;
    PrivateDisplay m_display;
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<QProcess> m_program;
};

namespace {

const QByteArray windowClass("kelvane");
constexpr int quietWatchMs = 10000;
// Once the view has found that it has no context, the toolkit still says so
// for the first frames that compose the window: two lines each.
constexpr int laterLines = 6;

} // namespace

void tst_NoOpenGL::initTestCase()
{
    QVERIFY(QFileInfo(qEnvironmentVariable("KELVANE_BINARY")).isExecutable());
    QVERIFY(m_dir.isValid());
    // A copy of its own, so that nothing beside it is another test's.
    m_binDir = m_dir.filePath(QStringLiteral("bin"));
    m_config = m_dir.filePath(QStringLiteral("config"));
    m_state = m_dir.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(m_config));
    QVERIFY(m_display.start(QStringLiteral("Xvfb"), { "-screen", "0", "320x240x24", "-nolisten", "tcp", "-noreset",
                                                       "-extension", "GLX" }));
    m_client.reset(new XcbClient(m_display.display()));
    QVERIFY(m_client->isConnected());
}

void tst_NoOpenGL::init()
{
    QDir(m_binDir).removeRecursively();
    QVERIFY(QDir().mkpath(m_binDir));
    QVERIFY(QFile::copy(qEnvironmentVariable("KELVANE_BINARY"), m_binDir + QStringLiteral("/kelvane")));
    QFile::remove(m_config + QStringLiteral("/kelvane.conf"));
    // The program makes the directory for its log.
    QDir(m_state).removeRecursively();
}

void tst_NoOpenGL::cleanup()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    m_program.reset();
}

void tst_NoOpenGL::startProgram(const QStringList &arguments)
{
    QProcessEnvironment environment = m_display.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
    // The toolkit falls back from GLX to EGL, which Mesa offers without any
    // help from the X server; with no EGL driver to load, nothing is left.
    environment.insert(QStringLiteral("__EGL_VENDOR_LIBRARY_FILENAMES"), m_dir.filePath(QStringLiteral("none.json")));
    m_program.reset(new QProcess);
    m_program->setProcessEnvironment(environment);
    m_program->setStandardOutputFile(QProcess::nullDevice());
    m_program->setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr")));
    m_program->start(m_binDir + QStringLiteral("/kelvane"), arguments);
}

QStringList tst_NoOpenGL::entries(const QString &directory) const
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QStringList tst_NoOpenGL::errorLines() const
{
    QFile file(m_dir.filePath(QStringLiteral("stderr")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool tst_NoOpenGL::xdotool(const QStringList &arguments) const
{
    return m_display.run(QStringLiteral("xdotool"), arguments);
}

void tst_NoOpenGL::everyModeRunsAndEnds_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("saver") << "saver";
    QTest::newRow("preview") << "preview";
    QTest::newRow("settings") << "settings";
}

void tst_NoOpenGL::everyModeRunsAndEnds()
{
    QFETCH(QString, mode);
    xcb_window_t host = XCB_WINDOW_NONE;
    if (mode == QLatin1String("saver")) {
        startProgram({ QStringLiteral("/s") });
    } else if (mode == QLatin1String("preview")) {
        host = m_client->createWindow(QRect(10, 10, 64, 48), 0xff00ff);
        startProgram({ QStringLiteral("/p"), QString::number(host) });
    } else {
        startProgram({});
    }

    if (host != XCB_WINDOW_NONE) {
        QTRY_VERIFY_WITH_TIMEOUT(m_client->children(host).size() == 1
                                     && m_client->isViewable(m_client->children(host).first()),
                                 TimeLimit::start());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_client->viewableWindowsOfClass(windowClass).size(), 1, TimeLimit::start());
    }
    // The view has found that it has no context once the log is there.
    QFile log(m_state + QStringLiteral("/kelvane.log"));
    QTRY_VERIFY_WITH_TIMEOUT(log.exists(), TimeLimit::start());
    QCOMPARE(m_program->state(), QProcess::Running);
    // The toolkit warns that it has no context whenever a frame is asked
    // for; the views ask for none, so a saver left running for hours does
    // not fill its log with that.
    const int linesAtLog = errorLines().size();
    QTest::qWait(quietWatchMs);
    QCOMPARE(m_program->state(), QProcess::Running);
    const QStringList lines = errorLines();
    QVERIFY2(lines.size() - linesAtLog <= laterLines, qPrintable(lines.join(QLatin1Char('\n'))));

    if (host != XCB_WINDOW_NONE) {
        m_client->destroyWindow(host);
    } else {
        const QRect window = m_client->rootGeometry(m_client->viewableWindowsOfClass(windowClass).first());
        // A key ends the saver; Escape closes the settings dialog.
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(window.center().x()),
                          QString::number(window.center().y()), QStringLiteral("key"),
                          mode == QLatin1String("saver") ? QStringLiteral("a") : QStringLiteral("Escape") }));
    }
    QVERIFY(m_program->waitForFinished(TimeLimit::end()));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);

    // No context, no shader build: the log of that failure is the program's
    // log, which holds nothing, since nothing was compiled.
    QCOMPARE(log.size(), qint64(0));
    QCOMPARE(entries(m_state), QStringList({ "kelvane.log" }));
    QCOMPARE(entries(m_binDir), QStringList({ "kelvane" }));
    QCOMPARE(QFile::exists(m_config + QStringLiteral("/kelvane.conf")), mode == QLatin1String("settings"));
}

// Where the log would go there is a directory: the log is lost, nothing
// else is written, and the saver runs and ends as before.
void tst_NoOpenGL::unwritableLogIsPassedOver()
{
    QVERIFY(QDir().mkpath(m_state + QStringLiteral("/kelvane.log")));
    startProgram({ QStringLiteral("/s") });
    QTRY_COMPARE_WITH_TIMEOUT(m_client->viewableWindowsOfClass(windowClass).size(), 1, TimeLimit::start());
    QVERIFY(xdotool({ QStringLiteral("mousemove"), "100", "100", QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_program->waitForFinished(TimeLimit::end()));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(entries(m_binDir), QStringList({ "kelvane" }));
    QCOMPARE(entries(m_state), QStringList({ "kelvane.log" }));
    QCOMPARE(entries(m_state + QStringLiteral("/kelvane.log")), QStringList());
}

QTEST_GUILESS_MAIN(tst_NoOpenGL)
#include "tst_noopengl.moc"
