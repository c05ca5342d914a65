#include "tests/support/MesaOverrides.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/SettingsDialogLayout.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <set>

#include <memory>

// A machine where no OpenGL context can be made: an X server without GLX
// and no EGL driver either. Every mode still shows its windows and ends the
// usual way, and the failed shader build leaves its log in the user's state
// directory, not beside the program. Beside it the other ways a build fails
// where a context can be made, on the test's own X server.
class tst_NoOpenGL : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyModeRunsAndEnds_data();
    void everyModeRunsAndEnds();
    void settingsDialogIsDrawn();
    void failedBuildIsQuietAndLogged_data();
    void failedBuildIsQuietAndLogged();
    void unwritableLogIsPassedOver();

private:
    // On the X server without GLX, or with extra on the test's own.
    bool startProgram(const QStringList &arguments, bool openGL = false, const QStringList &extra = {});
    QString fragmentShaderFile();
    bool xdotool(const QStringList &arguments) const;
    QStringList entries(const QString &directory) const;
    // Whether the program's standard error falls silent for a quiet
    // while, as it does once its windows are composed, while it still runs.
    bool standardErrorFallsQuiet();

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_config;
    QString m_state;
    QString m_fragmentShaderFile;
    SettingsDialogLayout m_layout;
    PrivateDisplay m_display;
    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<TestProcess> m_program;
};

namespace {

const QByteArray windowClass("kelvane");
const QByteArray noContextLog = "No OpenGL context could be made.\n";
const QRgb backdropColour = 0xff00ff;

} // namespace

void tst_NoOpenGL::initTestCase()
{
    QVERIFY(QFileInfo(TestProcess::binary()).isExecutable());
    QVERIFY(m_dir.isValid());
    // A copy of its own, so that nothing beside it is another test's.
    m_binDir = m_dir.filePath(QStringLiteral("bin"));
    m_config = m_dir.filePath(QStringLiteral("config"));
    m_state = m_dir.filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(m_config));
    QVERIFY(m_display.startXvfb(QSize(640, 480), PrivateDisplay::WithoutOpenGL));
    m_client.reset(new XcbClient(m_display.display()));
    QVERIFY(m_client->isConnected());
    // Where the dialog's controls are, on a screen of the same size.
    m_layout = SettingsDialogLayout::measure();
    QVERIFY(!m_layout.size.isEmpty());
}

void tst_NoOpenGL::init()
{
    QDir(m_binDir).removeRecursively();
    QVERIFY(QDir().mkpath(m_binDir));
    QVERIFY(QFile::copy(TestProcess::binary(), m_binDir + QStringLiteral("/kelvane")));
    QFile::remove(m_config + QStringLiteral("/kelvane.conf"));
    // The program makes the directory for its log.
    QDir(m_state).removeRecursively();
}

void tst_NoOpenGL::cleanup()
{
    m_program.reset();
}

bool tst_NoOpenGL::startProgram(const QStringList &arguments, bool openGL, const QStringList &extra)
{
    m_program.reset(new TestProcess(m_binDir + QStringLiteral("/kelvane")));
    m_program->setOutput(TestProcess::Dropped, TestProcess::Kept);
    QProcessEnvironment &environment = m_program->environment();
    if (!openGL)
        environment = m_display.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state);
    for (const QString &variable : extra)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    return m_program->start(arguments);
}

QStringList tst_NoOpenGL::entries(const QString &directory) const
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

