/*
 * Checks the arithmetic that places one view's rectangle within a desktop made of several screens.
 * Places are built from a list of screens, from a window and its monitors, or from text, then
 * compared with values worked out by hand. Two further calculations are covered: the desktop's
 * size and the view's offset in drawn pixels, and the head start in milliseconds of each screen
 * flying apart. Most tests are tables, where a function fills rows and its partner runs once for
 * each. The tests share no state, so their order does not matter.
 */
#include "render/QtScreenPlace.h"

#include <QtTest>

// Where a view stands among the screens, and what the shader gets of it.
class tst_QtScreenPlace : public QObject
{
    Q_OBJECT

private slots:
    void amongTheScreens();
    // Qt Test pairs a slot with its table by the _data suffix, so the two names must change
    // together.
    void drawnDesktopAndOffset_data();
    void drawnDesktopAndOffset();
    void windowOnTheMonitors_data();
    void windowOnTheMonitors();
    void apartOffsets_data();
    void apartOffsets();
    void textRoundTrip();
    void textRefused_data();
    void textRefused();
};

void tst_QtScreenPlace::amongTheScreens()
{
    // The second screen is smaller and starts 60 lower, so its bottom edge, 60 + 300, meets the
    // first one's at 360. The united desktop is therefore 640 + 400 = 1040 wide and still 360
    // high.
    const QVector<QRect> screens{ QRect(0, 0, 640, 360), QRect(640, 60, 400, 300) };
    const QtScreenPlace second = QtScreenPlace::among(screens, 1);
    QCOMPARE(second.desktop, QRect(0, 0, 1040, 360));
    QCOMPARE(second.screen, screens.at(1));
    QCOMPARE(second.index, 1);
    QCOMPARE(second.count, 2);
    QVERIFY(second.isPartOfDesktop());

    // One screen is a desktop of its own; no screen is no place.
    QVERIFY(!QtScreenPlace::among({ QRect(0, 0, 640, 360) }, 0).isPartOfDesktop());
    // Index 2 is one past the end of two screens. It gives the default place and is not clamped to
    // the last screen.
    QCOMPARE(QtScreenPlace::among(screens, 2), QtScreenPlace());
    QVERIFY(!QtScreenPlace().isPartOfDesktop());
}

// The shader counts rows from the bottom: a screen at the top of a taller
// desktop lies high above the desktop's lower edge. At a reduced scale the
// desktop shrinks with the frame.
void tst_QtScreenPlace::drawnDesktopAndOffset_data()
{
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSizeF>("drawnDesktop");
    QTest::addColumn<QPointF>("offset");

    // Without a desktop the drawn frame is the whole picture, so its own size comes back, not the
    // view's full size.
    QTest::newRow("lone view") << QRect() << QRect() << QSize(640, 360) << QSize(320, 180) << QSizeF(320, 180)
                               << QPointF(0, 0);
    QTest::newRow("left of two") << QRect(0, 0, 1280, 360) << QRect(0, 0, 640, 360) << QSize(640, 360)
                                 << QSize(640, 360) << QSizeF(1280, 360) << QPointF(0, 0);
    QTest::newRow("right of two") << QRect(0, 0, 1280, 360) << QRect(640, 0, 640, 360) << QSize(640, 360)
                                  << QSize(640, 360) << QSizeF(1280, 360) << QPointF(640, 0);
    QTest::newRow("smaller, lower") << QRect(0, 0, 1040, 360) << QRect(640, 60, 400, 300) << QSize(400, 300)
                                    << QSize(400, 300) << QSizeF(1040, 360) << QPointF(640, 0);
    // The screen ends at 300 in a desktop 360 high, which leaves 60 rows below it. The row before
    // has the same screen 60 lower, and its offset is 0.
    QTest::newRow("smaller, at the top") << QRect(0, 0, 1040, 360) << QRect(640, 0, 400, 300) << QSize(400, 300)
                                         << QSize(400, 300) << QSizeF(1040, 360) << QPointF(640, 60);
    QTest::newRow("upper of two") << QRect(0, 0, 640, 720) << QRect(0, 0, 640, 360) << QSize(640, 360)
                                  << QSize(640, 360) << QSizeF(640, 720) << QPointF(0, 360);
    // Offsets count from the desktop's left edge, not from zero: 0 - (-640) = 640.
    QTest::newRow("desktop left of zero") << QRect(-640, 0, 1280, 360) << QRect(0, 0, 640, 360) << QSize(640, 360)
                                          << QSize(640, 360) << QSizeF(1280, 360) << QPointF(640, 0);
    // 320 drawn pixels stand for 640 of the screen, so the desktop's 1280 become 640 and the
    // offset of 640 becomes 320.
    QTest::newRow("half scale") << QRect(0, 0, 1280, 360) << QRect(640, 0, 640, 360) << QSize(640, 360)
                                << QSize(320, 180) << QSizeF(640, 180) << QPointF(320, 0);
    // Device pixels twice the window system's units.
    QTest::newRow("pixel ratio 2") << QRect(0, 0, 1280, 360) << QRect(640, 0, 640, 360) << QSize(1280, 720)
                                   << QSize(1280, 720) << QSizeF(2560, 720) << QPointF(1280, 0);
}

void tst_QtScreenPlace::drawnDesktopAndOffset()
{
    QFETCH(QRect, desktop);
    QFETCH(QRect, screen);
    QFETCH(QSize, size);
    QFETCH(QSize, drawn);
    QFETCH(QSizeF, drawnDesktop);
    QFETCH(QPointF, offset);

    // Index and count keep their defaults: the expected sizes and offsets follow from the two
    // rectangles alone.
    QtScreenPlace place;
    place.desktop = desktop;
    place.screen = screen;
    QCOMPARE(place.drawnDesktopSize(size, drawn), drawnDesktop);
    QCOMPARE(place.drawnOffset(size, drawn), offset);
}

