#include "tests/support/RecordingSorvex.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

// A view whose context cannot be made, beside one whose context works: a
// context for OpenVG, which no OpenGL driver offers, fails as every context
// fails on a machine without OpenGL. The failed view asks for no
// frames, logs the shader build that cannot happen, and leaves the working
// view's context alone.
class tst_QtSorvexNoContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failedViewBesideWorkingOne_data();
    void failedViewBesideWorkingOne();

private:
    static GLint currentProgram(RecordingSorvex &view);
    static bool drawsOn(const RecordingSorvex &view);

    QString m_logPath;
};

void tst_QtSorvexNoContext::initTestCase()
{
    m_logPath = qtApp()->logFilePath();
}

GLint tst_QtSorvexNoContext::currentProgram(RecordingSorvex &view)
{
    view.makeCurrent();
    GLint program = 0;
    view.context()->functions()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

// Two more frames of the view's own program: its size and a time that grows.
bool tst_QtSorvexNoContext::drawsOn(const RecordingSorvex &view)
{
    const int before = view.frames.size();
    if (!QTest::qWaitFor([&] { return view.frames.size() >= before + 2; }, TimeLimit::frame()))
        return false;
    const RecordingSorvex::Frame &last = view.frames.last();
    return last.resolution == QVector2D(view.width(), view.height()) && last.time > view.frames.at(before).time;
}

void tst_QtSorvexNoContext::failedViewBesideWorkingOne_data()
{
    QTest::addColumn<bool>("sizedAfterShow");
    // The toolkit tries to make the context, and warns that it could not,
    // whenever the view is shown or resized with a size.
    QTest::addColumn<int>("contextTries");
    QTest::newRow("shown with a size") << false << 2;
    QTest::newRow("sized after it was shown") << true << 1;
}

void tst_QtSorvexNoContext::failedViewBesideWorkingOne()
{
    QFETCH(bool, sizedAfterShow);
    QFETCH(int, contextTries);
    RecordingSorvex working;
    working.resize(64, 36);
    working.show();
    QVERIFY(QTest::qWaitForWindowExposed(&working));
    QVERIFY(drawsOn(working));
    QFile::remove(m_logPath);

    // A child view, so that its size can be empty while it is shown.
    QWidget window;
    // Beside the working view: a view wholly covered draws nothing.
    window.setGeometry(working.geometry().translated(working.width() + 16, 0));
    auto *failed = new RecordingSorvex(&window);
    QSurfaceFormat unobtainable = failed->format();
    unobtainable.setRenderableType(QSurfaceFormat::OpenVG);
    failed->setFormat(unobtainable);
    failed->setGeometry(0, 0, sizedAfterShow ? 0 : 64, sizedAfterShow ? 0 : 36);
    // The working view's context is current, as after any of its frames.
    const GLint workingProgram = currentProgram(working);
    QVERIFY(workingProgram != 0);
    for (int k = 0; k < contextTries; ++k)
        QTest::ignoreMessage(QtWarningMsg, "QOpenGLWidget: Failed to create context");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (sizedAfterShow) {
        QVERIFY(!QFile::exists(m_logPath));
        failed->resize(64, 36);
    }

    QTRY_VERIFY(QFile::exists(m_logPath));
    QVERIFY(!failed->context());
    QFile log(m_logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("No OpenGL context could be made.\n"));
    // No frames asked for: the timer stands still.
    const int ticks = failed->ticks;
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(failed->ticks, ticks);
    QVERIFY(failed->frames.isEmpty());

    QCOMPARE(currentProgram(working), workingProgram);
    QVERIFY(drawsOn(working));
}

KELVANE_TEST_MAIN(tst_QtSorvexNoContext)
#include "tst_qtsorvexnocontext.moc"