bool tst_NoOpenGL::standardErrorFallsQuiet()
{
    // The toolkit says what it lacks for the first frames that compose the
    // windows; a program that asked for frames on would say it at every one.
    const QDeadlineTimer deadline(TimeLimit::start());
    while (m_program->waitForStandardError(TimeLimit::quiet())) {
        if (deadline.hasExpired()) {
            qWarning("%s", m_program->standardError().right(2000).constData());
            return false;
        }
    }
    return m_program->isRunning();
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
        QVERIFY(startProgram({ QStringLiteral("/s") }));
    } else if (mode == QLatin1String("preview")) {
        host = m_client->createWindow(QRect(10, 10, 64, 48), 0xff00ff);
        QVERIFY(startProgram({ QStringLiteral("/p"), QString::number(host) }));
    } else {
        QVERIFY(startProgram({}));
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
    // The toolkit warns that it has no context whenever a frame is asked
    // for; the views ask for none, so a saver left running for hours does
    // not fill its log with that.
    QVERIFY(standardErrorFallsQuiet());

    if (host != XCB_WINDOW_NONE) {
        m_client->destroyWindow(host);
    } else {
        const QRect window = m_client->rootGeometry(m_client->viewableWindowsOfClass(windowClass).first());
        // A key ends the saver; Escape closes the settings dialog.
        QVERIFY(xdotool({ QStringLiteral("mousemove"), QString::number(window.center().x()),
                          QString::number(window.center().y()), QStringLiteral("key"),
                          mode == QLatin1String("saver") ? QStringLiteral("a") : QStringLiteral("Escape") }));
    }
    QVERIFY(m_program->waitForExit(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);

    // No context, no shader build: the log says so.
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), noContextLog);
    QCOMPARE(entries(m_state), QStringList({ "kelvane.log" }));
    QCOMPARE(entries(m_binDir), QStringList({ "kelvane" }));
    // The settings dialog closed with nothing changed writes nothing.
    QVERIFY(!QFile::exists(m_config + QStringLiteral("/kelvane.conf")));
}

