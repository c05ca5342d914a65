#include "tests/support/FrameLog.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/TestProcess.h"
#include "tests/support/RainPixels.h"
#include "tests/support/SettingsStore.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"
#include "tests/support/Xdotool.h"

#include <QtTest>

#include <memory>

#include <unistd.h>

// kelvane-hack with the picture's options, as a daemon whose settings window
// the user has changed starts it: the picture, the frame rate and the
// background in a real window of the X server.
class tst_HackPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void drawsRedRainAtTwiceTheSpeed();
    void storedSettingsDoNotApply_data();
    void storedSettingsDoNotApply();
    void writesTheFrameRateInTheCorner();
    void capsTheFrameRate();
    void unusableBackgroundGivesRainOverBlack_data();
    void unusableBackgroundGivesRainOverBlack();
    void saverOverAPipeEndsAsAlways_data();
    void saverOverAPipeEndsAsAlways();

private:
    // The adapter drawing into window with options; its standard error kept.
    bool start(xcb_window_t window, const QStringList &options, bool logFrames = false);
    // Peak resident memory of the running program, in bytes.
    qint64 peakResident() const;
    // Processor seconds the running program has taken.
    double processorSeconds() const;
    QStringList logLines() const;
    // The settings file of the program that draws.
    static QString storeFile();

    std::unique_ptr<XcbClient> m_client;
    std::unique_ptr<TestProcess> m_hack;
    QVector<xcb_window_t> m_windows;
    QTemporaryDir m_files;
};

namespace {

// How far apart two runs of the same program peak. AddressSanitizer keeps
// freed memory aside for a while before it is used again, so there runs
// that draw for longer peak higher: up to 15 MB apart in the sanitized
// build's runs of this test, against a few MB in the plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVANE_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KELVANE_ADDRESS_SANITIZER)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

qint64 runToRunPeakSpread()
{
    return qint64(addressSanitizer ? 32 : 8) * 1024 * 1024;
}

constexpr QRgb magenta = 0xff00ff;
// The windows the background tests draw into: the test screen's size.
const QSize screenSized(640, 360);

// Red and clearly so: the tail of red rain.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 100 && qGreen(pixel) * 3 < qRed(pixel) && qBlue(pixel) * 3 < qRed(pixel);
}

int count(const QImage &image, bool (*predicate)(QRgb))
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            found += predicate(image.pixel(x, y)) ? 1 : 0;
    return found;
}

// Grey-white text, which the rain never draws: its light is always green first.
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}


} // namespace

void tst_HackPicture::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_client.reset(new XcbClient);
    QVERIFY(m_client->isConnected());
}

void tst_HackPicture::cleanup()
{
    if (m_hack)
        m_hack->stop();
    m_hack.reset();
    for (const xcb_window_t window : qAsConst(m_windows))
        m_client->destroyWindow(window);
    m_windows.clear();
    QFile::remove(storeFile());
}

bool tst_HackPicture::start(xcb_window_t window, const QStringList &options, bool logFrames)
{
    m_hack.reset(new TestProcess(TestProcess::besideBinary(QStringLiteral("kelvane-hack"))));
    m_hack->setOutput(TestProcess::Dropped, TestProcess::Kept);
    m_hack->environment().remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    if (logFrames)
        m_hack->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    return m_hack->start(QStringList{ QStringLiteral("--window-id"), QString::number(window) } + options);
}

