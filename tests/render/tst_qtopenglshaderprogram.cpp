/*
 * Loads shader programs from source files and checks both the result and the log that a failure
 * leaves. A test writes its sources into a temporary directory, calls load on a fresh program, and
 * compares the log file's bytes with the compiler's or linker's own log or with a fixed sentence.
 * The log path is shared by the tests, so it is cleared before and after each one. A shader that
 * fails to compile also makes Qt print warnings, which have to be announced before the load that
 * causes them.
 */
#include "render/QtOpenGLShaderProgram.h"
#include "tests/support/StandardErrorCapture.h"
#include "tests/support/TestMain.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShader>
#include <QPointer>
#include <QTemporaryDir>

// The loader on a real context with real source files and the real log file
// in the test's state directory.
class tst_QtOpenGLShaderProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void validSourcesBindAndLeaveTheLogAlone_data();
    void validSourcesBindAndLeaveTheLogAlone();
    void failedStepWritesItsLog_data();
    void failedStepWritesItsLog();
    void secondFailureFollowsTheFirst();
    void nonAsciiLogIsWrittenAsUtf8();
    void missingSourceIsLogged_data();
    void missingSourceIsLogged();
    void unopenableLogFileIsToldOnStandardError();
    void noCurrentContextIsLogged();
    void ownedByItsParent();

private:
    QString source(const QString &name, const QByteArray &text);
    QByteArray logBytes() const;
    // The compile log a shader of that type and text gets on its own; the
    // toolkit's warnings about it are expected.
    QByteArray compileLog(QOpenGLShader::ShaderType type, const QByteArray &text) const;

    QOpenGLContext m_context;
    // An offscreen surface is enough to make the context current, since the tests compile and link
    // but do not draw.
    QOffscreenSurface m_surface;
    QTemporaryDir m_sources;
    QString m_logPath;
};

namespace {

const QByteArray vertexSource = "void main()\n{\n    gl_Position = ftransform();\n}\n";
const QByteArray fragmentSource = "void main()\n{\n    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n}\n";
// The semicolon after ftransform() is missing.
const QByteArray vertexWithSyntaxError = "void main()\n{\n    gl_Position = ftransform()\n}\n";
// The + has no right operand.
const QByteArray fragmentWithSyntaxError = "void main()\n{\n    gl_FragColor = vec4(1.0) +;\n}\n";
// Compiles, but nothing defines f: the link fails.
const QByteArray fragmentWithUndefinedFunction = "float f();\nvoid main()\n{\n    gl_FragColor = vec4(f());\n}\n";

// The toolkit warns of a shader that does not compile, and shows its source.
void expectCompileFailure(QOpenGLShader::ShaderType type)
{
    const QString name = type == QOpenGLShader::Vertex ? QStringLiteral("Vertex") : QStringLiteral("Fragment");
    // Each ignoreMessage call accounts for one message, and one that does not arrive fails the
    // test. So this function is called once per failing compile, before it, and not for a shader
    // that compiles.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QOpenGLShader::compile\\(%1\\): ").arg(name)));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^\\*\\*\\* Problematic %1 shader source code \\*\\*\\*\n").arg(name)));
}

} // namespace

void tst_QtOpenGLShaderProgram::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    m_logPath = qtApp()->logFilePath();
    // Where an earlier run's log can be put in place.
    QVERIFY(QDir().mkpath(QFileInfo(m_logPath).absolutePath()));
    QVERIFY(m_sources.isValid());
}

void tst_QtOpenGLShaderProgram::init()
{
    QVERIFY(m_context.makeCurrent(&m_surface));
    // The result is ignored because there is usually no file to remove; the check on the next line
    // is what counts.
    QFile::remove(m_logPath);
    QVERIFY(!QFile::exists(m_logPath));
}

void tst_QtOpenGLShaderProgram::cleanup()
{
    // A test may leave a plain file or a directory at this path. remove takes the file, and
    // removeRecursively the directory made by unopenableLogFileIsToldOnStandardError.
    QFile::remove(m_logPath);
    QDir(m_logPath).removeRecursively();
}

void tst_QtOpenGLShaderProgram::cleanupTestCase()
{
    // m_surface is declared after m_context and so destroyed before it; the context must no longer
    // be current on it by then.
    m_context.doneCurrent();
}

