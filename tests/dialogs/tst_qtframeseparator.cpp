/*
 * Shows the separator in real windows and checks its geometry and its pixels. One test grows a
 * window around a box layout and expects only the width to follow; the other puts the separator in
 * a form row and scans the painted line column by column. Each test builds its own window, so they
 * share no state.
 */
#include "dialogs/QtFrameSeparator.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

class tst_QtFrameSeparator : public QObject
{
    Q_OBJECT

private slots:
    void thinLineAsTheWindowGrows();
    void spansFormRow();
};

void tst_QtFrameSeparator::thinLineAsTheWindowGrows()
{
    // In a layout the separator stays a thin line of its own height however
    // tall the window gets, and follows the window's width.
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    QtFrameSeparator *separator = new QtFrameSeparator(&window);
    layout->addWidget(separator);
    // The stretch takes the spare height, so the separator is not pushed to grow.
    layout->addStretch();
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = separator->geometry();
    QVERIFY(before.height() > 0 && before.height() <= 4);

    window.resize(400, 300);
    // Margins stay constant, so the separator gains the window's full 400 - 200 = 200. The retry
    // lets the layout settle before the height is compared.
    QTRY_COMPARE(separator->width(), before.width() + 200);
    QCOMPARE(separator->height(), before.height());
}

void tst_QtFrameSeparator::spansFormRow()
{
    QWidget window;
    window.setAutoFillBackground(true);
    QFormLayout *form = new QFormLayout(&window);
    form->addRow(QStringLiteral("A rather long label:"), new QLineEdit(&window));
    QtFrameSeparator *separator = new QtFrameSeparator(&window);
    // Added without a label, the widget spans both columns.
    form->addRow(separator);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect row = form->contentsRect();
    QCOMPARE(separator->geometry().left(), row.left());
    QCOMPARE(separator->geometry().width(), row.width());

    // One sunken line: a dark line above a light one, from one end to the other.
    const QImage image = separator->grab().toImage();
    const QColor background = window.palette().color(QPalette::Window);
    // A height of 2 gives middle 1, so rows 0 and 1 are compared; the image needs at least two
    // rows.
    const int middle = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QByteArray column = QByteArray::number(x);
        QVERIFY2(QColor(image.pixel(x, middle - 1)).lightness() < background.lightness(), column.constData());
        // Equal lightness passes, as a white background leaves nothing lighter.
        QVERIFY2(QColor(image.pixel(x, middle)).lightness() >= background.lightness(), column.constData());
    }
}

QTEST_MAIN(tst_QtFrameSeparator)
#include "tst_qtframeseparator.moc"
