#include "app/QtApplication.h"
#include "saver/Preview.h"
#include "tests/support/TestMain.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

// The preview object itself, in this process, with host windows made on a
// separate X connection as another program would.
class tst_PreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closesOnceItsHostHasGone();
    void noHostCheckBeforeTheFirstShow();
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

void tst_PreviewWindow::closesOnceItsHostHasGone()
{
    const xcb_window_t host = m_client.createWindow(QRect(0, 0, 152, 112), 0x0000ff);
    Preview preview(host, nullptr);
    QCOMPARE(m_client.parent(xcb_window_t(preview.winId())), host);
    QCOMPARE(preview.geometry(), QRect(0, 0, 152, 112));

    preview.show();
    QVERIFY(preview.isVisible());
    // A host that stays is looked at again and again without effect; the
    // first look after it has gone closes the preview.
    QTest::qWait(TimeLimit::quiet());
    QVERIFY(preview.isVisible());
    m_client.destroyWindow(host);
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isVisible(), TimeLimit::endAfterHostGone());
}

namespace {

// Counts the close requests that reach a widget, shown or not.
class CloseRecorder : public QObject
{
public:
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        closes += event->type() == QEvent::Close;
        return false;
    }
};

} // namespace

// Before its first show the preview does not look for its host, so it
// cannot close itself before it has been seen.
void tst_PreviewWindow::noHostCheckBeforeTheFirstShow()
{
    const xcb_window_t host = m_client.createWindow(QRect(0, 0, 152, 112), 0x0000ff);
    Preview preview(host, nullptr);
    CloseRecorder recorder;
    preview.installEventFilter(&recorder);
    m_client.destroyWindow(host);
    QTest::qWait(TimeLimit::quiet());
    QCOMPARE(recorder.closes, 0);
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
