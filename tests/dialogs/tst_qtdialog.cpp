/*
 * Checks the window flags and the closing behaviour of QtDialog. The flags are compared twice,
 * once as the widget holds them and once on the native window after it is shown, with and without
 * a parent. Closing must hide the dialog and leave the object to its owner.
 */
#include "dialogs/QtDialog.h"

#include <QtTest>

class tst_QtDialog : public QObject
{
    Q_OBJECT

private slots:
    void titleBarWithTitleOnly_data();
    void titleBarWithTitleOnly();
    void closingDoesNotDelete();
};

void tst_QtDialog::titleBarWithTitleOnly_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::newRow("top-level") << false;
    QTest::newRow("with parent") << true;
}

void tst_QtDialog::titleBarWithTitleOnly()
{
    QFETCH(bool, withParent);
    // Declared before the dialog and so destroyed after it. The other way round the parent would
    // delete a dialog that lives on the stack.
    QWidget parent;
    QtDialog dialog(withParent ? &parent : nullptr);
    QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    QVERIFY(dialog.isWindow());
    QCOMPARE(dialog.parentWidget(), withParent ? &parent : nullptr);
    // Qt turns the flags into what the window system honours; they must
    // still say: no close button, no system menu, no help button.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // windowHandle() is null until show() has made the native window.
    const Qt::WindowFlags shown = dialog.windowHandle()->flags();
    QVERIFY(!(shown & Qt::WindowCloseButtonHint));
    QVERIFY(!(shown & Qt::WindowSystemMenuHint));
    QVERIFY(!(shown & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(shown & Qt::WindowMinMaxButtonsHint));
}

void tst_QtDialog::closingDoesNotDelete()
{
    // The QPointer turns null if the dialog is deleted, which the checks below look for.
    QPointer<QtDialog> dialog = new QtDialog(nullptr);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
    QVERIFY(dialog->close());
    // processEvents() leaves deferred deletions waiting, so they are sent here explicitly. Without
    // this a dialog that had called deleteLater() would still seem alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!dialog.isNull());
    QVERIFY(!dialog->isVisible());
    delete dialog.data();
}

QTEST_MAIN(tst_QtDialog)
#include "tst_qtdialog.moc"
