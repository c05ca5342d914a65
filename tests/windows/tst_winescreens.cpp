#include "tests/support/FrameLog.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScreenPictures.h"
#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"
#include "tests/support/XcbClient.h"

#include <QtTest>

#include <memory>

namespace {

// Where the program keeps its settings, as "wine reg" names it.
const QString settingsKey = QStringLiteral("HKCU\\Software\\Kelvane");
const QByteArray windowClass("kelvane.scr");
const QSize screenSize(320, 180);
const QSize desktop(640, 180);
// Frames a second the views ask for: a frame is 25 ms.
constexpr double frameSeconds = 1.0 / 40.0;

} // namespace

// Kelvane.scr /s from the installed Windows folder, run under Wine on a
// nested server of two screens side by side, with each value of Screens in
// the registry: each screen's grab against the frame that the Linux build's
// renderer draws at the time the program's frame log gives. Wine draws
// with the same Mesa as the renderer, so the pixels are the same. Runs
// inside tests/with-wine, so the Wine prefix is the test's own; every Wine
// program of it runs on the nested server, the first one included, so that
// Wine takes its monitors from there.
class tst_WineScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachScreenShowsItsPicture_data();
    void eachScreenShowsItsPicture();

private:
    QString wine(const QStringList &arguments) const;
    QStringList logLines() const;

    // A copy of the installed folder, which the program logs into: the
    // other tests under Wine log into the installed one.
    QTemporaryDir m_copy;
    QString m_folder;
    std::unique_ptr<PrivateDisplay> m_nested;
    std::unique_ptr<XcbClient> m_client;
    QProcessEnvironment m_programEnvironment;
    std::unique_ptr<TestProcess> m_program;
    ScreenPictures m_pictures{ QStringLiteral(KELVANE_RENDER_BINARY) };
};

void tst_WineScreens::initTestCase()
{
    const QString installed = QString::fromLocal8Bit(qgetenv("KELVANE_WINDOWS_FOLDER"));
    QVERIFY2(QFileInfo::exists(installed + QStringLiteral("/Kelvane.scr")),
             "KELVANE_WINDOWS_FOLDER must name the installed Windows folder");
    QVERIFY(m_copy.isValid());
    m_folder = m_copy.filePath(QStringLiteral("Kelvane"));
    // Linked, not copied: nothing but the log is written there.
    TestProcess copy(QStringLiteral("cp"));
    QCOMPARE(copy.run({ QStringLiteral("-al"), installed, m_folder }, TimeLimit::helperProgram()), 0);
    QFile::remove(m_folder + QStringLiteral("/Kelvane.log"));
    QVERIFY2(!qEnvironmentVariableIsEmpty("WINEPREFIX"), "runs inside tests/with-wine");
    QVERIFY(QFileInfo(QStringLiteral(KELVANE_RENDER_BINARY)).isExecutable());
    QVERIFY(m_pictures.isValid());
    m_nested.reset(new PrivateDisplay);
    QVERIFY(m_nested->startXephyr({ screenSize, screenSize }));
    m_client.reset(new XcbClient(m_nested->display()));
    QVERIFY(m_client->isConnected());
    // The folder has to run as it stands: no path to the toolkit's DLLs or
    // plugins comes from outside.
    m_programEnvironment = m_nested->environment();
    m_programEnvironment.remove(QStringLiteral("WINEPATH"));
    m_programEnvironment.remove(QStringLiteral("QT_PLUGIN_PATH"));
}

void tst_WineScreens::cleanup()
{
    // Stopped, should it still run.
    m_program.reset();
    wine({ QStringLiteral("reg"), QStringLiteral("delete"), settingsKey, QStringLiteral("/f") });
    QFile::remove(m_folder + QStringLiteral("/Kelvane.log"));
}

QString tst_WineScreens::wine(const QStringList &arguments) const
{
    TestProcess process(QStringLiteral("wine"));
    process.environment() = m_programEnvironment;
    process.setOutput(TestProcess::Kept, TestProcess::Dropped);
    process.run(arguments, TimeLimit::startUnderWine());
    return QString::fromUtf8(process.standardOutput());
}