// Writes the text under that name in the temporary directory and returns the full path. An
// existing file is truncated, so data rows can use the same names again.
QString tst_QtOpenGLShaderProgram::source(const QString &name, const QByteArray &text)
{
    const QString path = m_sources.filePath(name);
    // Being local, the file is flushed and closed on return, before a loader opens the path.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

// The placeholder tells a missing log from an empty one, which would both read as no bytes
// otherwise.
QByteArray tst_QtOpenGLShaderProgram::logBytes() const
{
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no log file>");
}

// Compiles the text apart from the loader, to learn what the driver says about it. The warnings of
// this compile are announced inside, so callers announce only those of their own load. It needs a
// current context, and returns a placeholder if the text compiles after all.
QByteArray tst_QtOpenGLShaderProgram::compileLog(QOpenGLShader::ShaderType type, const QByteArray &text) const
{
    QOpenGLShader shader(type);
    expectCompileFailure(type);
    if (shader.compileSourceCode(text))
        return QByteArray("<compiled>");
    return shader.log().toUtf8();
}

void tst_QtOpenGLShaderProgram::validSourcesBindAndLeaveTheLogAlone_data()
{
    QTest::addColumn<QString>("vertexPath");
    QTest::addColumn<QString>("fragmentPath");

    // The files are written while the table is built and stay in the temporary directory until the
    // rows run.
    QTest::newRow("files") << source(QStringLiteral("valid.vert"), vertexSource)
                           << source(QStringLiteral("valid.frag"), fragmentSource);
    QTest::newRow("the program's resources") << QStringLiteral(":/shader/vertex.glsl")
                                             << QStringLiteral(":/shader/fragment.glsl");
}

void tst_QtOpenGLShaderProgram::validSourcesBindAndLeaveTheLogAlone()
{
    QFETCH(QString, vertexPath);
    QFETCH(QString, fragmentPath);

    // The log of an earlier failed run stays as it was.
    const QByteArray earlier = "log of an earlier run\n";
    {
        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    // Three days back, so a write during the load would show as a clearly newer time.
    const QDateTime stamp = QDateTime::currentDateTimeUtc().addDays(-3);
    {
        // setFileTime needs an open file. Opening it again, after the block above has closed it,
        // keeps the flush of the written text from moving the time afterwards, and ReadWrite
        // leaves the contents in place.
        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QtOpenGLShaderProgram program(nullptr);
    QVERIFY(program.load(vertexPath, fragmentPath));
    QVERIFY(program.isLinked());
    GLint current = 0;
    m_context.functions()->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // load is expected to leave the program bound as well as linked, so its id has to be the
    // current one.
    QCOMPARE(GLuint(current), program.programId());
    QCOMPARE(program.shaders().size(), 2);

    QCOMPARE(logBytes(), earlier);
    // A file rewritten with the same bytes would pass the comparison of contents; its time gives
    // it away.
    QCOMPARE(QFileInfo(m_logPath).fileTime(QFileDevice::FileModificationTime).toUTC(), stamp);
}

void tst_QtOpenGLShaderProgram::failedStepWritesItsLog_data()
{
    QTest::addColumn<QByteArray>("vertex");
    QTest::addColumn<QByteArray>("fragment");
    QTest::addColumn<int>("attachedShaders");
    // The shader that does not compile; none where the link fails.
    QTest::addColumn<int>("failedShader");

    // A vertex failure stops before the fragment source is compiled: no
    // shader stays attached.
    QTest::newRow("vertex syntax error") << vertexWithSyntaxError << fragmentSource << 0
                                         << int(QOpenGLShader::Vertex);
    // The vertex shader has compiled by then and stays attached, hence one.
    QTest::newRow("fragment syntax error") << vertexSource << fragmentWithSyntaxError << 1
                                           << int(QOpenGLShader::Fragment);
    // Both shaders compile and stay attached, hence two. The last 0 is no shader type and marks
    // the link as the failing step.
    QTest::newRow("link error") << vertexSource << fragmentWithUndefinedFunction << 2 << 0;
}

void tst_QtOpenGLShaderProgram::failedStepWritesItsLog()
{
    QFETCH(QByteArray, vertex);
    QFETCH(QByteArray, fragment);
    QFETCH(int, attachedShaders);
    QFETCH(int, failedShader);

    // In the link row this is 0, which names no type, so it is used only after failedShader has
    // been tested.
    const auto failed = QOpenGLShader::ShaderType(failedShader);
    if (failedShader != 0)
        expectCompileFailure(failed);
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QOpenGLShader::link\\[QtOpenGLShaderProgram\\]: ")));
    QtOpenGLShaderProgram program(nullptr);
    QVERIFY(!program.load(source(QStringLiteral("a.vert"), vertex), source(QStringLiteral("a.frag"), fragment)));
    QCOMPARE(program.shaders().size(), attachedShaders);

    const QByteArray written = logBytes();
    QVERIFY(!written.isEmpty());
    // The link log comes from the program alone; compile logs are checked
    // against the shader compiled on its own.
    QCOMPARE(written,
             failedShader == 0 ? program.log().toUtf8()
                               : compileLog(failed, failed == QOpenGLShader::Vertex ? vertex : fragment));
    // Rules out the placeholders of logBytes and compileLog, which both begin with this character.
    QVERIFY(!written.startsWith("<"));
}

// Two failures of one run: both logs, in order. A new run starts the file
// afresh (tst_qtlog).
void tst_QtOpenGLShaderProgram::secondFailureFollowsTheFirst()
{
    QtOpenGLShaderProgram first(nullptr);
    // Twenty lines such as float x0 = undefined_0; each hold an error of their own, so the first
    // log has plenty to report. If the second log were written over its start, the comparison at
    // the end would fail.
    QByteArray manyErrors;
    for (int k = 0; k < 20; ++k)
        manyErrors += "float x" + QByteArray::number(k) + " = undefined_" + QByteArray::number(k) + ";\n";
    expectCompileFailure(QOpenGLShader::Vertex);
    QVERIFY(!first.load(source(QStringLiteral("first.vert"), manyErrors + vertexSource),
                        source(QStringLiteral("first.frag"), fragmentSource)));
    // Read between the two loads, as the bytes that must still lead the file after the second.
    const QByteArray firstLog = logBytes();

    QtOpenGLShaderProgram second(nullptr);
    expectCompileFailure(QOpenGLShader::Fragment);
    QVERIFY(!second.load(source(QStringLiteral("second.vert"), vertexSource),
                         source(QStringLiteral("second.frag"), fragmentWithSyntaxError)));
    const QByteArray secondLog = compileLog(QOpenGLShader::Fragment, fragmentWithSyntaxError);
    QCOMPARE(logBytes(), firstLog + secondLog);
}

void tst_QtOpenGLShaderProgram::nonAsciiLogIsWrittenAsUtf8()
{
    // The compiler repeats the text of #error in its message, which brings characters outside
    // ASCII into the log. A driver that dropped them would fail the check for bytes from 0x80 up.
    const QByteArray text = QString::fromUtf8("#error Grüße aus Kelvane\nvoid main()\n{\n}\n").toUtf8();
    QtOpenGLShaderProgram program(nullptr);
    expectCompileFailure(QOpenGLShader::Vertex);
    QVERIFY(!program.load(source(QStringLiteral("utf8.vert"), text), source(QStringLiteral("utf8.frag"), fragmentSource)));

    const QByteArray written = logBytes();
    QCOMPARE(written, program.log().toUtf8());
    QCOMPARE(written, compileLog(QOpenGLShader::Vertex, text));
    // Every character outside ASCII takes more than one byte.
    QVERIFY(std::any_of(written.cbegin(), written.cend(), [](char c) { return uchar(c) >= 0x80; }));
    // The log is a QString, whose size counts UTF-16 units, while the file's counts bytes: Grüße
    // has 5 units but 7 bytes, as ü and ß take two each.
    QVERIFY(written.size() > program.log().size());
}

void tst_QtOpenGLShaderProgram::missingSourceIsLogged_data()
{
    QTest::addColumn<bool>("vertexMissing");

    QTest::newRow("vertex") << true;
    QTest::newRow("fragment") << false;
}

// The driver has no log for a file it never saw: the log names the file.
void tst_QtOpenGLShaderProgram::missingSourceIsLogged()
{
    QFETCH(bool, vertexMissing);

    {
        QFile file(m_logPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("log of an earlier run\n");
    }
    // Only the path is made and no file is written there, so opening it fails.
    const QString missing = m_sources.filePath(QStringLiteral("missing.glsl"));
    const QString vertex = source(QStringLiteral("present.vert"), vertexSource);
    const QString fragment = source(QStringLiteral("present.frag"), fragmentSource);

    QTest::ignoreMessage(QtWarningMsg, QStringLiteral("QOpenGLShader: Unable to open file \"%1\"").arg(missing).toUtf8().constData());
    QtOpenGLShaderProgram program(nullptr);
    QVERIFY(!program.load(vertexMissing ? missing : vertex, vertexMissing ? fragment : missing));
    // After what the run wrote before.
    const QByteArray line = QStringLiteral("The %1 shader %2 could not be read or compiled.\n")
                                .arg(vertexMissing ? QStringLiteral("vertex") : QStringLiteral("fragment"), missing)
                                .toUtf8();
    // Only the end is compared, which leaves open what else the log holds. The newline in front
    // demands that the sentence starts a line of its own.
    QVERIFY2(logBytes().endsWith("\n" + line), logBytes().constData());
}

void tst_QtOpenGLShaderProgram::unopenableLogFileIsToldOnStandardError()
{
    // A directory where the log file would go cannot be opened for writing.
    QVERIFY(QDir().mkpath(m_logPath));
    // Started before the first load, so that the output of both loads is caught.
    StandardErrorCapture capture;
    QVERIFY(capture.isCapturing());
    // Said once, however many views fail.
    for (int k = 0; k < 2; ++k) {
        QtOpenGLShaderProgram program(nullptr);
        expectCompileFailure(QOpenGLShader::Vertex);
        QVERIFY(!program.load(source(QStringLiteral("b.vert"), vertexWithSyntaxError),
                              source(QStringLiteral("b.frag"), fragmentSource)));
    }
    const QByteArray said = capture.finish();
    QVERIFY(QFileInfo(m_logPath).isDir());
    QVERIFY(QDir(m_logPath).isEmpty());
    // The expected text breaks off at the bracket, so the reason given after it is not compared.
    const QByteArray first = QCoreApplication::applicationName().toUtf8() + ": the log " + m_logPath.toUtf8()
        + " cannot be written (";
    QVERIFY2(said.startsWith(first), said.constData());
    // Two programs failed in the loop, yet the notice may appear only once.
    QCOMPARE(said.count(first), 1);
    // What the log would have said: the compiler's word on the vertex shader,
    // once.
    for (const QByteArray &line : compileLog(QOpenGLShader::Vertex, vertexWithSyntaxError).trimmed().split('\n'))
        QVERIFY2(said.count(": " + line + '\n') == 1, said.constData());
}

void tst_QtOpenGLShaderProgram::noCurrentContextIsLogged()
{
    // init made the context current for this test and does so again for the next.
    m_context.doneCurrent();
    QtOpenGLShaderProgram program(nullptr);
    // Both sources are valid, so the missing context alone accounts for the failure.
    QVERIFY(!program.load(source(QStringLiteral("c.vert"), vertexSource), source(QStringLiteral("c.frag"), fragmentSource)));
    QCOMPARE(logBytes(), QByteArray("No OpenGL context could be made.\n"));
}

// A child of its owner, usable wherever the toolkit's program is.
void tst_QtOpenGLShaderProgram::ownedByItsParent()
{
    auto *owner = new QObject;
    // QPointer becomes null when its object is destroyed, so the last check shows that deleting
    // the owner deleted the program too.
    const QPointer<QtOpenGLShaderProgram> program = new QtOpenGLShaderProgram(owner);
    QCOMPARE(program->parent(), owner);
    QVERIFY(qobject_cast<QOpenGLShaderProgram *>(program.data()));
    delete owner;
    QVERIFY(program.isNull());
}

KELVANE_TEST_MAIN(tst_QtOpenGLShaderProgram)
#include "tst_qtopenglshaderprogram.moc"
