#include "render/QtAnimationTimer.h"
#include "render/QtSorvex.h"
#include "tests/support/MesaOverrides.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"

#include <QOpenGLContext>

// A driver that makes a context but has no shaders (OpenGL 1.5 without the
// shader extensions, as old or remote drivers are): the view cannot build
// its program. It says why in the log, stays black and asks for no frames,
// where it used to ask forty times a second, each frame warning twice.
class tst_QtSorvexNoShaders : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void failedBuildStopsTheAnimation();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_ticks = 0;
};

namespace {

void withoutShaders()
{
    for (const QString &variable : MesaOverrides::withoutShaders())
        qputenv(qPrintable(variable.section(QLatin1Char('='), 0, 0)), variable.section(QLatin1Char('='), 1).toUtf8());
}

} // namespace

void tst_QtSorvexNoShaders::initTestCase()
{
    QFile::remove(qtApp()->logFilePath());
    // What the saver and the settings dialog ask before they put a view in;
    // the asking writes nothing, the log is theirs to write.
    QString whyNot;
    QVERIFY(!QtSorvex::canDraw(&whyNot));
    QVERIFY2(whyNot.startsWith("OpenGL 1.5 ") && whyNot.endsWith(": shaders unsupported."), qPrintable(whyNot));
    QVERIFY(!QFile::exists(qtApp()->logFilePath()));
}

bool tst_QtSorvexNoShaders::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Timer)
        ++m_ticks;
    return QObject::eventFilter(watched, event);
}

void tst_QtSorvexNoShaders::failedBuildStopsTheAnimation()
{
    // The toolkit warns of each shader it cannot make, the view's own and
    // those of the program that puts the view's picture in its window, and
    // that this program does not link: once each, as the view asks for no
    // more frames.
    for (int k = 0; k < 3; ++k)
        QTest::ignoreMessage(QtWarningMsg, "QOpenGLShader: could not create shader");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Could not link shader program:")));
    QtSorvex view(nullptr, Qt::WindowFlags());
    view.resize(64, 36);
    view.show();
    view.animationTimer()->installEventFilter(this);
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QFile log(qtApp()->logFilePath());
    QTRY_VERIFY_WITH_TIMEOUT(log.exists(), TimeLimit::start());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    QVERIFY2(written.startsWith("OpenGL 1.5 ") && written.endsWith(": shaders unsupported.\n"), written.constData());

    const int ticks = m_ticks;
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(m_ticks, ticks);

    QImage black(view.size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(view.grabFramebuffer().convertToFormat(QImage::Format_RGB32), black);
}

void tst_QtSorvexNoShaders::initMain()
{
    withoutShaders();
}

KELVANE_TEST_MAIN(tst_QtSorvexNoShaders)
#include "tst_qtsorvexnoshaders.moc"