qint64 tst_HackPicture::peakResident() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(m_hack->processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

double tst_HackPicture::processorSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_hack->processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // After the command's closing parenthesis: utime and stime are the
    // 12th and 13th fields from there.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

QStringList tst_HackPicture::logLines() const
{
    QFile log(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kelvane.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void tst_HackPicture::drawsRedRainAtTwiceTheSpeed()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 160, 90), magenta);
    m_windows.append(window);
    QVERIFY(start(window, { "--tail-color", "#ff0000", "--speed", "2" }));
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(count(image = m_client->grab(window), isRed) > 160 * 90 / 50, TimeLimit::start());
    // The tails are red, and no green strip is left: only the heads keep
    // their pale green, one glyph a strip.
    QVERIFY2(count(image, isRainPixel) < count(image, isRed) / 4,
             qPrintable(QStringLiteral("%1 green, %2 red").arg(count(image, isRainPixel)).arg(count(image, isRed))));
    QVERIFY(!showsColour(image, magenta));
    QCOMPARE(m_hack->standardError(), QByteArray());
}

QString tst_HackPicture::storeFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/kelvane.conf");
}

// The daemon passes only the options the user moved off their defaults:
// kelvane's own stored settings (red rain here) never show in its window,
// whichever options are given.
void tst_HackPicture::storedSettingsDoNotApply_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("no option") << QStringList();
    QTest::newRow("--fps alone") << QStringList{ "--fps" };
    QTest::newRow("--speed alone") << QStringList{ "--speed", "2" };
}

void tst_HackPicture::storedSettingsDoNotApply()
{
    QFETCH(QStringList, options);
    QFile store(storeFile());
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write("[General]\nHeadColor=#ff0000\nTailColor=#ff0000\n");
    store.close();

    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 160, 90), magenta);
    m_windows.append(window);
    QVERIFY(start(window, options));
    // The default green from the first frame on, nothing red.
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(window)), TimeLimit::start());
    QCOMPARE(count(image, isRed), 0);
    QCOMPARE(m_hack->standardError(), QByteArray());
}

void tst_HackPicture::writesTheFrameRateInTheCorner()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 160, 90), magenta);
    m_windows.append(window);
    QVERIFY(start(window, { "--fps" }));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(window)), TimeLimit::start());
    // The count comes after a second of frames, in the lower left corner.
    QTRY_VERIFY_WITH_TIMEOUT(count(m_client->grab(window).copy(0, 60, 80, 30), isWhite) > 10, TimeLimit::start());
    QCOMPARE(count(m_client->grab(window).copy(80, 0, 80, 60), isWhite), 0);
}

void tst_HackPicture::capsTheFrameRate()
{
    const xcb_window_t window = m_client->createWindow(QRect(0, 0, 64, 36), magenta);
    m_windows.append(window);
    // 100 ms between frames: 10 a second.
    QVERIFY(start(window, { "--delay", "100000" }, true));
    FrameLog frames(m_hack.get());
    QVERIFY(frames.waitForFrames(3, TimeLimit::start()));

    const int before = frames.frames().size();
    const double processorBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(3000);
    frames.read();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double perSecond = (frames.frames().size() - before) / seconds;
    const double load = (processorSeconds() - processorBefore) / seconds;
    qInfo("%.2f frames a second, %.2f processor seconds a second", perSecond, load);
    QVERIFY2(perSecond <= 10.5 && perSecond >= 5, qPrintable(QString::number(perSecond)));
    // A small window at 10 frames a second leaves the processor mostly idle.
    QVERIFY2(load < 0.5, qPrintable(QString::number(load)));
}

void tst_HackPicture::unusableBackgroundGivesRainOverBlack_data()
{
    addUnusableImageRows();
}

