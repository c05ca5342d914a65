#include "render/QtSorvex.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QtTest>

// A session with no screen at all: the framebuffer platform on a device that
// does not exist starts with an empty screen list. The test and the program
// it starts run on it alike.
class tst_NoScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeHintsWithoutScreen();
    void endsAtOnce_data();
    void endsAtOnce();
};

void tst_NoScreens::initTestCase()
{
    QVERIFY(QGuiApplication::screens().isEmpty());
    QVERIFY(!QGuiApplication::primaryScreen());
}

// One logical inch high, as always; with no screen to take the aspect ratio
// from, as wide as it is high.
void tst_NoScreens::sizeHintsWithoutScreen()
{
    const QtSorvex sorvex(nullptr, Qt::WindowFlags());
    const QWidget &view = sorvex;
    QVERIFY(!view.screen());
    const QSize inch(view.logicalDpiX(), view.logicalDpiY());
    QVERIFY(!inch.isEmpty());
    QCOMPARE(view.minimumSizeHint(), inch);
    QCOMPARE(view.sizeHint(), inch * 2);
}

void tst_NoScreens::endsAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("saver") << QStringList{ "/s" };
    QTest::newRow("preview") << QStringList{ "/p", "1" };
}

// No screen to draw on: nothing is shown, and nothing could end the saver,
// so it ends at once, as a saver ended by the user does; the preview too.
void tst_NoScreens::endsAtOnce()
{
    QFETCH(QStringList, arguments);
    TestProcess saver;
    QVERIFY(saver.start(arguments));
    QVERIFY(saver.waitForExit(TimeLimit::end()));
    QCOMPARE(saver.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    // Set before the application object exists; the program inherits it.
    const QTemporaryDir noDevice;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("linuxfb:fb=") + noDevice.filePath("fb0").toLocal8Bit());
    // Keyboards and mice of the machine are no business of the test.
    qputenv("QT_QPA_FB_DISABLE_INPUT", "1");
    QApplication application(argc, argv);
    tst_NoScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_noscreens.moc"
