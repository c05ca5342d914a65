#include "platform/PlatformFocus.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

#include <QWidget>

#include <windows.h>

// When the watched windows' program has lost the activation on Windows:
// WM_ACTIVATEAPP saying "deactivated" is a loss only where a window of
// another program is now the active one. Wine sends it too while the
// activation stays with the program or falls to no window at all, as it
// does now and then while a saver's windows are being made.
class tst_PlatformFocusWin : public QObject
{
    Q_OBJECT

private slots:
    void deactivationIsALossOnlyToAnotherProgram_data();
    void deactivationIsALossOnlyToAnotherProgram();
};

void tst_PlatformFocusWin::deactivationIsALossOnlyToAnotherProgram_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<bool>("lost");
    QTest::newRow("still a watched window") << QStringLiteral("watched") << false;
    QTest::newRow("another window of ours") << QStringLiteral("ours") << false;
    QTest::newRow("another program's window") << QStringLiteral("another program") << true;
}

void tst_PlatformFocusWin::deactivationIsALossOnlyToAnotherProgram()
{
    QFETCH(QString, active);
    QFETCH(bool, lost);

    QWidget watched;
    watched.setGeometry(10, 10, 64, 48);
    watched.show();
    QVERIFY(QTest::qWaitForWindowActive(&watched));
    QWidget other;
    other.setGeometry(90, 10, 64, 48);
    int losses = 0;
    platform::FocusLoss focus({ platform::NativeWindow(watched.winId()) }, [&losses] { ++losses; });

    // Stopped when this goes, should it run.
    TestProcess program(QStringLiteral("notepad.exe"));
    if (active == QLatin1String("ours")) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else if (active == QLatin1String("another program")) {
        // Its window takes the activation as it shows.
        QVERIFY(program.start());
        QTRY_VERIFY_WITH_TIMEOUT(!watched.isActiveWindow(), TimeLimit::startUnderWine());
    }
    // Whatever Windows or Wine said on the way, this says it once more.
    SendMessageW(reinterpret_cast<HWND>(watched.winId()), WM_ACTIVATEAPP, FALSE, 0);
    QCOMPARE(losses > 0, lost);
}

KELVANE_TEST_MAIN(tst_PlatformFocusWin)
#include "tst_platformfocuswin.moc"