// Without OpenGL the toolkit would compose the dialog through OpenGL and
// show nothing of it: its controls are drawn, the picture's area is black,
// and Close ends the program.
void tst_NoOpenGL::settingsDialogIsDrawn()
{
    const xcb_window_t backdrop = m_client->createWindow(QRect(QPoint(0, 0), m_client->rootSize()), backdropColour);
    QVERIFY(startProgram({}));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->viewableWindowsOfClass(windowClass).size(), 1, TimeLimit::start());
    const xcb_window_t dialog = m_client->viewableWindowsOfClass(windowClass).first();
    const QRect onScreen = m_client->rootGeometry(dialog);
    QCOMPARE(onScreen.size(), m_layout.size);

    const QRect close(m_layout.closeButton - QPoint(12, 6), QSize(24, 12));
    const QRect picture = m_layout.preview;
    QTRY_VERIFY_WITH_TIMEOUT(!showsColour(m_client->grab(m_client->root()).copy(onScreen), backdropColour),
                             TimeLimit::start());
    const QImage image = m_client->grab(m_client->root()).copy(onScreen);
    // The button's face and its text.
    const QImage button = image.copy(close);
    std::set<QRgb> colours;
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x)
            colours.insert(button.pixel(x, y) & 0xffffff);
    }
    QVERIFY2(colours.size() > 1, "the Close button is not drawn");
    QImage black(picture.size(), image.format());
    black.fill(Qt::black);
    QCOMPARE(image.copy(picture), black);
    m_client->destroyWindow(backdrop);

    QVERIFY(xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(dialog),
                      QString::number(m_layout.closeButton.x()), QString::number(m_layout.closeButton.y()),
                      QStringLiteral("click"), QStringLiteral("1") }));
    QVERIFY(m_program->waitForExit(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
}

// The rain's fragment shader as the driver sees it, under the name by which
// it reads a replacement (MESA_SHADER_READ_PATH): the driver writes every
// shader it compiles under that name where MESA_SHADER_DUMP_PATH says.
QString tst_NoOpenGL::fragmentShaderFile()
{
    if (!m_fragmentShaderFile.isEmpty())
        return m_fragmentShaderFile;
    const QString dump = m_dir.filePath(QStringLiteral("dump"));
    QDir().mkpath(dump);
    startProgram({ QStringLiteral("/s") }, true, { QStringLiteral("MESA_SHADER_DUMP_PATH=") + dump });
    QStringList shaders;
    const bool dumped = QTest::qWaitFor(
        [&] {
            shaders = QDir(dump).entryList({ QStringLiteral("FS_*.glsl") });
            return !shaders.isEmpty();
        },
        TimeLimit::start());
    cleanup();
    if (dumped)
        m_fragmentShaderFile = shaders.first();
    return m_fragmentShaderFile;
}

void tst_NoOpenGL::failedBuildIsQuietAndLogged_data()
{
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("replacement");
    // What the settings file holds; empty for none.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("log");

    QTest::newRow("no context") << false << QStringList() << QByteArray() << QByteArray()
                                << QRegularExpression::escape(QString::fromLatin1(noContextLog));
    // Two lines of one run: the setting's at the start, then the picture's.
    QTest::newRow("no context, a bad stored setting")
        << false << QStringList() << QByteArray() << QByteArray("[General]\nSpeed=fast\n")
        << "^The setting Speed \"fast\" [^\n]*\n" + QRegularExpression::escape(QString::fromLatin1(noContextLog)) + "$";
    QTest::newRow("no shaders") << true << MesaOverrides::withoutShaders() << QByteArray() << QByteArray()
                                << "^OpenGL 1\\.5 .* found \\(.+\\): shaders unsupported\\.\n$";
    // Shaders as extensions only, below OpenGL 2.0: the toolkit calls them
    // by their 2.0 names, which Windows leaves unresolved in such a context.
    QTest::newRow("OpenGL 1.4 with shader extensions")
        << true << QStringList{ "MESA_GL_VERSION_OVERRIDE=1.4" } << QByteArray() << QByteArray()
        << "^OpenGL 1\\.4 .* found \\(.+\\): shaders unsupported\\.\n$";
    // The driver's own log, whatever it words it.
    QTest::newRow("compile error") << true << QStringList() << QByteArray("void main()\n{\n    gl_FragColor = vec4(1.0) +;\n}\n")
                                   << QByteArray() << "error";
    QTest::newRow("link error") << true << QStringList()
                                << QByteArray("float f();\nvoid main()\n{\n    gl_FragColor = vec4(f());\n}\n")
                                << QByteArray() << "error.*\\bf\\b";
}

// A context that cannot build the program, or none: the standard error
// hears of it from the toolkit while the window is composed, not at every
// frame; the view asks for no frames, and the log says why.
void tst_NoOpenGL::failedBuildIsQuietAndLogged()
{
    QFETCH(bool, openGL);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, stored);
    QFETCH(QString, log);

    if (!stored.isEmpty()) {
        QFile settings(m_config + QStringLiteral("/kelvane.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write(stored) == stored.size());
    }
    if (!replacement.isEmpty()) {
        const QString file = fragmentShaderFile();
        QVERIFY(!file.isEmpty());
        const QString replacements = m_dir.filePath(QStringLiteral("replacements"));
        QVERIFY(QDir().mkpath(replacements));
        QFile shader(replacements + QLatin1Char('/') + file);
        QVERIFY(shader.open(QIODevice::WriteOnly));
        shader.write(replacement);
        shader.close();
        environment << QStringLiteral("MESA_SHADER_READ_PATH=") + replacements;
    }
    QVERIFY(startProgram({ QStringLiteral("/s") }, openGL, environment));
    QFile logFile(m_state + QStringLiteral("/kelvane.log"));
    QTRY_VERIFY_WITH_TIMEOUT(logFile.exists(), TimeLimit::start());
    QVERIFY(standardErrorFallsQuiet());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(logFile.readAll());
    QVERIFY2(written.contains(QRegularExpression(log)), qPrintable(written));
}

// Where the log would go there is a directory: the log is lost, nothing
// else is written, and the saver runs and ends as before.
void tst_NoOpenGL::unwritableLogIsPassedOver()
{
    QVERIFY(QDir().mkpath(m_state + QStringLiteral("/kelvane.log")));
    QVERIFY(startProgram({ QStringLiteral("/s") }));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->viewableWindowsOfClass(windowClass).size(), 1, TimeLimit::start());
    QVERIFY(xdotool({ QStringLiteral("mousemove"), "100", "100", QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_program->waitForExit(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    QCOMPARE(entries(m_binDir), QStringList({ "kelvane" }));
    QCOMPARE(entries(m_state), QStringList({ "kelvane.log" }));
    QCOMPARE(entries(m_state + QStringLiteral("/kelvane.log")), QStringList());
}

KELVANE_TEST_MAIN(tst_NoOpenGL)
#include "tst_noopengl.moc"
