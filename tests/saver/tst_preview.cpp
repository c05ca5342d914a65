#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

// The preview as the host starts it (kelvane /p <window>), inside a window
// that the test makes and destroys with an X connection of its own.
class tst_Preview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void embedsAndDraws_data();
    void embedsAndDraws();
    void followsTheHostsSize();
    void endsWhenTheHostIsDestroyed();
    void missingHost_data();
    void missingHost();
    void placeNotUnderstoodIsLogged();

private:
    bool startPreview(const QString &host, const QByteArray &scaleFactor = QByteArray());
    xcb_window_t embeddedPreview() const;

    std::unique_ptr<XcbClient> m_client;
    xcb_window_t m_host;
    std::unique_ptr<TestProcess> m_preview;
};

namespace {

// The host's background; the preview covers all of it.
constexpr QRgb hostColour = 0xff00ff;
const QRect hostGeometry(10, 20, 152, 112);

} // namespace

void tst_Preview::initTestCase()
{
    QVERIFY2(QFileInfo(TestProcess::binary()).isExecutable(),
             "KELVANE_BINARY must name the built program");
    // One connection for the whole run: an X server that loses its last
    // client resets, and refuses connections for a moment while it does.
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
    m_client->watchRootMaps();
}

void tst_Preview::init()
{
    m_host = m_client->createWindow(hostGeometry, hostColour);
    m_client->takeRootMaps();
}

void tst_Preview::cleanup()
{
    m_preview.reset();
    m_client->destroyWindow(m_host);
}

bool tst_Preview::startPreview(const QString &host, const QByteArray &scaleFactor)
{
    m_preview.reset(new TestProcess);
    if (!scaleFactor.isEmpty())
        m_preview->environment().insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scaleFactor));
    return m_preview->start({ QStringLiteral("/p"), host });
}

// The host's one child, once it is on screen; none after a timeout.
xcb_window_t tst_Preview::embeddedPreview() const
{
    const bool shown = QTest::qWaitFor(
        [this] {
            const QVector<xcb_window_t> children = m_client->children(m_host);
            return children.size() == 1 && m_client->isViewable(children.first());
        },
        TimeLimit::start());
    return shown ? m_client->children(m_host).first() : xcb_window_t(XCB_WINDOW_NONE);
}

// The host measures in the screen's pixels whatever scale factor the
// desktop gives the toolkit; at 1.5 no size in the toolkit's own units comes
// to exactly 112 of them.
void tst_Preview::embedsAndDraws_data()
{
    QTest::addColumn<QByteArray>("scaleFactor");
    QTest::newRow("scale factor 1") << QByteArrayLiteral("1");
    QTest::newRow("scale factor 1.5") << QByteArrayLiteral("1.5");
    QTest::newRow("scale factor 2") << QByteArrayLiteral("2");
}

void tst_Preview::embedsAndDraws()
{
    QFETCH(QByteArray, scaleFactor);
    QVERIFY(startPreview(QString::number(m_host), scaleFactor));
    const xcb_window_t preview = embeddedPreview();
    QVERIFY(preview != XCB_WINDOW_NONE);
    QCOMPARE(m_client->geometry(preview), QRect(0, 0, 152, 112));

    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(m_host)), TimeLimit::start());
    QCOMPARE(image.size(), hostGeometry.size());
    QVERIFY(!showsColour(image, hostColour));
    // It never appeared anywhere but inside the host.
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

// On X11 the host is a daemon's window, which may grow with the daemon's own
// settings window: the preview covers it whole at every size.
void tst_Preview::followsTheHostsSize()
{
    QVERIFY(startPreview(QString::number(m_host)));
    const xcb_window_t preview = embeddedPreview();
    QVERIFY(preview != XCB_WINDOW_NONE);

    m_client->resizeWindow(m_host, QSize(200, 150));
    QTRY_COMPARE_WITH_TIMEOUT(m_client->geometry(preview), QRect(0, 0, 200, 150), TimeLimit::window());
    // What the user sees: the rain in the part it grew by too.
    QImage host;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain((host = m_client->grab(m_host)).copy(QRect(152, 112, 48, 38)))
                                 && !showsColour(host, hostColour),
                             TimeLimit::frame());
    QCOMPARE(host.size(), QSize(200, 150));
    QVERIFY(m_preview->isRunning());
}

void tst_Preview::endsWhenTheHostIsDestroyed()
{
    QVERIFY(startPreview(QString::number(m_host)));
    QVERIFY(embeddedPreview() != XCB_WINDOW_NONE);

    QElapsedTimer clock;
    clock.start();
    m_client->destroyWindow(m_host);
    // How soon, over many runs, is for the reliability tests to show.
    QVERIFY(m_preview->waitForExit(TimeLimit::end()));
    qInfo("ended %lld ms after the host", clock.elapsed());
    QCOMPARE(m_preview->exitCode(), 0);
}

void tst_Preview::missingHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("not a number") << QStringLiteral("abc");
    QTest::newRow("destroyed window") << QStringLiteral("destroyed");
}

void tst_Preview::missingHost()
{
    QFETCH(QString, host);
    if (host == QLatin1String("destroyed")) {
        host = QString::number(m_host);
        m_client->destroyWindow(m_host);
    }

    QVERIFY(startPreview(host));
    QVERIFY(m_preview->waitForExit(TimeLimit::end()));
    QCOMPARE(m_preview->exitCode(), 0);
    // Not even for a moment was there a window of its own on screen.
    QCOMPARE(m_client->takeRootMaps(), QVector<xcb_window_t>());
}

// A place among the screens that the daemons' adapter passes in a form not
// taken: the whole picture, and the log says why.
void tst_Preview::placeNotUnderstoodIsLogged()
{
    const QString log = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kelvane.log");
    QFile::remove(log);
    m_preview.reset(new TestProcess);
    QVERIFY(m_preview->start({ QStringLiteral("/p"), QString::number(m_host), QStringLiteral("Screens=across"),
                               QStringLiteral("ScreenPlace=0,0,640x360 here 1/2") }));
    QVERIFY(embeddedPreview() != XCB_WINDOW_NONE);
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(m_host)), TimeLimit::start());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY2(written.contains("ScreenPlace: not a place among the screens, '0,0,640x360 here 1/2'"), written.constData());
}

QTEST_GUILESS_MAIN(tst_Preview)
#include "tst_preview.moc"
