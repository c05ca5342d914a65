#include "dialogs/QtDialogSetting.h"
#include "render/QtSorvex.h"
#include "tests/support/DialogChecks.h"
#include "tests/support/TestMain.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The settings dialog on a 1024x768 screen at the scale factor the build of
// this test names: at twice the scale it used to be taller than the screen.
class tst_QtDialogSettingScale : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void fitsTheScreenItOpensOn();
};

void tst_QtDialogSettingScale::initMain()
{
    // Read by the toolkit when the application starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(KELVANE_TEST_SCALE_FACTOR));
}

// The whole dialog, and every button of it, on the screen; where there is
// no room for the live picture at its preferred size, a smaller one of the
// screen's shape makes the room.
void tst_QtDialogSettingScale::fitsTheScreenItOpensOn()
{
    QtDialogSetting dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QScreen *screen = dialog.screen();
    QCOMPARE(screen->devicePixelRatio(), double(KELVANE_TEST_SCALE_FACTOR));
    const QRect room = screen->availableGeometry();
    QVERIFY2(room.contains(dialog.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                            .arg(dialog.frameGeometry().width())
                            .arg(dialog.frameGeometry().height())
                            .arg(dialog.frameGeometry().x())
                            .arg(dialog.frameGeometry().y())
                            .arg(room.width())
                            .arg(room.height())));
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(&dialog))
            continue;
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(room.contains(onScreen), qPrintable(button->objectName()));
    }

    const QWidget *preview = dialog.findChild<QWidget *>(QStringLiteral("preview"));
    QVERIFY(preview);
    const QSize preferred = QtSorvex::preferredSize(*preview);
    if (KELVANE_TEST_SCALE_FACTOR == 1) {
        // Room enough: its own preferred size.
        QCOMPARE(preview->size(), preferred);
    } else {
        QVERIFY(preview->height() < preferred.height());
        QVERIFY(preview->height() >= preferred.height() / 4);
        QCOMPARE(qRound(double(preview->width()) / preview->height() * 3),
                 qRound(double(preferred.width()) / preferred.height() * 3));
    }
    DialogChecks::fixedSize(dialog);
}

KELVANE_TEST_MAIN(tst_QtDialogSettingScale)

#include "tst_qtdialogsettingscale.moc"
