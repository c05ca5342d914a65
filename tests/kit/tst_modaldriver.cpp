#include "tests/support/ModalDriver.h"

#include <QDialog>
#include <QtTest>

// The driver plays the user of a modal dialog: one step for each time the
// dialog is shown, however long the dialog takes to go after the step.
class tst_ModalDriver : public QObject
{
    Q_OBJECT

private slots:
    void oneStepPerShowing_data();
    void oneStepPerShowing();
    void sameDialogShownAgain();
};

void tst_ModalDriver::oneStepPerShowing_data()
{
    QTest::addColumn<int>("closeAfterMs");
    QTest::newRow("closed by the step") << -1;
    QTest::newRow("closed at the next turn of the loop") << 0;
    // Many of the driver's looks at the screen go by before it goes.
    QTest::newRow("closed a while later") << 200;
}

void tst_ModalDriver::oneStepPerShowing()
{
    QFETCH(int, closeAfterMs);
    QDialog dialog;
    int steps = 0;
    const ModalDriver driver([&](QWidget *shown) {
        ++steps;
        if (closeAfterMs < 0)
            shown->close();
        else
            QTimer::singleShot(closeAfterMs, shown, &QWidget::close);
    });
    dialog.exec();
    QCOMPARE(steps, 1);
    QCOMPARE(driver.handled(), 1);
}

void tst_ModalDriver::sameDialogShownAgain()
{
    QDialog dialog;
    const ModalDriver driver([&](QWidget *shown) { QTimer::singleShot(50, shown, &QWidget::close); });
    dialog.exec();
    dialog.exec();
    QCOMPARE(driver.handled(), 2);
}

QTEST_MAIN(tst_ModalDriver)
#include "tst_modaldriver.moc"