QStringList tst_WineScreens::logLines() const
{
    QFile log(m_folder + QStringLiteral("/Kelvane.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each value of Screens as the registry holds it, and one the program does
// not know, which it takes for same and names in one line of the log.
void tst_WineScreens::eachScreenShowsItsPicture_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("screens");
    QTest::addColumn<QString>("logged");
    QTest::newRow("same") << QStringLiteral("same") << QStringLiteral("same") << QString();
    QTest::newRow("across") << QStringLiteral("across") << QStringLiteral("across") << QString();
    QTest::newRow("apart") << QStringLiteral("apart") << QStringLiteral("apart") << QString();
    QTest::newRow("unknown") << QStringLiteral("sideways") << QStringLiteral("same") << QStringLiteral("Screens");
}

void tst_WineScreens::eachScreenShowsItsPicture()
{
    QFETCH(QString, stored);
    QFETCH(QString, screens);
    QFETCH(QString, logged);
    wine({ QStringLiteral("reg"), QStringLiteral("add"), settingsKey, QStringLiteral("/v"), QStringLiteral("Screens"),
           QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"), stored, QStringLiteral("/f") });
    QVERIFY(wine({ QStringLiteral("reg"), QStringLiteral("query"), settingsKey, QStringLiteral("/v"),
                   QStringLiteral("Screens") })
                .contains(stored));

    m_program.reset(new TestProcess(QStringLiteral("wine")));
    m_program->environment() = m_programEnvironment;
    m_program->environment().insert(QStringLiteral("KELVANE_FRAME_LOG"), QStringLiteral("1"));
    // Full resolution, as the renderer draws.
    m_program->environment().insert(QStringLiteral("KELVANE_RENDER_SCALE"), QStringLiteral("1"));
    m_program->setOutput(TestProcess::Dropped, TestProcess::Kept);
    QVERIFY(m_program->start({ m_folder + QStringLiteral("/Kelvane.scr"), QStringLiteral("/s") }));
    const QVector<xcb_window_t> windows =
        ScreenPictures::windowsLeftToRight(*m_client, windowClass, 2, TimeLimit::startUnderWine());
    // One window a screen; a prefix whose first program ran on another
    // server has that server's monitors and shows one.
    QVERIFY2(windows.size() == 2, "a window on each of the two screens");
    FrameLog log(m_program.get());
    QVERIFY(log.waitForFrames(8, TimeLimit::startUnderWine()));

    m_pictures.checkEachScreen(screens, m_program->processId(), &log, windows, *m_client, { QRect(QPoint(0, 0), screenSize), QRect(QPoint(screenSize.width(), 0), screenSize) }, desktop, TimeLimit::startUnderWine());
    if (QTest::currentTestFailed())
        return;

    if (screens != QLatin1String("apart")) {
        // The two views draw from one clock: the time each frame shows lies
        // on one line with the moment it was drawn, for both alike to within
        // a frame.
        QVERIFY(log.waitForFrames(log.frames().size() + 10, TimeLimit::startUnderWine()));
        const QVector<FrameLogLine> frames = log.frames().mid(log.frames().size() - 20);
        const QMap<QByteArray, double> offsets = ScreenPictures::clockOffsets(frames);
        QCOMPARE(offsets.size(), 2);
        const double frame = qMax(frameSeconds, ScreenPictures::longestMedianInterval(frames));
        const double apart = qAbs(offsets.first() - offsets.last());
        QVERIFY2(apart < frame, qPrintable(QStringLiteral("%1 s apart, a frame %2 s").arg(apart).arg(frame)));
    }

    QVERIFY(m_nested->run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("a") }));
    QVERIFY(m_program->waitForExit(TimeLimit::end()));
    QCOMPARE(m_program->exitCode(), 0);
    const QStringList lines = logLines();
    if (logged.isEmpty()) {
        QCOMPARE(lines, QStringList());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("setting %1 ").arg(logged)), qPrintable(lines.first()));
    }
}

QTEST_GUILESS_MAIN(tst_WineScreens)
#include "tst_winescreens.moc"
