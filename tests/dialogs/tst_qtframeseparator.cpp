#include "dialogs/QtFrameSeparator.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QtTest>

class tst_QtFrameSeparator : public QObject
{
    Q_OBJECT

private slots:
    void sunkenHorizontalLine();
    void spansFormRow();
};

void tst_QtFrameSeparator::sunkenHorizontalLine()
{
    QWidget parent;
    QtFrameSeparator *separator = new QtFrameSeparator(&parent);
    QCOMPARE(separator->parent(), &parent);
    QCOMPARE(separator->objectName(), QStringLiteral("QtFrameSeparator"));
    QCOMPARE(separator->frameShape(), QFrame::HLine);
    QCOMPARE(separator->frameShadow(), QFrame::Sunken);
    // What QFrame chooses for a horizontal line: fixed height, any width.
    QCOMPARE(separator->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(separator->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(separator->lineWidth(), 1);
    QCOMPARE(separator->midLineWidth(), 0);
}

void tst_QtFrameSeparator::spansFormRow()
{
    QWidget window;
    window.setAutoFillBackground(true);
    QFormLayout *form = new QFormLayout(&window);
    form->addRow(QStringLiteral("A rather long label:"), new QLineEdit(&window));
    QtFrameSeparator *separator = new QtFrameSeparator(&window);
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
    const int middle = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const QByteArray column = QByteArray::number(x);
        QVERIFY2(QColor(image.pixel(x, middle - 1)).lightness() < background.lightness(), column.constData());
        QVERIFY2(QColor(image.pixel(x, middle)).lightness() >= background.lightness(), column.constData());
    }
}

QTEST_MAIN(tst_QtFrameSeparator)
#include "tst_qtframeseparator.moc"