void tst_QtScreenPlace::windowOnTheMonitors_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QVector<QRect>>("monitors");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");

    const QVector<QRect> two{ QRect(0, 0, 640, 360), QRect(640, 0, 640, 360) };
    QTest::newRow("first") << QRect(0, 0, 640, 360) << two << QRect(0, 0, 1280, 360) << 0 << 2;
    QTest::newRow("second") << QRect(640, 0, 640, 360) << two << QRect(0, 0, 1280, 360) << 1 << 2;
    // The window covers both monitors equally, and the tie goes to the first.
    QTest::newRow("the root: the whole desktop") << QRect(0, 0, 1280, 360) << two << QRect(0, 0, 1280, 360) << 0 << 2;
    // Of the window's 200 columns, 140 lie on the first monitor and 60 on the second.
    QTest::newRow("mostly on the first") << QRect(500, 0, 200, 100) << two << QRect(0, 0, 1280, 360) << 0 << 2;
    QTest::newRow("no monitors told") << QRect(10, 10, 100, 100) << QVector<QRect>() << QRect(10, 10, 100, 100) << 0
                                      << 1;
    // The desktop grows to take in the window, which ends at 1200 + 200 = 1400, beyond the
    // monitors' 1280.
    QTest::newRow("beyond the monitors") << QRect(1200, 0, 200, 360) << two << QRect(0, 0, 1400, 360) << 1 << 2;
}

void tst_QtScreenPlace::windowOnTheMonitors()
{
    QFETCH(QRect, window);
    QFETCH(QVector<QRect>, monitors);
    QFETCH(QRect, desktop);
    QFETCH(int, index);
    QFETCH(int, count);

    const QtScreenPlace place = QtScreenPlace::ofWindow(window, monitors);
    // The place's screen is the window's own rectangle, even where it differs from the monitor
    // that gives the index.
    QCOMPARE(place.screen, window);
    QCOMPARE(place.desktop, desktop);
    QCOMPARE(place.index, index);
    QCOMPARE(place.count, count);
}

// Screen i of n flies i/n of the 480 s walk ahead; a faster flight gets
// there in less of the clock's time.
void tst_QtScreenPlace::apartOffsets_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("speed");
    // Qt Test checks a cell's type against its column at run time, so the plain numbers below need
    // their qint64 casts.
    QTest::addColumn<qint64>("milliseconds");

    QTest::newRow("first of two") << 0 << 2 << 1.0 << qint64(0);
    QTest::newRow("second of two") << 1 << 2 << 1.0 << qint64(240000);
    // 480000 ms * 2 / 3 = 320000.
    QTest::newRow("third of three") << 2 << 3 << 1.0 << qint64(320000);
    QTest::newRow("second of two, twice as fast") << 1 << 2 << 2.0 << qint64(120000);
    // Dividing by the speed lengthens the lead for a slow flight: 240000 / 0.25 = 960000.
    QTest::newRow("second of two, a quarter") << 1 << 2 << 0.25 << qint64(960000);
    QTest::newRow("alone") << 0 << 1 << 1.0 << qint64(0);
    // The bare formula would give a full 480000 here; an index outside the count gets no lead
    // instead.
    QTest::newRow("not one of them") << 2 << 2 << 1.0 << qint64(0);
}

void tst_QtScreenPlace::apartOffsets()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(double, speed);
    QFETCH(qint64, milliseconds);

    QCOMPARE(QtScreenPlace::apartMilliseconds(index, count, speed), milliseconds);
}

void tst_QtScreenPlace::textRoundTrip()
{
    const QtScreenPlace place = QtScreenPlace::among({ QRect(-400, 0, 400, 300), QRect(0, 20, 640, 360) }, 1);
    // The text holds the desktop, the screen, then index and count. The index counts from zero, so
    // 1/2 is the second of two. The desktop runs from -400 to 640 across and from 0 to 380 down.
    QCOMPARE(place.text(), QStringLiteral("-400,0,1040x380 0,20,640x360 1/2"));
    const std::optional<QtScreenPlace> read = QtScreenPlace::fromText(place.text());
    // A failed check leaves the function, so the next line never reads an empty optional.
    QVERIFY(read);
    QCOMPARE(*read, place);
}

void tst_QtScreenPlace::textRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("no index") << QStringLiteral("0,0,1280x360 640,0,640x360");
    // 700 + 640 = 1340 passes the desktop's right edge at 1280.
    QTest::newRow("screen outside") << QStringLiteral("0,0,1280x360 700,0,640x360 1/2");
    QTest::newRow("index past the count") << QStringLiteral("0,0,1280x360 640,0,640x360 2/2");
    QTest::newRow("no screens") << QStringLiteral("0,0,1280x360 640,0,640x360 0/0");
    QTest::newRow("empty desktop") << QStringLiteral("0,0,0x360 0,0,0x360 0/1");
    // Apart from the leading space this is a valid text, so the space alone must be enough to
    // refuse it.
    QTest::newRow("spaces around") << QStringLiteral(" 0,0,1280x360 640,0,640x360 1/2");
    QTest::newRow("too large") << QStringLiteral("0,0,99999999x360 0,0,640x360 0/1");
}

void tst_QtScreenPlace::textRefused()
{
    QFETCH(QString, text);
    QVERIFY(!QtScreenPlace::fromText(text));
}

// Rectangles and text need no window, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_QtScreenPlace)
#include "tst_qtscreenplace.moc"