void tst_HackPicture::unusableBackgroundGivesRainOverBlack()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);

    // The same window with a small picture, for the memory it takes: the
    // picture is read aside, so both runs have the reading thread.
    const QString small = m_files.filePath(QStringLiteral("small.png"));
    QImage smallPicture(16, 16, QImage::Format_RGB32);
    smallPicture.fill(Qt::darkBlue);
    QVERIFY(smallPicture.save(small));
    const xcb_window_t plain = m_client->createWindow(QRect(QPoint(0, 0), screenSized), magenta);
    m_windows.append(plain);
    QVERIFY(start(plain, { "--background", small }));
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(plain)), TimeLimit::start());
    QTest::qWait(1000);
    const qint64 withSmallPicture = peakResident();
    m_hack->stop();

    const QString path = m_files.filePath(name);
    QVERIFY(makeUnusableImage(path, name, content));
    QFile::remove(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kelvane.log"));
    const xcb_window_t window = m_client->createWindow(QRect(QPoint(0, 0), screenSized), magenta);
    m_windows.append(window);
    QVERIFY(start(window, { "--background", path }));
    QImage image;
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(image = m_client->grab(window)), TimeLimit::start());
    // The picture is read aside: its line comes when the reading has ended,
    // before the memory it took is looked at.
    QTRY_COMPARE_WITH_TIMEOUT(logLines().size(), 1, TimeLimit::start());
    QTest::qWait(1000);
    QVERIFY(!showsColour(m_client->grab(window), magenta));
    const qint64 peak = peakResident();
    const qint64 screenImage = qint64(screenSized.width()) * screenSized.height() * 4;
    // Two runs of the same program peak a few MB apart; the fault this
    // guards against, decoding the oversized file as it stands, would cost
    // gigabytes.
    const qint64 runToRun = runToRunPeakSpread();
    qInfo("peak resident %lld kB, with a small picture %lld kB", peak / 1024, withSmallPicture / 1024);
    QVERIFY2(peak <= withSmallPicture + screenImage + runToRun,
             qPrintable(QStringLiteral("%1 kB against %2 kB").arg(peak / 1024).arg(withSmallPicture / 1024)));
    QVERIFY(m_hack->isRunning());
    QCOMPARE(m_hack->standardError(), QByteArray());
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(path), qPrintable(lines.first()));
    // Nothing it tried to read keeps it from ending as a daemon asks.
    m_hack->terminate();
    QVERIFY(m_hack->waitForExit(TimeLimit::endAfterSignal()));
}

void tst_HackPicture::saverOverAPipeEndsAsAlways_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("a click") << true;
    QTest::newRow("SIGTERM") << false;
}

void tst_HackPicture::saverOverAPipeEndsAsAlways()
{
    QFETCH(bool, click);

    // A stored background that is a pipe no one writes to, which a read
    // would wait on for good.
    const QString pipe = m_files.filePath(QStringLiteral("saver-pipe.jpg"));
    QFile::remove(pipe);
    QVERIFY(makeUnusableImage(pipe, QStringLiteral("pipe.jpg"), QByteArray()));
    const SettingsStore store;
    QVERIFY(store.isValid());
    QVERIFY(store.write(QStringLiteral("kelvane"), SettingsStore::text(QStringLiteral("Background"), pipe)));
    QFile::remove(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kelvane.log"));

    TestProcess saver;
    saver.setOutput(TestProcess::Dropped, TestProcess::Kept);
    saver.environment().insert(QStringLiteral("XDG_CONFIG_HOME"),
                               store.environment().value(QStringLiteral("XDG_CONFIG_HOME")));
    QVERIFY(saver.start({ QStringLiteral("/s") }));
    QVector<xcb_window_t> windows;
    QTRY_VERIFY_WITH_TIMEOUT((windows = m_client->viewableWindowsOfClass("kelvane")).size() == 1, TimeLimit::start());
    QTRY_VERIFY_WITH_TIMEOUT(showsRain(m_client->grab(windows.first())), TimeLimit::start());
    QTRY_COMPARE_WITH_TIMEOUT(logLines().size(), 1, TimeLimit::start());
    if (click) {
        Xdotool::click(windows.first(), QPoint(10, 10));
        QVERIFY(saver.waitForExit(TimeLimit::inputHandled()));
        QCOMPARE(saver.exitCode(), 0);
    } else {
        saver.terminate();
        QVERIFY(saver.waitForExit(TimeLimit::endAfterSignal()));
    }
    QCOMPARE(saver.standardError(), QByteArray());
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(pipe), qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(tst_HackPicture)
#include "tst_hackpicture.moc"
