#include "app/QtApplication.h"
#include "saver/Preview.h"
#include "tests/support/TestMain.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

// The preview object itself, in this process, with host windows made on a
// separate X connection as another program would.
class tst_PreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostCheckStartsWithTheFirstShow();
    void hostThatIsNoWindow_data();
    void hostThatIsNoWindow();

private:
    XcbClient m_client;
};

void tst_PreviewWindow::initTestCase()
{
    QVERIFY(m_client.isConnected());
    m_client.watchRootMaps();
}

void tst_PreviewWindow::hostCheckStartsWithTheFirstShow()
{
    const xcb_window_t host = m_client.createWindow(QRect(0, 0, 152, 112), 0x0000ff);
    Preview preview(host, nullptr);
    QCOMPARE(m_client.parent(xcb_window_t(preview.winId())), host);
    QCOMPARE(preview.geometry(), QRect(0, 0, 152, 112));

    auto *hostCheck = preview.findChild<QTimer *>();
    QVERIFY(hostCheck);
    QVERIFY(!hostCheck->isActive());

    preview.show();
    QTRY_VERIFY(hostCheck->isActive());
    QCOMPARE(hostCheck->interval(), 1000);
    QVERIFY(!hostCheck->isSingleShot());
}

void tst_PreviewWindow::hostThatIsNoWindow_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("pixmap") << QStringLiteral("pixmap");
    QTest::newRow("destroyed window") << QStringLiteral("destroyed");
    QTest::newRow("none") << QStringLiteral("none");
}

void tst_PreviewWindow::hostThatIsNoWindow()
{
    QFETCH(QString, host);
    xcb_window_t handle = XCB_WINDOW_NONE;
    if (host == QLatin1String("pixmap")) {
        handle = m_client.createPixmap();
    } else if (host == QLatin1String("destroyed")) {
        handle = m_client.createWindow(QRect(0, 0, 152, 112), 0x0000ff);
        m_client.destroyWindow(handle);
    }

    Preview preview(handle, nullptr);
    const xcb_window_t window = xcb_window_t(preview.winId());
    QCOMPARE(m_client.parent(window), m_client.root());
    m_client.takeRootMaps();

    preview.show();
    QTRY_VERIFY(!preview.isVisible());
    // Not even for a moment was it a window of its own on screen.
    QCOMPARE(m_client.takeRootMaps(), QVector<xcb_window_t>());
}

KELVANE_TEST_MAIN(tst_PreviewWindow)

#include "tst_previewwindow.moc"
